// The farm tutorial's steps and watchers and the level milestones.
#include "ui/farm/TutorialPanel.h"

#include <algorithm>

#include "core/DataManager.h"
#include "core/MasterData.h"
#include "foundation/Exceptions.h"
#include "map/objects/Incubator.h"
#include "platform/engine/Engine.h"
#include "ui/framework/Find.h"
#include "ui/framework/MessageDialogs.h"

namespace Tarvel::UI::Farm {

using ::Data::TutorialCode;
using platform::engine::Ref;

namespace {

// Tutorial codes are handled as plain integers here: the watchers advance by adding 1 and the step
// table is searched by number, so the enumerators' numeric values and their order matter.
constexpr int Code(TutorialCode c) {
    return static_cast<int>(c);
}

// How a step continues once its page has closed.
enum class Then { Nothing, Centre, Corner, BarnFinger, Balloon13, Story, LowerRight };

// One row of the step table: the page to open, where the camera goes once it closes, and what
// follows. RunTutorialStep prefers the point to the target and pans by its x and y. A row with
// neither needs a Then value that returns before the pan, as Story, Nothing and LowerRight do.
struct Step {
    int code;
    int page;  // 0: no page
    std::optional<FarmTarget> target;
    std::optional<Vector3> point;
    Then then;
};

// Step 2 (page 24, then page 1 and its own pan) is special-cased below.
const std::vector<Step>& Steps() {
    using T = FarmTarget;
    // Codes 24 and 26 have no row, so RunTutorialStep returns for them without opening a page. As
    // an example, the row for code 7 opens page 4, pans to the Barn target when the page closes
    // and then shows the centred hint.
    static const std::vector<Step> steps = {
        {3, 2, {}, Vector3{-8, 1.5f, 0}, Then::Centre},
        {4, 25, T::Barn, {}, Then::Centre},
        {5, 3, T::Barn, {}, Then::BarnFinger},
        {6, 26, T::Barn, {}, Then::Centre},
        {7, 4, T::Barn, {}, Then::Centre},
        {8, 5, T::Barn, {}, Then::Centre},
        {9, 6, T::Barn, {}, Then::Corner},
        {10, 7, T::Incubator, {}, Then::Centre},
        {11, 8, T::Incubator, {}, Then::Centre},
        {12, 9, T::Incubator, {}, Then::Centre},
        {13, 27, T::Incubator, {}, Then::Balloon13},
        {14, 10, T::Incubator, {}, Then::Centre},
        {15, 11, {}, Vector3{4, 1, 0}, Then::Corner},
        {16, 12, {}, {}, Then::Story},
        {17, 15, T::QuestBoard, {}, Then::Centre},
        {18, 28, {}, {}, Then::Nothing},
        {19, 45, {}, {}, Then::Nothing},
        {20, 46, {}, Vector3{-12, 1, 0}, Then::Corner},
        {21, 23, {}, {}, Then::Nothing},
        {22, 13, {}, Vector3{-12, 1, 0}, Then::Corner},
        {23, 0, T::CowHouse, {}, Then::BarnFinger},
        {25, 14, {}, Vector3{-12, 1, 0}, Then::Corner},
        {27, 38, {}, {}, Then::LowerRight},
    };
    return steps;
}

// Adds up the slots of all placed objects with this code, not of one object: two fields with three
// slots each give 6. A null mapping gives 0, and objects without Craftings add nothing.
std::size_t SlotsOf(const ::Data::User& own, std::string_view code, int which) {
    // which: 0 every slot, 1 running slots, 2 finished slots
    std::size_t n = 0;
    if (!own.Mapping()) return 0;
    for (const auto& e : *own.Mapping()) {
        if (e.Code.view() != code || !e.Craftings) continue;
        for (const auto& slot : *e.Craftings) {
            const double left = slot.Countdown();
            // The countdown alone separates the two groups: time left means running, exactly 0
            // means finished.
            if (which == 0 || (which == 1 && left > 0) || (which == 2 && left == 0)) ++n;
        }
    }
    return n;
}

// Counts the objects themselves whatever their state, so one that is still under construction is
// included.
std::size_t EntriesOf(const ::Data::User& own, std::string_view code) {
    if (!own.Mapping()) return 0;
    return static_cast<std::size_t>(
        std::count_if(own.Mapping()->begin(), own.Mapping()->end(),
                      [code](const auto& e) { return e.Code.view() == code; }));
}

}  // namespace

// ---- watchers --------------------------------------------------------------------------------

std::optional<TutorialCode> TutorialPanel::MapProgress(const ::Data::User& own) {
    const int code = Code(own.TutorialCode());
    // A met condition moves the code by exactly one, so a player who already satisfies several
    // steps passes them one call at a time.
    auto next = [code]() {
        return std::optional<TutorialCode>(static_cast<TutorialCode>(code + 1));
    };
    // Codes without a case are not moved by placed objects; 8 and 14 wait for an item in
    // ItemProgress instead.
    switch (code) {
        case 2:
            // This one waits for the count to fall to zero. A null mapping would give zero as
            // well, which is why OnMappingChanged rules that out before it calls.
            return SlotsOf(own, "field", 0) == 0 ? next() : std::nullopt;
        case 3:
            return SlotsOf(own, "field", 0) >= 6 ? next() : std::nullopt;
        case 6:
            // Slots that have already finished do not count here: three running and one finished
            // give 3, and the code stays at 6.
            return SlotsOf(own, "chicken_house", 1) >= 4 ? next() : std::nullopt;
        case 7:
            return SlotsOf(own, "chicken_house", 2) >= 1 ? next() : std::nullopt;
        case 9:
            return EntriesOf(own, "bakery_house") >= 1 ? next() : std::nullopt;
        case 10:
            // Cases 10, 11 and 15 dereference Mapping() directly, so the caller must have made
            // sure that it is set.
            for (const auto& e : *own.Mapping())
                if (e.Code.view() == "bakery_house" && e.Countdown() == 0) return next();
            return std::nullopt;
        case 11:
            for (const auto& e : *own.Mapping())
                if (e.Code.view() == "bakery_house" &&
                    static_cast<int>(e.ToState<MapObjects::Incubator::State>()) == 3)
                    return next();
            return std::nullopt;
        case 12:
            return SlotsOf(own, "bakery_house", 1) >= 1 ? next() : std::nullopt;
        case 13:
            return SlotsOf(own, "bakery_house", 2) >= 1 ? next() : std::nullopt;
        case 15: {
            int decos = 0;
            // Decorations of any code count together, and an entry whose item can't be found is
            // passed over.
            for (const auto& e : *own.Mapping())
                if (auto item = e.Item(); item && item->IsDeco()) ++decos;
            return decos >= 2 ? next() : std::nullopt;
        }
        case 20:
            // Eight fields are not enough; the ninth moves the code to 21.
            return EntriesOf(own, "field") > 8 ? next() : std::nullopt;
        case 25:
            return EntriesOf(own, "mixer_house") >= 1 ? next() : std::nullopt;
        default:
            return std::nullopt;
    }
}

// The item and the current code must match in the same call. An egg gained at code 7 has no effect
// then; it counts at the first item change after the code has become 8.
std::optional<TutorialCode> TutorialPanel::ItemProgress(const ::Data::User& own) {
    const int code = Code(own.TutorialCode());
    auto has = [&own](const char* item) { return own.GetItemCount(item) > 0; };
    if (code == 8 && has("egg")) return TutorialCode::Tutorial9;
    if (code == 14 && has("bread")) return TutorialCode::Tutorial15;
    return std::nullopt;
}

void TutorialPanel::OnMappingChanged() {
    auto own = BaseUI::Own();
    if (!own || !own->Mapping()) return;
    const int code = Code(own->TutorialCode());
    // 25 is the last code MapProgress has a case for, so this range has to grow along with its
    // switch.
    if (code < 2 || code > 25) return;
    std::optional<TutorialCode> next;
    try {
        next = MapProgress(*own);
    } catch (const Tarvel::NotStateException&) {
        // A producer state that names no state: test again at the next change.
        return;
    }
    if (!next) {
        // At step 20 each change that doesn't complete the step puts the hint back in the corner,
        // so it returns after every field placed up to the eighth.
        if (code == 20) showTapPlease({-480, -330, 0}, {0, 50, 0});
        return;
    }
    if (code == 15) FarmScreen::CheckHintTile();
    own->SetTutorialCode(*next);
}

void TutorialPanel::OnItemChanged() {
    auto own = BaseUI::Own();
    if (!own) return;
    if (auto next = ItemProgress(*own)) own->SetTutorialCode(*next);
}

// ---- steps --------------------------------------------------------------------------------

void TutorialPanel::showTutorialDialog(double delay) {
    // Pop-ups and hints go at once, not after the delay, so the previous step's hint doesn't stay
    // up during the wait.
    ui_.Close();
    TutorialHelperDisabled();
    const std::uint64_t request = ++tutorialRequest_;
    After(delay, [this, request] {
        // With two calls inside the delay, the first callback holds 1 while the counter is already
        // at 2, so it stops here and the second one opens the page.
        if (request != tutorialRequest_) return;
        if (auto own = BaseUI::Own()) RunTutorialStep(own->TutorialCode());
    });
}

void TutorialPanel::RunTutorialStep(TutorialCode tutorial) {
    const int code = Code(tutorial);
    if (code < 2 || code > 27) return;
    auto own = BaseUI::Own();
    if (code == 2) {
        // Each part starts from the close action of the one before: page 24, a wait of 0.4, page
        // 1, the pan to (-8, 1.5) and last the centred hint. Flattening the nesting would start
        // them together.
        OpenPage(24, [this] {
            After(0.4,
                  [this] { OpenPage(1, [this] { Pan(-8, 1.5f, [this] { CentreHint(); }); }); });
        });
        return;
    }
    const auto& steps = Steps();
    auto it =
        std::find_if(steps.begin(), steps.end(), [code](const Step& s) { return s.code == code; });
    if (it == steps.end()) return;
    const Step step = *it;
    if (code == 3 && own) own->Behavior(String("WheatCollect"), 0);
    if (code == 15) FarmScreen::CheckHintTile();
    // The object is looked for now; the pan goes where it stands at the close.
    Ref<SceneObject> target = step.target ? ui_.FindTarget(*step.target) : nullptr;
    // True when the step names no target or its target was found. If a named target is missing,
    // the page still opens, but the general pan below and the hint that follows it are left out.
    const bool hasTarget = !step.target || target.Get();
    // Runs when the pan has ended. Of the Then values only Centre, Corner and Balloon13 get this
    // far, since afterPage returns early for the others.
    auto hint = [this, step] {
        switch (step.then) {
            case Then::Centre:
                CentreHint();
                break;
            case Then::Corner:
                showTapPlease({-480, -330, 0}, {0, 50, 0});
                break;
            case Then::Balloon13:
                // The hint is switched on wherever it stands and is moved to the balloon only
                // while the balloon is shown.
                if (SceneObject* h = tapPlease_.Get()) {
                    h->SetActive(true);
                    if (ui_.IsBalloonShown()) showTapPlease({55, -260, 0}, {0, -90, 0});
                }
                break;
            default:
                break;
        }
    };
    // Everything is captured by value because this runs when the page closes, long after
    // RunTutorialStep has returned and its locals are gone.
    auto afterPage = [this, step, target, hasTarget, hint] {
        switch (step.then) {
            case Then::Nothing:
                return;
            case Then::Story:
                ui_.ChangeScene(SceneName::Story, false, SceneName::Map);
                return;
            case Then::LowerRight:
                showTapPlease({530, -280, 0}, {0, 50, 0});
                return;
            // ShowBarnFinger does its own pan, so this case must not fall through to the one
            // below.
            case Then::BarnFinger:
                ShowBarnFinger(target.Get());
                return;
            default:
                break;
        }
        if (step.point)
            Pan(step.point->x, step.point->y, hint);
        else if (hasTarget)
            PanTo(target.Get(), hint);
    };
    // Code 23 is the row without a page; what normally waits for the page to close happens right
    // away.
    if (step.page == 0) {
        afterPage();
        return;
    }
    // Page 23 carries no close action.
    OpenPage(step.page, code == 21 ? std::function<void()>() : std::function<void()>(afterPage));
}

// ---- level milestones
// ------------------------------------------------------------------------------

void TutorialPanel::OnLevelUp() {
    BaseDialog* d = ui_.GetDialog("LevelUpDialog");
    // Without the dialog there is no close action to wait for, so the milestones run directly
    // instead of being lost.
    if (!d) {
        LevelMilestones();
        return;
    }
    d->Open(ShowKind::Scale);
    d->OnClose = [this] { LevelMilestones(); };
}

void TutorialPanel::LevelMilestones() {
    auto own = BaseUI::Own();
    if (!own) return;
    const std::int64_t now = own->Lv().Lv;
    // A jump over level 7 still raises the tutorial to step 27 (skipping it
    // left the tutorial stuck); every other skipped level's page stays unseen.
    if (milestoneLevel < 7 && now > 7) Milestone(7, [] {});
    // Taking the maximum keeps the mark from moving back if a lower level is ever read.
    milestoneLevel = std::max(milestoneLevel, now);
    Milestone(now, [] {});
}

// Carries out one level's milestone and calls next once on whichever path is taken: from the close
// action where a page or dialog opens, immediately where there is nothing to show. A new case has
// to keep to this.
void TutorialPanel::Milestone(std::int64_t level, std::function<void()> next) {
    auto own = BaseUI::Own();
    auto pageThenPan = [this, next](int page, FarmTarget target) {
        OpenPage(page, [this, target, next] {
            // The target is looked up when the page closes, not when it opens. The hint waits for
            // the end of the pan, while next runs as soon as the pan has been started.
            PanTo(ui_.FindTarget(target), [this] { CentreHint(); });
            next();
        });
    };
    switch (level) {
        case 7:
            // Only ever forward: a player past step 27 keeps the code.
            if (own && Code(own->TutorialCode()) < 27)
                own->SetTutorialCode(TutorialCode::Tutorial27);
            next();
            return;
        case 9:
            pageThenPan(48, FarmTarget::Pond);
            return;
        case 10:
            if (SceneObject* nav = ui_.Nav())
                if (SceneObject* tab = Find(*nav, "Tab/btn_friend")) tab->SetActive(true);
            OpenPage(16, [this, next] {
                showTapPlease({-210, -300, 0}, {0, 50, 0});
                next();
            });
            return;
        case 14: {
            bool active = false;
            // A failure to load the events counts as no active event: the message is skipped and
            // next still runs.
            try {
                if (auto rows = MasterData::LoadEvents())
                    for (const auto& e : *rows) active = active || e.IsActive();
            } catch (const std::exception&) {
                active = false;
            }
            if (!active) {
                next();
                return;
            }
            BaseDialog* d = ui_.GetDialog("ErrorDialog");
            if (!d) {
                next();
                return;
            }
            // Set before Open, so the action is in place by the time the dialog can be closed.
            d->OnClose = [this, next] {
                ui_.ShowEvent();
                next();
            };
            d->Open(ShowKind::Scale,
                    ErrorDialog::Parameter{"お知らせ", "イベントに参加してみよう。"});
            return;
        }
        case 15:
            pageThenPan(18, FarmTarget::ShibaPatch);
            return;
        case 20:
            pageThenPan(33, FarmTarget::MissionBoard);
            return;
        case 25:
            pageThenPan(34, FarmTarget::Beach);
            return;
        case 30:
            pageThenPan(35, FarmTarget::Mountain);
            return;
        case 37:
            pageThenPan(36, FarmTarget::Fishing);
            return;
        default:
            next();
            return;
    }
}

// ---- hints ----------------------------------------------------------------------

void TutorialPanel::showTapPlease(Vector3 pos, Vector3 labelPos) {
    // The finger and the tap-please hint are not shown together. Dropping comes before the null
    // check, so the finger goes even when there is no tap-please hint to show.
    DropFinger();
    SceneObject* hint = tapPlease_.Get();
    if (!hint) return;
    hint->SetActive(true);
    if (SceneObject* label = Find(*hint, "Label")) label->GetTransform().SetLocalPosition(labelPos);
    hint->GetTransform().SetLocalPosition(pos);
}

void TutorialPanel::TutorialHelperDisabled() {
    DropFinger();
    if (SceneObject* hint = tapPlease_.Get()) {
        hint->SetActive(false);
        // Back to the origin, because step 13 may only activate the hint without placing it and
        // would otherwise show it at an old position.
        hint->GetTransform().SetLocalPosition({0, 0, 0});
    }
}

void TutorialPanel::MoveTapHint(Vector3 pos) {
    if (SceneObject* hint = tapPlease_.Get()) {
        hint->SetActive(true);
        hint->GetTransform().SetLocalPosition(pos);
    }
}

void TutorialPanel::HideTapHint() {
    // Unlike TutorialHelperDisabled, this keeps the hint's position and leaves the finger alone.
    if (SceneObject* hint = tapPlease_.Get()) hint->SetActive(false);
}

void TutorialPanel::DropFinger() {
    // ShowFinger only swaps the reference, so this is where the held object is destroyed. The
    // reference is cleared afterwards, which makes a second call harmless.
    if (auto* f = finger_.Get()) platform::engine::Engine::Destroy(f);
    finger_ = nullptr;
}

void TutorialPanel::ShowBarnFinger(SceneObject* barn) {
    // No finger is made here: the camera pans to the object and the centred tap-please hint
    // follows.
    PanTo(barn, [this] { CentreHint(); });
}

}  // namespace Tarvel::UI::Farm
