/*
 * Dresses list cells from a record passed in, finding the child objects by path on each call.
 * Wagon chooses its look from the sale state and from whether the player owns the displayed farm.
 * Friend and Gacha also attach click handlers; these run after the fill has returned, so they hold
 * a shared pointer or a copy of the record. Registration makes the three types known to the
 * component registry by name.
 */
#include "ui/framework/cells/FarmCells.h"

#include "core/DataManager.h"
#include "data/DataExAvatar.h"
#include "foundation/Define.h"
#include "foundation/WidgetEx.h"
#include "platform/base/Format.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Template.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Sprite.h"
#include "platform/widgets/TextureWidget.h"
#include "ui/framework/BaseUI.h"
#include "ui/framework/Find.h"

namespace Tarvel::UI::Cells {

using platform::engine::SceneObject;

namespace {

// Greys out the picture of a slot that cannot be used.
void Mask(SceneObject& root, const char* path) {
    Tint(root, path, Define::MASK);
}

}  // namespace

// ---- wagon slot ---------------------------------------------------------------

void Wagon::Disable() {
    // A cell without a Button is left as it is.
    if (auto* b = Object().GetComponent<platform::widgets::Button>()) b->SetEnabled(false);
}

// Applies the visitor's level lock first, then the look of the state. Each case sets the
// visibility of all four parts, so none depends on the state shown before.
void Wagon::SetWagon(const ::Data::Wagon& wagon) {
    SceneObject& o = Object();
    const bool owner = DataManager::IsOwner;
    if (!owner) {
        auto own = BaseUI::Own();
        // Only a visitor is held to the level, and just for items that have Levels; an unknown
        // code or a missing own record locks nothing.
        if (auto item = DataManager::GetItem(wagon.Code))
            if (own && item->Levels && !item->IsShowLv(own->Lv().Lv)) {
                Mask(o, "UISprite/Icon");
                Disable();
            }
    }
    switch (wagon.State) {
        case ::Data::WagonState::Sold:
            Show(o, "Coin", true);
            Show(o, "UISprite/Icon", true);
            Show(o, "Count", false);
            Show(o, "Add", false);
            // The owner sees a prompt to collect; a visitor sees the goods greyed out and cannot
            // press the slot.
            if (owner) {
                SetSprite(o, "UISprite/Icon", "btn_wagonsold");
                SetText(o, "Coin", "受け取る");
            } else {
                SetSprite(o, "UISprite/Icon", wagon.Code);
                SetText(o, "Coin", "売り切れ");
                Mask(o, "UISprite/Icon");
                Disable();
            }
            break;
        // Goods on offer look the same to owner and visitor, apart from the level lock above.
        case ::Data::WagonState::Shipping:
            Show(o, "Coin", true);
            Show(o, "Count", true);
            Show(o, "UISprite/Icon", true);
            Show(o, "Add", false);
            SetText(o, "Coin", platform::Format("{0}", wagon.Sale()));
            SetText(o, "Count", platform::Format("x{0}", wagon.Count));
            SetSprite(o, "UISprite/Icon", wagon.Code);
            break;
        case ::Data::WagonState::None:
            Show(o, "Coin", true);
            Show(o, "Add", true);
            Show(o, "Count", false);
            Show(o, "UISprite/Icon", false);
            SetText(o, "Coin", "未選択");
            break;
    }
}

// Repeats the visitor's sold-out look without needing a record, so the icon keeps the sprite of
// the earlier fill and is only tinted.
void Wagon::Sold() {
    SceneObject& o = Object();
    Show(o, "Coin", true);
    SetText(o, "Coin", "売り切れ");
    Show(o, "UISprite/Icon", true);
    Mask(o, "UISprite/Icon");
    Show(o, "Count", false);
    Show(o, "Add", false);
    Disable();
}

// ---- friend -------------------------------------------------------------------

bool Friend::IsFollowed(std::int64_t userId) {
    // A missing own record or follow list counts as not following.
    auto own = BaseUI::Own();
    if (!own || !own->Follows()) return false;
    for (const auto& f : *own->Follows())
        if (f.FriendUserId == userId) return true;
    return false;
}

// Called by the fill and again after a click, so the colour follows the list in the own record and
// not the click itself.
void Friend::checkShare(const ::Data::User& user) {
    if (auto* b = Find<platform::widgets::Button>(Object(), "Share"))
        b->SetDefaultColor(IsFollowed(user.Id()) ? kFollowed : kNotFollowed);
}

// A null player leaves the cell unchanged. For a bot the fill ends early, with the Share button
// hidden and no handler attached.
void Friend::SetUser(const std::shared_ptr<::Data::User>& player) {
    if (!player) return;
    const ::Data::User& user = *player;
    SceneObject& o = Object();
    if (auto* texture = Find<platform::widgets::TextureWidget>(o, "UITexture"))
        texture->Download(DataEx::CaptureUrl(user));
    checkShare(user);
    o.SetName(platform::Format("friend_{0}", user.Id()));
    // Names come from other players: shown as typed, never as markup.
    SetText(o, "Name", platform::widgets::Label::Escape(user.Name().str()));
    SetText(o, "Lv", platform::Format("{0}", user.Lv().Lv));
    if (user.IsBot()) {
        Show(o, "Share", false);
        return;
    }
    // The handler shares ownership of the player, which keeps the record alive. The cell is held
    // by plain pointer, so the handler must not run once the cell is gone.
    auto copy = player;
    OnClick(o, "Share", [this, copy] {
        if (auto own = BaseUI::Own()) own->Follow(*copy);
        checkShare(*copy);
    });
}

// ---- gacha result ----------------------------------------------------------------

void Gacha::SetDeco(const ::Data::Gacha& gacha, const NewMarks& marks) {
    // A code without a catalogue row leaves the cell untouched, since the rarity picture needs
    // that row.
    SceneObject& o = Object();
    auto item = DataManager::GetItem(gacha.Code);
    if (!item) return;
    Show(o, "New", marks.IsNew(gacha.Code.str()));
    SetSprite(o, "Icon", gacha.Code);
    // The rarity number completes the sprite name: 3 gives img_rarity3.
    SetSprite(o, "Rare", platform::Format("img_rarity{0}", static_cast<int>(item->Rare)), false);

    // The click needs its own copy, because the local item ends with this call.
    const ::Data::Item row = *item;
    WidgetEx::AddClickListener(&o, [row] {
        if (BaseUI* screen = BaseUI::Current())
            if (BaseDialog* d = screen->GetDialog("ItemDetailDialog"))
                d->Open(ShowKind::Scale, Parameter(row));
    });
}

// Has to run before anything looks these types up by name.
void RegisterFarmCells() {
    platform::engine::ComponentRegistry::Register<Wagon>("Component.Wagon");
    platform::engine::ComponentRegistry::Register<Friend>("Component.Friend");
    platform::engine::ComponentRegistry::Register<Gacha>("Component.Gacha");
}

}  // namespace Tarvel::UI::Cells
