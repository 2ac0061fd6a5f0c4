// The event banner with its countdown and the event panel.
#include <algorithm>

#include "core/DataManager.h"
#include "data/DataExRows.h"
#include "foundation/CoreEx.h"
#include "foundation/EngineEx.h"
#include "foundation/WidgetEx.h"
#include "platform/base/Format.h"
#include "platform/rx/Time.h"
#include "platform/widgets/Sprite.h"
#include "platform/widgets/Tween.h"
#include "ui/farm/views/FarmViews.h"
#include "ui/framework/Children.h"
#include "ui/framework/MessageDialogs.h"
#include "ui/story/rewards/AlbumUI.h"
#include "ui/story/rewards/GachaUI.h"

namespace Tarvel::UI::Farm {

using platform::engine::Ref;

namespace {

void EnableTweens(SceneObject& o, bool on) {
    for (auto* t : o.GetComponents<platform::widgets::Tween>()) t->SetEnabled(on);
}

}  // namespace

// Clamps the time before formatting it: an end 30 seconds in the past gives -30 s, which max turns
// into zero, so the label does not show a negative time.
std::string FarmViews::CountdownText(std::int64_t endUnixTime) {
    // Past the end the banner waits at zero until the window closes.
    const TimeSpan left = std::max(CoreEx::Timer(endUnixTime), TimeSpan::Zero());
    return platform::Format("あと{0}", CoreEx::Format(left, 2));
}

void FarmViews::initEvent() {
    SceneObject* view = Part("Event", "Farm/Event");
    events() = view;
    SceneObject* banner = Part("EventBanner", "Farm/EventBanner");
    auto own = Own();
    if (view) {
        view->SetActive(false);
        WidgetEx::AddClickListener(view->Find("Header/Back"), [this] { hideEvent(); });
    }
    // Subscribed even when no event is current at set-up, so a later change of the event topic is
    // still handled. The owner is read again inside the handler, not captured.
    OnTopic(::Data::User::Target::Event, [this] {
        auto own = Own();
        if (!own) return;
        BaseUI& screen = Host().Screen();
        if (auto present = own->ExecuteEventBonus())
            if (BaseDialog* d = screen.GetDialog("EventPresentDialog"))
                d->Open(ShowKind::Scale, *present);
        for (std::int64_t id : own->ExecuteEventStory())
            if (BaseDialog* d = screen.GetDialog("StoryReleaseDialog"))
                d->Open(ShowKind::Scale, id);
    });
    const auto current = own ? own->Event() : std::nullopt;
    if (banner) banner->SetActive(current.has_value());
    if (current && banner) {
        // Tweens are stopped first and restarted only for an active row. An event whose row is
        // inactive or missing leaves the banner visible but still, with no countdown timer.
        EnableTweens(*banner, false);
        const auto row = current->Data();
        if (row && row->IsActive()) {
            EnableTweens(*banner, true);
            // The handle is kept besides being bound to the component, because EventTick has to
            // stop the timer itself once the event is gone.
            eventTimer_ = platform::engine::AddTo(
                platform::rx::Interval(1.0).Subscribe([this](auto) { EventTick(); }), *this);
        }
        if (view) {
            // The album opens on its event page, the gacha screen on its limited tab.
            auto album = [this] {
                // The page choice travels through a static member, not through ChangeScene, so it
                // has to be set before the scene changes.
                AlbumUI::SelectPage = AlbumUI::Page::Event;
                Host().ChangeScene(SceneName::Album, false, std::nullopt);
            };
            WidgetEx::AddClickListener(view->Find("open/Reward_story/btn_eventStory"), album);
            WidgetEx::AddClickListener(view->Find("end/btn/btn_eventStory"), album);
            WidgetEx::AddClickListener(view->Find("open/btn_wishBoard"), [this] {
                // hideEvent emits when the scale-out starts, so the camera moves while the panel
                // is closing. Take(1) limits this to one pan, and without a quest board the camera
                // stays put.
                platform::engine::AddTo(hideEvent().Take(1).Subscribe([this](auto*) {
                    if (SceneObject* board = Host().FindTarget(FarmTarget::QuestBoard)) {
                        const Vector3 p = board->GetTransform().Position();
                        Pan(p.x, p.y, nullptr);
                    }
                }),
                                        *this);
            });
            WidgetEx::AddClickListener(view->Find("Header/btn_eventHelp"), [this] {
                if (BaseDialog* d = Host().Screen().GetDialog("EventTutorialDialog")) {
                    // showEvent gives this same dialog a close action that leaves for the story
                    // scene. It is cleared here so that closing the help keeps the player on the
                    // farm.
                    d->OnClose = nullptr;
                    d->Open(ShowKind::Scale);
                }
            });
            WidgetEx::AddClickListener(view->Find("open/Eventpoint/btn_bonuscheck"), [this] {
                GachaUI::gachaType = GachaAnimationRoot::GachaType::EVENT;
                Host().ChangeScene(SceneName::Gacha, false, std::nullopt);
            });
            auto rewards = [this] {
                if (BaseDialog* d = Host().Screen().GetDialog("EventRewardDialog"))
                    d->Open(ShowKind::Scale);
            };
            WidgetEx::AddClickListener(view->Find("open/Reward/btn_reward"), rewards);
            WidgetEx::AddClickListener(view->Find("end/btn/btn_reward"), rewards);
            if (SceneObject* frame = view->Find("open/Reward/Frame"))
                EngineEx::RemoveAllChild(frame->GetTransform());
        }
    }
    if (banner) WidgetEx::AddClickListener(banner, [this] { showEvent(); });
}

void FarmViews::EventTick() {
    auto own = Own();
    const auto current = own ? own->Event() : std::nullopt;
    if (current) {
        const auto row = current->Data();
        if (row)
            if (SceneObject* label = Root().Find("EventBanner/Label"))
                SetLabel(*label->Parent(), "Label", CountdownText(row->EndTime));
        // Passing EndTime does not stop the countdown: as long as Event() returns a value, the
        // timer keeps running and the label stays at zero.
        return;
    }
    // The handle doubles as a once-only mark: it is null after the first pass, so a further call
    // cannot open the dialog again.
    if (!eventTimer_) return;
    eventTimer_->Dispose();
    eventTimer_ = nullptr;
    if (BaseDialog* d = Host().Screen().GetDialog("ErrorDialog")) {
        d->OnClose = [this] { Host().ReturnToTitle(); };
        d->Open(ShowKind::Scale,
                ErrorDialog::Parameter{"イベントが終了しました", "トップ画面に戻ります"});
    }
}

// Hides the navigation and footer, which hideEvent deals with again on closing. The panel is
// filled before the scale-in starts, so it grows with current figures.
void FarmViews::showEvent() {
    Host().CloseBalloon();
    auto own = Own();
    // When ExecuteEvent returns true the tutorial dialog opens as well, and closing it leaves for
    // the story scene with the map as the way back.
    if (own && own->ExecuteEvent())
        if (BaseDialog* d = Host().Screen().GetDialog("EventTutorialDialog")) {
            d->OnClose = [this] { Host().ChangeScene(SceneName::Story, false, SceneName::Map); };
            d->Open(ShowKind::Scale);
        }
    if (SceneObject* nav = navRef().Get()) nav->SetActive(false);
    Host().ShowFooter(false);
    if (own && own->Event()) FillEventPanel();
    if (SceneObject* view = events().Get())
        EngineEx::Show<platform::widgets::TweenScale>(view, {0, 0, 0});
}

void FarmViews::FillEventPanel() {
    SceneObject* view = events().Get();
    auto own = Own();
    const auto current = own ? own->Event() : std::nullopt;
    if (!view || !current) return;
    const auto row = current->Data();
    // A missing row counts as not active, so the panel then shows its end half.
    const bool active = row && row->IsActive();
    if (SceneObject* o = view->Find("open")) o->SetActive(active);
    if (SceneObject* o = view->Find("end")) o->SetActive(!active);
    if (row)
        if (SceneObject* banner = Root().Find("EventBanner"))
            SetLabel(*banner, "Label", CountdownText(row->EndTime));
    const std::string points = platform::Format("{0}", current->Point);
    SetLabel(*view, "open/Eventpoint/EventPointCount", points);
    SetLabel(*view, "end/Eventpoint/EventPointCount", points);
    // EventBonus is a factor, so 1 is taken off before scaling: 1.5 becomes 0.5 and then 50.
    SetLabel(*view, "open/Eventpoint/EventBonusCount",
             platform::Format("{0}%UP", (own->EventBonus(current->Code) - 1.0f) * 100.0f));
    const auto story = current->Story();
    const auto total = static_cast<std::int64_t>(story.size());
    if (auto next = current->NextStory()) {
        // Counts the chapters whose threshold the points already meet; the one after them is in
        // progress. With thresholds 100, 300 and 600 and 350 points, two are reached, so the label
        // reads chapter 3 of 3, and a next threshold of 600 leaves 250 points to go.
        const auto reached = std::count_if(story.begin(), story.end(), [&](const ::Data::Love& l) {
            return l.Exp <= current->Point;
        });
        SetLabel(*view, "open/Reward_story/NextStoryCount",
                 platform::Format("{0}", next->Exp - current->Point));
        SetLabel(
            *view, "open/Reward_story/NextStory",
            platform::Format("第{0}章/全{1}章", static_cast<std::int64_t>(reached) + 1, total));
    } else {
        SetLabel(*view, "open/Reward_story/NextStoryCount", "-");
        SetLabel(*view, "open/Reward_story/NextStory",
                 platform::Format("第{0}章/全{1}章", total, total));
    }
    const auto reward = current->NextReward();
    if (!reward) {
        SetLabel(*view, "open/Reward/NextRewardCount", "-");
        return;
    }
    SetLabel(*view, "open/Reward/NextRewardCount",
             platform::Format("{0}", reward->Point - current->Point));
    if (!reward->Present || reward->Present->empty()) return;
    const ::Data::Gift gift = reward->Present->front();
    const auto item = DataManager::GetItem(gift.Code);
    if (!item) return;
    SceneObject* frame = view->Find("open/Reward/Frame");
    if (!frame) return;
    SetLabel(*view, "open/Reward/ItemName", reward->Title);
    // The old cell goes before the new one is built; otherwise reopening the panel would stack
    // cells in the frame.
    EngineEx::RemoveAllChild(frame->GetTransform(), true);
    SceneObject* cell = BaseUI::InstantiateLayout(DataEx::CellName(item->Category).str(), frame);
    if (!cell) return;
    if (SceneObject* s = cell->Find("Item/UISprite"))
        if (auto* sprite = s->GetComponent<platform::widgets::Sprite>()) {
            NamePicture(*sprite, gift.Code.str());
            sprite->MakePixelPerfect();
        }
    SetLabel(*cell, "Label", platform::Format("x{0}", gift.Count));
    if (SceneObject* o = cell->Find("date")) o->SetActive(false);
    if (SceneObject* o = cell->Find("DayFrame")) o->SetActive(false);
}

// The work happens at the call, not at subscription: navigation, footer and scale-out are handled
// before the stream is returned, so the back button can ignore the result.
platform::rx::Observable<platform::widgets::Tween*> FarmViews::hideEvent() {
    if (SceneObject* nav = navRef().Get()) nav->SetActive(true);
    auto own = Own();
    Host().ShowFooter(own && own->TutorialCode() == ::Data::TutorialCode::Complete);
    SceneObject* view = events().Get();
    // Completes without emitting, so an action chained on the hide, such as the pan to the quest
    // board, does not run.
    if (!view) return platform::rx::Empty<platform::widgets::Tween*>();
    auto hide = EngineEx::Hide<platform::widgets::TweenScale>(view);
    return hide.AsObservable().Select(
        [](platform::widgets::TweenScale* t) { return static_cast<platform::widgets::Tween*>(t); });
}

}  // namespace Tarvel::UI::Farm
