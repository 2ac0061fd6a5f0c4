/*
 * Slides the footer panel between its two resting heights and turns its toggles into scene
 * changes. OnStart wires the toggles and subscribes to the own record, whose Reader and Item
 * changes lead to Refresh and the two badges. A toggle first asks Refusal: an empty text changes
 * the scene, any other is shown in the error dialog. Whether the panel is open is not stored but
 * read from its position, so Menu and Close need no shared flag.
 */
#include "ui/framework/bars/FooterNav.h"

#include "data/DataExRows.h"
#include "foundation/EngineEx.h"
#include "foundation/WidgetEx.h"
#include "map/Map.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Template.h"
#include "platform/engine/Transform.h"
#include "platform/widgets/Toggle.h"
#include "ui/framework/BaseUI.h"
#include "ui/framework/Find.h"
#include "ui/framework/MessageDialogs.h"
#include "ui/framework/ScreenServices.h"
#include "ui/framework/TutorialPages.h"

namespace Tarvel::UI {

using platform::engine::SceneObject;
namespace W = platform::widgets;

namespace {

struct Entry {
    const char* name;
    SceneName scene;
};
// Each name is also the name of the cell under "Grid", so it has to match the layout; an entry
// whose toggle isn't found is skipped.
constexpr Entry kScenes[] = {{"Home", SceneName::Home},   {"Album", SceneName::Album},
                             {"Map", SceneName::Map},     {"Dress", SceneName::Dress},
                             {"Gacha", SceneName::Gacha}, {"Shop", SceneName::Shop}};

bool IsActive(SceneName scene) {
    return platform::engine::Scenes::ActiveScene().Name() == ToString(scene);
}

}  // namespace

// Dress depends on the level alone: level 6 is refused and level 7 passes, whatever the tutorial
// state. The other scenes depend on the finished tutorial alone.
std::string FooterNav::Refusal(SceneName scene, const ::Data::User& owner) {
    if (scene == SceneName::Dress)
        return owner.Lv().Lv >= 7 ? std::string() : "レベル7になってから\n使えるようになるよ";
    return owner.TutorialCode() == ::Data::TutorialCode::Complete
               ? std::string()
               : "もう少しプレイしたら\n使えるようになるよ";
}

bool FooterNav::HasUnread(const ::Data::User& owner) {
    if (!owner.Reader()) return false;
    for (const auto& e : *owner.Reader())
        if (e.Value.Count == 0) return true;
    return false;
}

bool FooterNav::HasNewDress(const ::Data::User& owner) {
    if (!owner.Item()) return false;
    for (const auto& e : *owner.Item()) {
        // The count is tested first, so the item is looked up only for entries at 0.
        if (e.Value.Count != 0) continue;
        const auto item = e.Value.Item();
        if (item && DataEx::IsAvatar(item->Category)) return true;
    }
    return false;
}

// The bound lies just above the closed height of -500, so a panel still sliding counts as open
// once it has passed -400, and a press of the button then sends it back down.
bool FooterNav::IsOpen() const {
    return Object().GetTransform().LocalPosition().y > kOpenAbove;
}

void FooterNav::Close() {
    if (!Object().ActiveSelf()) return;
    EngineEx::Show<W::TweenPosition>(&Object(), {0, kClosedY, 0});
}

void FooterNav::OnStart() {
    WidgetEx::AddClickListener(Find(Object(), "Bg/Menu"), [this] { Menu(); });
    for (const Entry& e : kScenes) {
        auto* toggle = Find<W::Toggle>(Object(), std::string("Grid/") + e.name + "/Toggle");
        if (!toggle) continue;
        SceneObject* o = &toggle->Object();
        // Set before the listener is attached, so marking the current scene can't itself start a
        // scene change.
        toggle->SetValue(IsActive(e.scene));
        const SceneName scene = e.scene;
        WidgetEx::AddChangeListener(o, [toggle, scene] {
            auto owner = BaseUI::Own();
            // Without an own record there is nothing to check against, and the scene change goes
            // ahead.
            const std::string refusal = owner ? Refusal(scene, *owner) : std::string();
            if (refusal.empty()) {
                BaseUI::GoToScene(scene);
                return;
            }
            // The scene stays as it is, so the toggle must not remain marked.
            toggle->SetValue(false);
            if (BaseUI* s = BaseUI::Current())
                if (auto* d = s->GetDialog<ErrorDialog>())
                    d->Open(ShowKind::Scale, ErrorDialog::Parameter{"まだ使えないよ", refusal});
        });
    }
    Refresh();
    for (const char* hidden : {"Grid/Gacha/count", "Grid/Shop/count"})
        Show(Object(), hidden, false);
    // The subscription is tied to this component because its callback uses this.
    if (auto owner = BaseUI::Own(); owner && owner->ObserveProperty())
        platform::engine::AddTo(
            owner->ObserveProperty()->AsObservable().Subscribe([this](::Data::User::Target t) {
                if (t == ::Data::User::Target::Reader || t == ::Data::User::Target::Item) Refresh();
            }),
            *this);
}

void FooterNav::Refresh() {
    auto owner = BaseUI::Own();
    if (!owner) return;
    Show(Object(), "Grid/Album/count", HasUnread(*owner));
    Show(Object(), "Grid/Dress/count", HasNewDress(*owner));
}

void FooterNav::Menu() {
    if (Map::Map* map = Map::Map::Instance()) map->CancelDragging();
    BaseUI* screen = BaseUI::Current();
    SceneObject* hint = nullptr;
    if (screen)
        for (SceneObject* c : screen->Object().Children())
            if (c->Name() == "TapPleaseAnimation") hint = c;
    if (IsOpen()) {
        if (hint) hint->SetActive(false);
        Close();
        return;
    }
    // The tap hint is placed and shown only when the panel is about to open and tutorial page 38
    // is found under the screen; closing the panel hides it again.
    if (hint && screen && screen->Object().GetComponentInChildren<TutorialDialog<38>>(true)) {
        hint->GetTransform().SetLocalPosition({130, 170, 0});
        hint->SetActive(true);
    }
    EngineEx::Show<W::TweenPosition>(&Object(), {0, kOpenY, 0});
}

void RegisterFooterNav() {
    platform::engine::ComponentRegistry::Register<FooterNav>("FooterNav");
}

}  // namespace Tarvel::UI
