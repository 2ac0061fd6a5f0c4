/*
 * Implements six small farm dialogs and registers them by name. Open unpacks its parameter and
 * then either fills the widgets before calling BaseOpen or, through OnShown, waits for the first
 * tween of the show stream; the lists are built in the second way. Button handlers act on the
 * current user, and the shortage and last-item exceptions of an unlock or a wagon sale become
 * prompts whose action repeats the call. Between opening and button press the dialogs keep their
 * state in members such as param, index and saleCount, so Open has to set these before a handler
 * uses them.
 */
#include "ui/farm/dialogs/FarmDialogs.h"

#include <cmath>

#include "core/DataManager.h"
#include "data/DataExRows.h"
#include "foundation/EngineEx.h"
#include "foundation/Exceptions.h"
#include "foundation/WidgetEx.h"
#include "platform/base/Format.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Sprite.h"
#include "platform/widgets/Toggle.h"
#include "platform/widgets/Tween.h"
#include "ui/framework/BaseUI.h"
#include "ui/framework/DialogRegistry.h"
#include "ui/framework/Find.h"
#include "ui/framework/Lists.h"
#include "ui/framework/MessageDialogs.h"
#include "ui/framework/cells/ItemCell.h"

namespace Tarvel::UI {

using platform::engine::SceneObject;

namespace {

// Runs `step` when the show stream hands over the starting tween.
ShowStream OnShown(ShowStream stream, BaseDialog& dialog, std::function<void()> step) {
    // Take(1) limits the step to one run per opening, and AddTo ties the subscription to the
    // dialog's lifetime. The step is copied into the lambda because the tween arrives after this
    // function has returned.
    platform::engine::AddTo(stream.Take(1).Subscribe([step](auto*) { step(); }), dialog);
    return stream;
}

}  // namespace

// ---- decoration bonus ---------------------------------------------------------------

const std::vector<std::string>& DecoBoostDialog::Characters() {
    // Each code is also the name of a child under "contents" in the layout, so a new code needs a
    // matching branch there.
    static const std::vector<std::string> codes = {"mad", "org", "toy", "che", "hal", "jac"};
    return codes;
}

// Turns a multiplier into the gain it stands for: 1.2 gives 20, 1.0 gives 0 and 0.9 gives -10.
std::int32_t DecoBoostDialog::BonusPercent(float multiplier) {
    // Rounded, not truncated: 1.05f x 100 is 104.99999 in single precision.
    const float v = multiplier * 100.0f;
    // NaN, infinity and huge values show as 0. The limit of 2e9 leaves room within 32 bits for
    // both the cast and the subtraction of 100.
    if (!std::isfinite(v) || v > 2e9f || v < -2e9f) return 0;
    return static_cast<std::int32_t>(std::lround(v)) - 100;
}

ShowStream DecoBoostDialog::Open(ShowKind kind, const Parameter&) {
    return OnShown(BaseOpen(kind), *this, [this] {
        for (const auto& code : Characters()) decoboost(code);
    });
}

void DecoBoostDialog::decoboost(const std::string& code) {
    auto own = BaseUI::Own();
    if (!own) return;
    SceneObject& o = Object();
    SetText(o, platform::Format("contents/{0}/lovebonus", code),
            platform::Format("+{0}%UP", BonusPercent(own->LoveBonus(code))));
    SetText(o, platform::Format("contents/{0}/bonusdeco", code),
            platform::Format("{0}個", own->LoveDecoCount(code)));
    const auto& fav = own->TargetHeroCode();
    // The codes differ from each other, so at most one character carries the favourite mark; with
    // no favourite set, none does.
    Show(o, platform::Format("contents/{0}/fav", code), !fav.empty() && fav.str() == code);
}

// ---- locked land ----------------------------------------------------------------------

void TupleDialog::init() {
    // A change of the user's items redraws the list with the parameter of the last opening. Before
    // the first opening param is empty and nothing is drawn. AddTo ends the subscription with the
    // dialog.
    if (auto own = BaseUI::Own(); own && own->ObserveProperty())
        platform::engine::AddTo(
            own->ObserveProperty()
                ->AsObservable()
                .Where([](::Data::User::Target t) { return t == ::Data::User::Target::Item; })
                .Subscribe([this](auto) {
                    if (param) createGrid(*param);
                }),
            *this);
    if (SceneObject* submit = Find(Object(), "Submit")) OnClick(*submit, "", [this] { Unlock(); });
}

ShowStream TupleDialog::Open(ShowKind kind, const Parameter& parameter) {
    auto stream = BaseOpen(kind);
    const SendParam* p = Unbox<SendParam>(parameter);
    // A parameter of another type clears param instead of keeping the previous land's values; the
    // list is then not rebuilt and Unlock returns without doing anything.
    param = p ? std::optional<SendParam>(*p) : std::nullopt;
    return OnShown(stream, *this, [this] {
        if (param) createGrid(*param);
    });
}

void TupleDialog::createGrid(const SendParam& p) {
    SceneObject* grid = Find(Object(), "Grid");
    if (!grid) return;
    // This runs again on item changes while the dialog is in use, so the old cells have to go
    // first or each change would add a second set.
    ClearList(grid);
    for (const auto& code : DataEx::GetHelperCode(::Data::ItemCategory::Tuple)) {
        const auto item = DataManager::GetItem(code);
        SceneObject* cell = AddListCell(grid, "Components/exitem");
        if (!cell || !item) continue;
        if (auto* c = cell->GetComponent<Cells::Item>()) c->SetTupleItem(*item, p.ItemCount);
        cell->SetName(code.str());
    }
    RevealList(grid, ListReveal{-1});
}

void TupleDialog::Unlock() {
    auto own = BaseUI::Own();
    if (!own || !param) return;
    try {
        // If this throws for missing items, the dialog stays open and the error prompt is given
        // Unlock as its action, so the same unlock can be tried again with param unchanged.
        own->RemoveTuple(param->Index, param->ItemCount);
    } catch (const NotItemException&) {
        if (BaseUI* screen = BaseUI::Current())
            screen->ShowError(
                std::current_exception(), [this] { Unlock(); }, nullptr);
        return;
    }
    Close();
    if (OnSuccess) {
        // Runs a copy, so the callback may replace or clear OnSuccess without destroying the
        // function that is being executed.
        auto run = OnSuccess;
        run();
    }
}

// ---- wagon sale --------------------------------------------------------------------------

void WagonDialog::init() {
    // Both tabs share one handler. createGrid reads the two toggles afresh, so it doesn't matter
    // which of them changed.
    for (const char* path : {"Warehouse", "Silo"})
        if (SceneObject* t = Find(Object(), path))
            WidgetEx::AddChangeListener(
                t, [this] { createGrid(); }, true);
}

bool WagonDialog::ToggleOn(const char* path) const {
    SceneObject* o = Find(Object(), path);
    auto* t = o ? o->GetComponent<platform::widgets::Toggle>() : nullptr;
    return t && t->Value();
}

std::vector<::Data::UserItem> WagonDialog::userItemList() const {
    auto own = BaseUI::Own();
    if (!own) return {};
    // Only the warehouse tab alone lists the warehouse; both tabs or none (a
    // layout out of step) fall back to the silo instead of failing the opening.
    if (ToggleOn("Warehouse") && !ToggleOn("Silo")) return own->WarehouseItem();
    return own->SiloItem();
}

ShowStream WagonDialog::Open(ShowKind kind, const Parameter& parameter) {
    // The parameter must hold exactly a std::int32_t: any_cast throws std::bad_any_cast for
    // another type, and it does so before the dialog has begun to open.
    index = std::any_cast<std::int32_t>(parameter);
    return OnShown(BaseOpen(kind), *this, [this] { createGrid(); });
}

void WagonDialog::createGrid() {
    SceneObject& o = Object();
    // Rebuilding the list drops the selection. Submit stays disabled until Pick runs, so a tab
    // change can't leave a sale pending for an entry of the other list.
    SetInteractable(o, "Submit", false);
    Show(o, "Coin", false);
    Show(o, "Count", false);
    Show(o, "Icon", false);
    SceneObject* grid = Find(o, "Scroll View/UIGrid");
    ClearList(grid);
    for (const auto& entry : userItemList()) {
        // Pick starts the sale count at 1, so an entry with nothing in stock must not be
        // selectable.
        if (entry.Count <= 0) continue;
        SceneObject* cell = AddListCell(grid, "Components/item");
        if (!cell) continue;
        if (auto* item = cell->GetComponent<Cells::Item>())
            item->SetUserItem(entry.Code, entry.Count);
        // The entry is captured by copy, since the list being looped over is a temporary that is
        // gone before the cell is tapped.
        OnClick(*cell, "", [this, entry] { Pick(entry); });
    }
    RevealList(grid, ListReveal{0, Find(o, "Scroll View")});
}

void WagonDialog::ShowPrice(const ::Data::UserItem& entry) {
    SceneObject& o = Object();
    const auto item = entry.Item();
    // An entry whose item isn't found is priced at 0. The product is formed in 64 bits: a unit
    // price of 30 and a count of 4 show 120.
    const std::int64_t unit = item ? item->SaleCoin : 0;
    SetText(o, "Coin", platform::Format("{0}", unit * static_cast<std::int64_t>(saleCount)));
    SetText(o, "Count", platform::Format("販売個数:{0}", saleCount));
    Show(o, "Coin", true);
    Show(o, "Count", true);
}

void WagonDialog::Pick(const ::Data::UserItem& entry) {
    SceneObject& o = Object();
    SetInteractable(o, "Submit", true);
    // Every pick starts again at 1, because a count chosen for another entry could exceed this
    // one's stock.
    saleCount = 1;
    SetSprite(o, "Icon", entry.Code);
    Show(o, "Icon", true);
    ShowPrice(entry);
    // The upper limit is the stock as it was when the list was built. With 3 in stock, Plus goes
    // from 1 to 2 to 3 and then stays there; Minus stops at 1.
    OnClick(o, "Plus", [this, entry] {
        if (saleCount < entry.Count) ++saleCount;
        ShowPrice(entry);
    });
    OnClick(o, "Minus", [this, entry] {
        if (saleCount > 1) --saleCount;
        ShowPrice(entry);
    });
    // The entry is fixed at the pick, but saleCount is read when Submit is pressed, so later Plus
    // and Minus presses count.
    OnClick(o, "Submit", [this, entry] { Sell(entry); });
}

void WagonDialog::Sell(const ::Data::UserItem& entry) {
    auto own = BaseUI::Own();
    if (!own) return;
    try {
        // The first attempt passes true. If it ends in LastItemException, the prompt's action
        // repeats the same sale with false.
        own->ExecuteWagon(index, entry, saleCount, true);
    } catch (const LastItemException&) {
        if (BaseUI* screen = BaseUI::Current()) {
            // The prompt outlives this call and the dialog closes right below, so its action holds
            // copies of the values and a weak reference to the user instead of using this.
            std::weak_ptr<::Data::User> owner = own;
            const std::int32_t slot = index, count = saleCount;
            screen->ShowError(
                std::current_exception(),
                [owner, slot, entry, count] {
                    if (auto u = owner.lock()) u->ExecuteWagon(slot, entry, count, false);
                },
                nullptr);
        }
    }
    // Also reached after LastItemException: the dialog closes whether or not the prompt is
    // accepted.
    Close();
}

// ---- favourite character ---------------------------------------------------------------

ShowStream TargetHeroDialog::Open(ShowKind kind, const Parameter& parameter) {
    const auto* tapped = Unbox<::Data::UserHero>(parameter);
    auto own = BaseUI::Own();
    // Without a tapped character or a user the dialog isn't opened, and the caller gets an empty
    // stream that it can still subscribe to.
    if (!tapped || !own) return ShowStream(platform::rx::Empty<platform::widgets::Tween*>());
    const ::Data::Hero hero = tapped->Data();
    SceneObject& o = Object();
    SetSprite(o, "Hero/Sprite", platform::Format("img_albam_{0}", hero.Code));
    SetText(o, "Description", hero.Exposition);
    if (auto fav = own->TargetHero()) {
        const ::Data::Hero favourite = fav->Data();
        Tint(o, "favChara", DataEx::Color(favourite));
        SetText(o, "Label", platform::Format("現在のお気に入りは{0}", favourite.Name));
    } else {
        Tint(o, "favChara", platform::engine::Color{209 / 255.0f, 160 / 255.0f, 127 / 255.0f, 1});
        SetText(o, "Label", "現在のお気に入りはいません");
    }
    const auto& current = own->TargetHeroCode();
    const bool isFavourite = !current.empty() && current.str() == hero.Code.str();
    // The two buttons exclude each other: the current favourite can only be removed, any other
    // character can only be chosen.
    SetInteractable(o, "Negative", isFavourite);
    SetInteractable(o, "Positive", !isFavourite);
    std::weak_ptr<::Data::User> owner = own;
    OnClick(o, "Negative", [this, owner] {
        if (auto u = owner.lock()) u->SetTargetHeroCode(Tarvel::String(""));
        Close();
    });
    const Tarvel::String code = hero.Code;
    // The code is copied and the user held weakly, so the handler depends on neither the parameter
    // nor the user still existing. If the user is gone, it just closes the dialog.
    OnClick(o, "Positive", [this, owner, code] {
        if (auto u = owner.lock()) u->SetTargetHeroCode(code);
        Close();
    });
    return BaseOpen(kind);
}

// ---- item detail -----------------------------------------------------------------------

std::string ItemDetailDialog::PreviewLayout(::Data::ItemCategory category) {
    using C = ::Data::ItemCategory;
    // Hat and Hair share one layout, and a category without a case gets the default one, so a new
    // category still has a preview.
    switch (category) {
        case C::Hat:
        case C::Hair:
            return "Components/getitem_hair";
        case C::Face:
            return "Components/getitem_face";
        case C::Dress:
            return "Components/getitem_dress";
        case C::Necklace:
            return "Components/getitem_necklace";
        case C::Glasses:
            return "Components/getitem_glasses";
        case C::Earring:
            return "Components/getitem_earling";
        case C::Hand:
            return "Components/getitem_hand";
        case C::Bag:
            return "Components/getitem_bag";
        case C::Skin:
            return "Components/getitem_skin";
        default:
            return "Components/getitem_default";
    }
}

ShowStream ItemDetailDialog::Open(ShowKind kind, const Parameter& parameter) {
    // With a parameter of another type the dialog still opens, but the preview and texts stay as
    // they were.
    if (const auto* item = Unbox<::Data::Item>(parameter)) {
        SceneObject& o = Object();
        if (SceneObject* holder = Find(o, "Sprite")) {
            // The dialog can be opened for one item after another; without this the new preview
            // would be added beside the old one.
            EngineEx::RemoveAllChild(holder->GetTransform(), true);
            SceneObject* cell = BaseUI::InstantiateLayout(PreviewLayout(item->Category), holder);
            // Second try for a category whose own layout can't be created. If this fails too, the
            // name and description are still set.
            if (!cell) cell = BaseUI::InstantiateLayout("Components/getitem_default", holder);
            if (cell)
                if (auto* c = cell->GetComponent<Cells::Item>()) c->SetItemDetail(*item);
        }
        SetText(o, "Name", item->Name);
        SetText(o, "Description", item->Description);
    }
    return BaseOpen(kind);
}

// ---- challenge goal reached ----------------------------------------------------------------

ShowStream ChallengeUpDialog::Open(ShowKind kind, const Parameter& parameter) {
    BaseUI::PlaySE("se_wishboard_request");
    if (const auto* goal = Unbox<::Data::Goal>(parameter))
        SetText(Object(), "Message", goal->Description);
    if (SceneObject* mask = Find(Object(), "Mask")) {
        auto* w = mask->GetComponent<platform::widgets::Element>();
        auto* tween = platform::widgets::Tween::Begin<platform::widgets::TweenAlpha>(
            *mask, kMaskFadeSeconds, 1.0f);
        // Puts the fade at the mask's present alpha, or at 0 when it has no Element, so it leads
        // from there to 1.
        tween->SetValue(w ? w->Alpha() : 0.0f);
    }
    return BaseOpen(kind);
}

void ChallengeUpDialog::Close() {
    if (SceneObject* mask = Find(Object(), "Mask")) {
        // The fade is stopped before the alpha is written; a tween still running could raise it
        // again after the mask was cleared.
        if (auto* t = mask->GetComponent<platform::widgets::TweenAlpha>()) t->SetEnabled(false);
        if (auto* w = mask->GetComponent<platform::widgets::Element>()) w->SetAlpha(0);
    }
    BaseDialog::Close();
}

// The strings are the names the dialogs are registered under. RegisterFarmScreen also compares a
// dialog's ClassName() with "ChallengeUpDialog", so check that place too when changing this name.
void RegisterFarmDialogs() {
    DialogRegistry::Register<DecoBoostDialog>("DecoBoostDialog");
    DialogRegistry::Register<TupleDialog>("TupleDialog");
    DialogRegistry::Register<WagonDialog>("WagonDialog");
    DialogRegistry::Register<TargetHeroDialog>("TargetHeroDialog");
    DialogRegistry::Register<ItemDetailDialog>("ItemDetailDialog");
    DialogRegistry::Register<ChallengeUpDialog>("ChallengeUpDialog");
}

}  // namespace Tarvel::UI
