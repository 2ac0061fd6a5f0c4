/*
 * Shows a list page of character buttons and, for the character tapped, a freshly built profile
 * page. The name of a button's object is the character code; it travels through createProfileInfo
 * and SetCode into Build, which looks the code up among the player's characters. A found character
 * gets its texts, love bar, voice list and still list; one not found gets the locked page. The
 * screen keeps both views alive and swaps them with alpha tweens, and Back reads the list view's
 * active state to decide whether to leave for the home scene.
 */
#include "ui/framework/screens/ProfileUI.h"

#include <nlohmann/json.hpp>

#include "foundation/EngineEx.h"
#include "foundation/WidgetEx.h"
#include "platform/base/ErrorSink.h"
#include "platform/base/Format.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Template.h"
#include "platform/rx/Time.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/ScrollView.h"
#include "platform/widgets/Slider.h"
#include "platform/widgets/TextureWidget.h"
#include "platform/widgets/Tween.h"
#include "ui/framework/FeatureLinks.h"
#include "ui/framework/Find.h"
#include "ui/framework/Lists.h"
#include "ui/framework/MessageDialogs.h"
#include "ui/framework/ScreenServices.h"
#include "ui/framework/cells/LoveCell.h"
#include "ui/framework/screens/HomeUI.h"
#include "ui/framework/screens/TitleDialogs.h"

namespace Tarvel::UI {

using platform::engine::Ref;
using platform::engine::SceneObject;
namespace W = platform::widgets;

namespace Cells {

namespace {

constexpr const char* kLocked = "?????";

// Scans the player's reader records one by one for the chapter and copies out the first match. No
// player, no records and no match all give an empty result, which createStill handles like a
// record with a count of zero.
std::optional<::Data::Reader> ReaderOf(std::int64_t chapterId) {
    auto owner = BaseUI::Own();
    if (!owner || !owner->Reader()) return std::nullopt;
    for (const auto& e : *owner->Reader())
        if (e.Value.ChapterId == chapterId) return e.Value;
    return std::nullopt;
}

}  // namespace

void CharacterBadge::OnStart() {
    if (!Hero) return;
    Object().SetName(Hero->Code.str());
    // The object is renamed before this block, so a failing lookup of the character's data costs
    // only the label text and is reported instead of reaching the engine.
    try {
        SetText(Object(), "Label", Hero->Data().Name.str());
    } catch (...) {
        platform::ReportException("character badge", std::current_exception());
    }
}

void ComonBtnTween::OnStart() {
    // A tween that the layout already supplies is left as it is. One added here starts disabled,
    // so adding it does not by itself begin a fade.
    if (!Object().GetComponent<W::TweenAlpha>()) {
        auto* t = Object().AddComponent<W::TweenAlpha>();
        t->SetEnabled(false);
    }
}

// ---- profile page ------------------------------------------------------------------

void ProfileInit::ReadProperties(const nlohmann::json& p) {
    if (p.is_object() && p.contains("charaName")) charaName = p["charaName"].get<std::string>();
}

// Builds at start only if a code is already there, from the layout's properties or from an earlier
// SetCode; otherwise the page waits for SetCode. A code set before the start means the page is
// built again here.
void ProfileInit::OnStart() {
    if (!charaName.empty()) Build();
}

void ProfileInit::SetCode(const std::string& code) {
    charaName = code;
    Build();
}

// Fills the whole page from charaName. The lookup in the player's characters decides between the
// locked page, which returns early, and the full page, whose story rows feed both lists.
void ProfileInit::Build() {
    SceneObject& o = Object();
    auto owner = BaseUI::Own();
    std::optional<::Data::UserHero> hero;
    if (owner && owner->Characters()) {
        ::Data::UserHero h;
        if (owner->Characters()->TryGetValue(String(charaName), h)) hero = h;
    }
    met_ = hero.has_value();
    // Just the child named after this character stays active: for the code "abc" that is
    // "charadet_abc". This runs before the check for a met character, so the locked page gets the
    // right child as well.
    if (SceneObject* list = Find(o, "charalist"))
        for (SceneObject* c : list->Children()) c->SetActive(c->Name() == "charadet_" + charaName);
    if (!hero) {
        // A character not met yet shows a locked page without voices or stills.
        for (const char* path : {"Name", "Height", "Bodyweight", "Exposition", "Blood", "Like",
                                 "Hate", "Hobby", "LoveLv", "LoveExp"})
            SetText(o, path, kLocked);
        SetBar(o, "LoveBar", 0);
        SetInteractable(o, "Reader", false);
        // The lists are rebuilt from empty rows too, so a rebuild for a character not met goes
        // through the same path as a full one. The love value does not matter without rows.
        createVoice({}, 0);
        createStill({});
        return;
    }
    // Declared outside the try block because the lists below need it even after a failure. If
    // reading the character's data throws, the texts set so far stay, the rows remain empty, and
    // the button and tab are still wired up.
    std::vector<::Data::Love> rows;
    try {
        const ::Data::Hero data = hero->Data();
        SetText(o, "Name", data.Name.str());
        SetText(o, "Height", platform::Format("{0}cm", data.Height));
        SetText(o, "Bodyweight", platform::Format("{0}kg", data.Bodyweight));
        SetText(o, "Exposition", data.Exposition.str());
        SetText(o, "Blood", data.Blood.str());
        SetText(o, "Like", data.Like.str());
        SetText(o, "Hate", data.Hate.str());
        SetText(o, "Hobby", data.Hobby.str());
        SetText(o, "LoveLv", platform::Format("{0}", hero->Lv));
        SetText(o, "LoveExp", hero->Exp());
        SetBar(o, "LoveBar", hero->ExpBar());
        rows = hero->Story();
    } catch (...) {
        platform::ReportException("profile page", std::current_exception());
    }
    const std::string code = charaName;
    // The handler captures a copy of the code and not this component, so it does not depend on the
    // component's lifetime or on a later change of charaName.
    OnClick(o, "Reader", [code] { Follow(Links().OpenHeroAlbum, "OpenHeroAlbum", code); });
    // Choosing the voice tab rewinds the voice list. The listener keeps a Ref and resolves it when
    // the tab changes, not when the page is built.
    Ref<SceneObject> voice = Find(o, "Voice");
    WidgetEx::AddChangeListener(
        Find(o, "Tab/Grid/Voice"), [voice] { ResetScroll(voice.Get()); }, false);
    createVoice(rows, hero->Love);
    createStill(rows);
}

// Lists the rows that have a profile voice and tells each cell whether the love value reaches the
// row's threshold. With a love of 120, a row with Exp 100 gets true and one with Exp 150 gets
// false; equality counts as reached.
void ProfileInit::createVoice(const std::vector<::Data::Love>& rows, std::int64_t love) {
    std::vector<::Data::Love> voiced;
    for (const auto& r : rows)
        if (r.Profile) voiced.push_back(r);
    // The voice list's scroll view returns to the top two frames after it came back.
    RebuildList(
        Find(Object(), "Voice/Grid"), "Components/voice", static_cast<int>(voiced.size()),
        [&voiced, love](SceneObject& cell, int i) {
            // The index counts the filtered rows, not the story rows passed in. The filtered list
            // is a local captured by reference, so the cells have to be filled before createVoice
            // returns.
            const auto& row = voiced[static_cast<std::size_t>(i)];
            if (auto* c = cell.GetComponent<LoveCell>()) c->SetVoiceLove(row, love >= row.Exp);
        },
        ListReveal{.resetScrollAfter = 2});
}

// Lists the rows that name a still. Here the flag handed to the cell depends on the chapter's
// reader count and not on love: a chapter without a record, or with a count of 0, gives false.
void ProfileInit::createStill(const std::vector<::Data::Love>& rows) {
    std::vector<::Data::Love> stills;
    for (const auto& r : rows)
        if (!r.Still.empty()) stills.push_back(r);
    RebuildList(
        Find(Object(), "Still/Grid"), "Components/still", static_cast<int>(stills.size()),
        [&stills](SceneObject& cell, int i) {
            const auto& row = stills[static_cast<std::size_t>(i)];
            const auto reader = ReaderOf(row.ChapterId);
            if (auto* c = cell.GetComponent<LoveCell>())
                c->SetStillLove(row, reader && reader->Count > 0);
        },
        ListReveal{.resetScrollAfter = -1, .showGrid = false});
}

}  // namespace Cells

// ---- profile screen ------------------------------------------------------------------

void ProfileUI::OnInit() {
    BaseUI::PlayBgm("bg_daily");
    topView = Find(Object(), "TopPage");
    charaView = Find(Object(), "CharaPage");
    // The screen starts on the list page. Exactly one view should be active at rest, because Back
    // takes an active list view to mean that the player wants to leave.
    if (SceneObject* t = topView.Get()) t->SetActive(true);
    if (SceneObject* c = charaView.Get()) c->SetActive(false);
    OnClick(Object(), "BackButton/Close", [this] { Back(); });
    if (SceneObject* t = topView.Get())
        if (SceneObject* grid = Find(*t, "Grid"))

            for (auto* b : grid->GetComponentsInChildren<W::Button>(true)) {
                // The object's name is the only link between a button and its character, so
                // renaming a button in the layout changes the code that is looked up. The name is
                // copied into the handler.
                const std::string code = b->Object().Name();
                WidgetEx::AddClickListener(&b->Object(), [this, code] { createProfileInfo(code); });
            }
}

void ProfileUI::hide() {
    for (SceneObject* v : {topView.Get(), charaView.Get()})
        if (v) EngineEx::Hide<W::TweenAlpha>(v);
}

// Replaces the character page. Both views are hidden first and the old page is removed, so the
// view holds one page at a time. The new page gets its code before the final Show, so it is
// already filled when it fades in.
void ProfileUI::createProfileInfo(const std::string& code) {
    hide();
    SceneObject* view = charaView.Get();
    if (!view) return;
    EngineEx::RemoveAllChild(view->GetTransform());
    if (SceneObject* page = InstantiateLayout("Components/CharaProfile", view))
        if (auto* init = page->GetComponent<Cells::ProfileInit>()) init->SetCode(code);
    EngineEx::Show<W::TweenAlpha>(view);
}

// From the list page this goes to the home scene; from a character page it returns to the list.
// Show has to follow hide, since hide covers the list view as well.
void ProfileUI::Back() {
    if (SceneObject* t = topView.Get(); t && t->ActiveSelf()) {
        BaseUI::GoToScene(SceneName::Home);
        return;
    }
    hide();
    if (SceneObject* t = topView.Get()) EngineEx::Show<W::TweenAlpha>(t);
}

// The strings are the registration keys, separate from the C++ class names. Renaming a class does
// not change its key, and changing a key, including the spelling "ComonBtnTween", would break
// layouts that use it.
void RegisterProfileScreen() {
    platform::engine::ComponentRegistry::Register<ProfileUI>("ProfileUI");
    platform::engine::ComponentRegistry::Register<Cells::ProfileInit>("Component.ProfileInit");
    platform::engine::ComponentRegistry::Register<Cells::CharacterBadge>(
        "Component.CharacterBadge");
    platform::engine::ComponentRegistry::Register<Cells::ComonBtnTween>("Component.ComonBtnTween");
}

}  // namespace Tarvel::UI
