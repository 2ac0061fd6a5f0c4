/*
 * Fills one general item cell for many screens: stock lists, shop rows, badges, store offers,
 * wardrobe, level-up, deliveries and presents. Each fill writes to children found by path, through
 * the small SetText, Show and SetIcon helpers, so the layout must match the fill called on it.
 * Most fills are complete in one call. Badges are the exception: SetBadge stores the record in
 * badge_, ShowGoal reads it, and Collect claims the reward on it and redraws the cell.
 */
#include "ui/framework/cells/ItemCell.h"

#include "core/DataManager.h"
#include "data/DataExRows.h"
#include "foundation/CoreEx.h"
#include "foundation/Define.h"
#include "foundation/WidgetEx.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Template.h"
#include "platform/engine/Transform.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Panel.h"
#include "platform/widgets/Sprite.h"
#include "ui/framework/BaseUI.h"
#include "ui/framework/Find.h"

namespace Tarvel::UI::Cells {

using platform::Format;
using platform::engine::SceneObject;

namespace {

// Level 0 stands in while there is no own record.
std::int64_t OwnLevel() {
    auto owner = BaseUI::Own();
    return owner ? owner->Lv().Lv : 0;
}

std::int64_t Owned(const std::string& code) {
    auto owner = BaseUI::Own();
    return owner ? owner->GetItemCount(code) : 0;
}

// Every sprite of the cell but the tag sprites, tinted grey.
void GreyAll(SceneObject& cell) {
    for (auto* s : cell.GetComponentsInChildren<platform::widgets::Sprite>(true)) {
        const std::string& n = s->Object().Name();
        if (n == "Sprite_Tag" || n == "Sprite_TagBack") continue;
        s->SetColor(Define::MASK);
    }
}

// An avatar cell may carry a base picture beneath the item's (the removal items
// are drawn there); the cells shipped today have none.
bool HasBaseSprite(const SceneObject& cell) {
    return FindOptional(cell, "BaseSprite") != nullptr;
}

}  // namespace

// The closing tag ends the grey, so the colour does not run into text added after it.
std::string Item::StockText(std::int64_t count) {
    return Format("[505050FF]x{0}[-]", count);
}

// A shortage is coloured in two nested layers: with 2 of 5 owned, the 2 is red and the /5 grey,
// hence the two closing tags. With enough owned the whole text is grey.
std::string Item::OwnedOfNeeded(std::int64_t owned, std::int64_t needed) {
    if (owned < needed) return Format("[F44E75]{0}[505050FF]/{1}[-][-]", owned, needed);
    return Format("[505050FF]{0}/{1}[-]", owned, needed);
}

std::string Item::ReleaseText(std::int64_t lv) {
    return Format("レベル{0}で解放", lv);
}

// A time that cannot be turned into a date gives an empty text instead of an error, so one bad
// record does not stop the fill.
std::string Item::DateText(std::int64_t unixSeconds) {
    try {
        const auto d = CoreEx::DateTime(unixSeconds);
        return Format("{0:D4}/{1:D2}/{2:D2}", d.Year(), d.Month(), d.Day());
    } catch (const std::exception&) {
        return {};
    }
}

void Item::SetIcon(const std::string& path, const std::string& sprite) {
    SetSprite(Object(), path, sprite);
}

// Decides which picture sets the size. With sizeFirst the sprite is sized under the given name
// before NamePicture runs; otherwise it is sized by whatever NamePicture leaves in place.
void Item::SetIconWithFallback(const std::string& path, const std::string& sprite, bool sizeFirst) {
    auto* s = Find<platform::widgets::Sprite>(Object(), path);
    if (!s) return;
    if (sizeFirst) {
        s->SetSpriteName(sprite);
        s->MakePixelPerfect();
    }
    NamePicture(*s, sprite);
    if (!sizeFirst) s->MakePixelPerfect();
}

// The member hides the free function of the same name, so the namespace has to be spelled out; the
// same holds for Show below.
void Item::SetText(const std::string& path, const std::string& text) {
    UI::SetText(Object(), path, text);
}

void Item::Show(const std::string& path, bool on) {
    UI::Show(Object(), path, on);
}

// The release text is written in either case, and only a locked cell is greyed and made unusable.
// Passing false does not lift an earlier lock.
void Item::Lock(bool locked, std::int64_t releaseLv) {
    SetText("Hint", ReleaseText(releaseLv));
    if (!locked) return;
    Tint(Object(), "UISprite/Icon", Define::MASK);
    SetInteractable(Object(), "", false);
}

void Item::SetUserItem(const std::string& code, std::int64_t count) {
    SetIcon("UISprite/Icon", code);
    SetText("Stock", StockText(count));
}

// Fills a shop-style row for the player's level: an unlocked item shows its price, a locked one
// the level that releases it. An empty item leaves the cell unchanged.
void Item::SetItem(const std::optional<::Data::Item>& item) {
    if (!item) return;
    const std::int64_t lv = OwnLevel();
    const bool unlocked = item->IsShowLv(lv);
    SetText("Name", item->Name);
    Show("Hint", !unlocked);
    Show("Coin", unlocked);
    Show("Icon", unlocked);
    Lock(!unlocked, item->GetReleaseLv(lv));
    SetText("Coin", Format("{0}", DataEx::GetPrice(*item)));
    SetIcon("UISprite/Icon", item->Code);
    auto owner = BaseUI::Own();
    // Reads owned/limit, so 3 owned with a limit of 10 gives 3/10. The Shop cell shows the
    // remaining room instead.
    SetText("Stock", Format("{0}/{1}", owner ? owner->GetItemCount(item->Code) : 0,
                            owner ? owner->GetItemLimit(item->Code) : 0));
    Object().SetName(item->Code);
}

// The other overload writes Stock from the own record, so the entry's count and limit must be
// written after it to win.
void Item::SetItem(const ::Data::UserItem& entry) {
    auto row = entry.Item();
    if (!row) return;
    SetItem(row);
    SetText("Stock", Format("{0}/{1}", entry.Count, entry.Limit));
}

// Needs badge_ to be set, because timer, bar and progress come from there and only the texts and
// the target value come from the goal.
void Item::ShowGoal(const ::Data::Goal& goal, const std::string& name) {
    SetTexts(Object(), "Name", name);
    SetText("Detail", goal.Description);
    SetText("Time", badge_->Timer());
    SetBar(Object(), "Bar", badge_->Value());
    SetText("Bar/Label", Format("{0}/{1}", badge_->Progress, goal.Value));
}

// Must follow ShowGoal, which writes the remaining time to the same label.
void Item::ClearLook() {
    GreyAll(Object());
    SetText("Time", "CLEAR!!");
}

// Sorts the badge into three looks: cleared, still short of the goal, and ready to collect. With a
// goal of 10, a progress of 7 hides Submit and a progress of 10 shows it.
void Item::SetBadge(const ::Data::Badge& badge) {
    badge_ = badge;
    const ::Data::Goal goal = badge.Challenge();
    ShowGoal(goal, badge.Name);
    if (badge.IsClear()) {
        ClearLook();
        Show("Submit", false);
    } else if (badge.Progress < goal.Value) {
        Show("Submit", false);
    } else {
        Show("Submit", true);
        OnClick(Object(), "Submit", [this] { Collect(); });
    }
    // Slots are named from 1, so the first gift goes to Present1. A gift with an empty code hides
    // its slot.
    if (goal.Present)
        for (std::size_t i = 0; i < goal.Present->size(); ++i) {
            const auto& gift = (*goal.Present)[i];
            const std::string slot = Format("Present{0}", i + 1);
            Show(slot, !gift.Code.empty());
            SetIcon(slot + "/Icon/Sprite", gift.Code);
            SetText(slot + "/Label", Format("x{0}", gift.Count));
        }
}

// Claims the reward, plays the gift effect at the button and then shows either the cleared look or
// the next goal. Without an own record or a stored badge nothing happens.
void Item::Collect() {
    auto owner = BaseUI::Own();
    if (!owner || !badge_) return;
    // Taken before the reward call, since badge_ is asked for its goal again afterwards and may
    // then give the next one; the effect must show the gifts of this one.
    const ::Data::Goal goal = badge_->Challenge();
    owner->ExecuteBadgeReward(*badge_);
    if (BaseUI* ui = BaseUI::Current()) {
        SceneObject* submit = Find(Object(), "Submit");
        // Converts the button's world position into the screen's local space, which the local
        // particle call takes. Without a button the effect starts at the origin.
        const auto pos = submit ? ui->Object().GetTransform().InverseTransformPoint(
                                      submit->GetTransform().Position())
                                : platform::engine::Vector3{};
        if (goal.Present)
            for (const auto& gift : *goal.Present)
                ui->createItemParticleManagerLocal(gift.Code, pos);
    }
    if (badge_->IsClear()) {
        SetInteractable(Object(), "Submit", false);
        ClearLook();
        return;
    }
    // The next goal starts with Submit hidden, whatever its progress; a later SetBadge call
    // decides that anew.
    const ::Data::Goal next = badge_->Challenge();
    ShowGoal(next, next.Name);
    Show("Submit", false);
}

// A count of 0 blanks the label instead of showing x0.
void Item::SetItemError(const std::string& code, std::int64_t count) {
    SetIcon("UISprite/Icon", code);
    SetText("Stock", count == 0 ? std::string() : StockText(count));
}

// The Gate and Otoku plates appear only when the store row has a text for them.
void Item::SetStore(const ::Data::Store& store) {
    Show("Gem", true);
    SetText("Purchase", Format("{0}", store.Purchase));
    // Catalog texts are shown as written, markup included; they come from the
    // game's own tables, not from players.
    SetText("Name", store.Name);
    Show("Gate", !store.Gate.empty());
    SetText("Gate/Label", store.Gate);
    Show("Otoku", !store.Otoku.empty());
    SetText("Otoku/Label", store.Otoku);
    SetIcon("Icon/Sprite", store.Icon);
}

// Compares the own stock with the amount asked for, so a shortage shows in red.
void Item::SetTupleItem(const ::Data::Item& item, std::int64_t itemCount) {
    Show("New", false);
    SetIcon("UISprite/Icon", item.Code);
    SetText("Stock", OwnedOfNeeded(Owned(item.Code), itemCount));
    Object().SetName(item.Code);
}

// Chooses between a hint text and a price for a wardrobe item. Locked items show their release
// level, removal items and owned ones a tap hint, and the rest their price.
void Item::SetAvatar(const std::optional<::Data::Item>& item) {
    if (!item) return;
    const std::int64_t lv = OwnLevel();
    const bool unlocked = item->IsShowLv(lv);
    // Removal items are told apart only by this part of their code.
    const bool remove = item->Code.str().find("_remove") != std::string::npos;
    SetText("Name", item->Name);
    // A wardrobe cell may carry a hint plate with the name and a button for the
    // item's detail, as the shop's cells do; the ones shipped today have a
    // plain hint label instead.

    if (auto* hintName = FindOptional<platform::widgets::Label>(Object(), "Hint/Name"))
        hintName->SetText(item->Name);
    // Cleared first, because the branches below switch on at most one price block.
    for (const char* p : {"Coin", "Ticket", "Gem", "Hint"}) Show(p, false);
    if (SceneObject* hint = FindOptional(Object(), "HintBtn")) {
        const ::Data::Item row = *item;
        WidgetEx::AddClickListener(hint, [row] {
            if (BaseUI* ui = BaseUI::Current())
                if (BaseDialog* d = ui->GetDialog("ItemDetailDialog"))
                    d->Open(ShowKind::Scale, row);
        });
    }
    auto hintLabel = [this](const std::string& text) {
        Show("HintLabel", true);
        SetText("HintLabel", text);
    };
    if (unlocked) {
        if (remove) {
            hintLabel("タップで外す");
        } else if (Owned(item->Code) > 0) {
            hintLabel("タップで着替える");
        } else {
            Show("HintLabel", false);
            // The first price above 0 wins, in the order gem, ticket, coin. An item with gem 5 and
            // coin 100 shows only the gem block. With no price at all it is treated like an owned
            // one.
            if (item->Gem > 0)
                Show("Gem", true);
            else if (item->Ticket() > 0)
                Show("Ticket", true);
            else if (item->Coin > 0)
                Show("Coin", true);
            else
                hintLabel("タップで着替える");
        }
    } else {
        hintLabel(ReleaseText(item->GetReleaseLv(lv)));
        Tint(Object(), "UISprite", Define::MASK);
        if (HasBaseSprite(Object())) Tint(Object(), "BaseSprite", Define::MASK);
        SetInteractable(Object(), "", false);
    }
    // The amounts are written whether or not their block is visible; visibility was settled above.
    SetText("Coin/Amount", Format("{0}", item->Coin));
    SetText("Gem/Amount", Format("{0}", item->Gem));
    SetText("Ticket/AmountA", Format("{0}", item->TicketA()));
    SetText("Ticket/AmountB", Format("{0}", item->TicketB()));
    SetText("Ticket/AmountC", Format("{0}", item->TicketC()));
    SetText("Ticket/AmountD", Format("{0}", item->TicketD()));
    // Where the cell has a base picture, a removal item is drawn there and the normal picture is
    // hidden. Other cells use the normal picture for it too.
    if (remove && HasBaseSprite(Object())) {
        SetIcon("BaseSprite", item->Code);
        Show("UISprite", false);
    } else {
        SetIcon("UISprite", item->Code);
    }
    Object().SetName(item->Code);
}

// Shows the picture alone: stock, tag and new mark are switched off.
void Item::SetItemDetail(const ::Data::Item& item) {
    SetIconWithFallback("Item/UISprite", item.Code, false);
    // A preview cell with a frame of its own draws the frame in the dialogs'
    // layer; the preview cells shipped today have none.

    if (auto* panel = FindOptional<platform::widgets::Panel>(Object(), "Item/Frame")) {
        panel->SetSortingLayer("Dialog");
        panel->SetUseSortingOrder(true);
    }
    for (const char* p : {"Stock", "Tag/Type", "New", "Tag"}) Show(p, false);
}

// A level that grants at least one unit shows the count and a received tag; otherwise the tag
// points to the shop and the count is hidden.
void Item::SetLevelUp(const ::Data::Item& item, const ::Data::ItemLevel& level) {
    SetIconWithFallback("Item/UISprite", item.Code, true);
    if (level.Grant >= 1) {
        Show("Stock", true);
        SetText("Stock", Format("x{0}", level.Grant));
        SetText("Tag/Type", "ゲット！");
    } else {
        Show("Stock", false);
        SetText("Tag/Type", "ショップ");
    }
}

// Adds to insteadGem and never resets it, so a caller can run it over several lines for one total
// and must set the starting value first.
void Item::SetDevote(const std::string& code, std::int64_t needed, std::int64_t owned,
                     std::optional<std::int64_t> gemPerUnit, std::int64_t& insteadGem) {
    SetIcon("UISprite/Icon", code);
    Show("New", false);
    SetText("Stock", OwnedOfNeeded(owned, needed));
    // With 5 needed, 2 owned and 10 gems a unit, 30 is added. A line without a unit price adds
    // nothing, although its shortage still shows.
    if (owned < needed && gemPerUnit) insteadGem += (needed - owned) * *gemPerUnit;
}

// Takes stock from the own record and the unit price from the catalogue; an unknown code has no
// price and so leaves the total alone.
void Item::SetDevote(const ::Data::Devote& devote, std::int64_t& insteadGem) {
    std::optional<std::int64_t> gem;
    if (auto row = DataManager::GetItem(devote.Code)) gem = row->Gem;
    SetDevote(devote.Code, devote.Count, Owned(devote.Code), gem, insteadGem);
}

// Only a present in state 0 is visible; the texts are filled in either way.
void Item::SetPresent(const ::Data::Present& present) {
    Object().SetActive(present.State == 0);
    SetTexts(Object(), "Title", present.Title);
    SetText("Description", present.Description);
    SetText("CreatedAt", DateText(present.CreatedTime));
    // The picture of what the present holds (an item or a currency).
    if (auto* s = Find<platform::widgets::Sprite>(Object(), "Icon/Sprite")) {
        // An empty code hides the picture object, while title, description and date stay.
        s->Object().SetActive(!present.Code.empty());
        NamePicture(*s, present.Code.str());
    }
}

// Has to run before anything looks the cell type up by this name.
void RegisterCells() {
    platform::engine::ComponentRegistry::Register<Item>("Component.Item");
}

}  // namespace Tarvel::UI::Cells
