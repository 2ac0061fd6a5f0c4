// The event banner with its countdown and the event panel.
#include "ui/farm/views/EventPanel.h"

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
#include "ui/framework/FeatureLinks.h"
#include "ui/framework/Find.h"
#include "ui/framework/MessageDialogs.h"

namespace Tarvel::UI::Farm {

using platform::engine::Ref;

namespace {

// Drives an event banner with a live countdown, and a panel showing points, next story chapter and
// next reward. Init wires the buttons and, for an active event, starts a one-second timer whose
// EventTick rewrites the countdown. showEvent fills the panel from the user's current event before
// scaling it in; hideEvent reverses this and returns an observable, so a caller can act once the
// panel has closed. eventTimer_ also marks whether the end of the event has still to be announced,
// so it is cleared wherever the timer is disposed.
void EnableTweens(SceneObject& o, bool on) {
    for (auto* t : o.GetComponents<platform::widgets::Tween>()) t->SetEnabled(on);
}

}  // namespace

// Shared by EventTick and FillEventPanel, so the banner reads the same from both. An end time five
// seconds past gives zero, not a negative span.
std::string EventPanel::CountdownText(std::int64_t endUnixTime) {
    // Past the end the banner waits at zero until the window closes.
    const TimeSpan left = std::max(CoreEx::Timer(endUnixTime), TimeSpan::Zero());
    return platform::Format("あと{0}", CoreEx::Format(left, 2));
}

// The timer stops before the base class ends the panel, so no tick arrives during the teardown.
void EventPanel::End() {
    if (eventTimer_) eventTimer_->Dispose();
    eventTimer_ = nullptr;
    FarmPanel::End();
}

void EventPanel::Init() {
    SceneObject* view = Part("Event", "Farm/Event");
    eventView = view;
    SceneObject* banner = Part("EventBanner", "Farm/EventBanner");
    auto own = BaseUI::Own();
    if (view) {
        view->SetActive(false);
        OnClick(*view, "Header/Back", [this] { hideEvent(); });
    }
    OnTopic(::Data::User::Target::Event, [this] {
        // Reads the user anew on each notice instead of keeping the one from Init, which may have
        // been replaced.
        auto own = BaseUI::Own();
        if (!own) return;
        BaseUI& screen = ui_;
        if (auto present = own->ExecuteEventBonus())
            if (BaseDialog* d = screen.GetDialog("EventPresentDialog"))
                d->Open(ShowKind::Scale, *present);
        for (std::int64_t id : own->ExecuteEventStory())
            if (BaseDialog* d = screen.GetDialog("StoryReleaseDialog"))
                d->Open(ShowKind::Scale, id);
    });
    const auto current = own ? own->Event() : std::nullopt;
    // Without a current event the banner is hidden and no timer is started.
    if (banner) banner->SetActive(current.has_value());
    if (current && banner) {
        // The tweens are stopped first and restarted only for an active row, so the banner stays
        // still when the row is missing or not active.
        EnableTweens(*banner, false);
        const auto row = current->Data();
        if (row && row->IsActive()) {
            EnableTweens(*banner, true);
            eventTimer_ = platform::engine::AddTo(
                platform::rx::Interval(1.0).Subscribe([this](auto) { EventTick(); }), ui_);
        }
        if (view) {
            // The album opens on its event page, the gacha screen on its limited tab.
            auto album = [] { Follow(Links().OpenEventAlbum, "OpenEventAlbum"); };
            OnClick(*view, "open/Reward_story/btn_eventStory", album);
            OnClick(*view, "end/btn/btn_eventStory", album);
            OnClick(*view, "open/btn_wishBoard", [this] {
                // The pan waits for the hide tween, and Take(1) limits it to one move. If the
                // panel is gone, hideEvent returns an empty observable and no pan follows.
                platform::engine::AddTo(hideEvent().Take(1).Subscribe([this](auto*) {
                    if (SceneObject* board = ui_.FindTarget(FarmTarget::QuestBoard)) {
                        const Vector3 p = board->GetTransform().Position();
                        Pan(p.x, p.y, nullptr);
                    }
                }),
                                        ui_);
            });
            OnClick(*view, "Header/btn_eventHelp", [this] {
                if (BaseDialog* d = ui_.GetDialog("EventTutorialDialog")) {
                    // showEvent gives this same dialog an OnClose that changes to the story scene.
                    // Clearing it lets the help button open the dialog without leaving the map on
                    // close.
                    d->OnClose = nullptr;
                    d->Open(ShowKind::Scale);
                }
            });
            OnClick(*view, "open/Eventpoint/btn_bonuscheck",
                    [] { Follow(Links().OpenEventGacha, "OpenEventGacha"); });
            auto rewards = [this] {
                if (BaseDialog* d = ui_.GetDialog("EventRewardDialog")) d->Open(ShowKind::Scale);
            };
            OnClick(*view, "open/Reward/btn_reward", rewards);
            OnClick(*view, "end/btn/btn_reward", rewards);
            // Empties the reward frame at the start; FillEventPanel puts the real cell in later.
            if (SceneObject* frame = Find(*view, "open/Reward/Frame"))
                EngineEx::RemoveAllChild(frame->GetTransform());
        }
    }
    if (banner) OnClick(*banner, "", [this] { showEvent(); });
}

// As long as the user has an event, a tick only refreshes the label. Once the event is gone, the
// same tick path stops the timer and reports the end.
void EventPanel::EventTick() {
    auto own = BaseUI::Own();
    const auto current = own ? own->Event() : std::nullopt;
    if (current) {
        const auto row = current->Data();
        if (row)
            if (SceneObject* label = Find(Root(), "EventBanner/Label"))
                SetText(*label->Parent(), "Label", CountdownText(row->EndTime));
        return;
    }
    // Keeps the closing dialog to a single showing: the timer is null after the first pass.
    if (!eventTimer_) return;
    eventTimer_->Dispose();
    eventTimer_ = nullptr;
    if (BaseDialog* d = ui_.GetDialog("ErrorDialog")) {
        // Set before Open, so that closing the dialog leads back to the title.
        d->OnClose = [this] { ui_.ReturnToTitle(); };
        d->Open(ShowKind::Scale,
                ErrorDialog::Parameter{"イベントが終了しました", "トップ画面に戻ります"});
    }
}

void EventPanel::showEvent() {
    ui_.CloseBalloon();
    auto own = BaseUI::Own();
    // When ExecuteEvent returns true, the tutorial dialog opens and closing it moves on to the
    // story scene. The panel is still filled and shown beneath it.
    if (own && own->ExecuteEvent())
        if (BaseDialog* d = ui_.GetDialog("EventTutorialDialog")) {
            d->OnClose = [this] { ui_.ChangeScene(SceneName::Story, false, SceneName::Map); };
            d->Open(ShowKind::Scale);
        }
    ui_.ShowNav(false);
    ui_.ShowFooter(false);
    // Filling comes before the scale-in, so the panel does not appear with old values.
    if (own && own->Event()) FillEventPanel();
    if (SceneObject* view = eventView.Get())
        EngineEx::Show<platform::widgets::TweenScale>(view, {0, 0, 0});
}

void EventPanel::FillEventPanel() {
    SceneObject* view = eventView.Get();
    auto own = BaseUI::Own();
    const auto current = own ? own->Event() : std::nullopt;
    if (!view || !current) return;
    const auto row = current->Data();
    // A missing row counts as not active and shows the "end" page.
    const bool active = row && row->IsActive();
    if (SceneObject* o = Find(*view, "open")) o->SetActive(active);
    if (SceneObject* o = Find(*view, "end")) o->SetActive(!active);
    if (row)
        if (SceneObject* banner = Find(Root(), "EventBanner"))
            SetText(*banner, "Label", CountdownText(row->EndTime));
    const std::string points = platform::Format("{0}", current->Point);
    SetText(*view, "open/Eventpoint/EventPointCount", points);
    SetText(*view, "end/Eventpoint/EventPointCount", points);
    // The bonus is a multiplier: 1.25 gives (1.25 - 1) * 100 = 25, shown as 25%UP. own is not null
    // here, since current can only hold a value when there is a user.
    SetText(*view, "open/Eventpoint/EventBonusCount",
            platform::Format("{0}%UP", (own->EventBonus(current->Code) - 1.0f) * 100.0f));
    const auto story = current->Story();
    const auto total = static_cast<std::int64_t>(story.size());
    if (auto next = current->NextStory()) {
        // Counts the chapters already reached. With Exp values 100, 300 and 600 and 350 points,
        // two are reached, so the text names chapter 3 of 3; if NextStory is the 600 entry, 250
        // points remain.
        const auto reached = std::count_if(story.begin(), story.end(), [&](const ::Data::Love& l) {
            return l.Exp <= current->Point;
        });
        SetText(*view, "open/Reward_story/NextStoryCount",
                platform::Format("{0}", next->Exp - current->Point));
        SetText(*view, "open/Reward_story/NextStory",
                platform::Format("第{0}章/全{1}章", static_cast<std::int64_t>(reached) + 1, total));
    } else {
        // With no further chapter the count is a dash and the total stands for both numbers.
        SetText(*view, "open/Reward_story/NextStoryCount", "-");
        SetText(*view, "open/Reward_story/NextStory",
                platform::Format("第{0}章/全{1}章", total, total));
    }
    const auto reward = current->NextReward();
    // No reward left: the frame is not touched and the count becomes a dash.
    if (!reward) {
        SetText(*view, "open/Reward/NextRewardCount", "-");
        return;
    }
    SetText(*view, "open/Reward/NextRewardCount",
            platform::Format("{0}", reward->Point - current->Point));
    if (!reward->Present || reward->Present->empty()) return;
    // Only the first gift of the reward is pictured; the check above guarantees there is one.
    const ::Data::Gift gift = reward->Present->front();
    const auto item = DataManager::GetItem(gift.Code);
    if (!item) return;
    SceneObject* frame = Find(*view, "open/Reward/Frame");
    if (!frame) return;
    SetText(*view, "open/Reward/ItemName", reward->Title);
    // The panel is filled on each opening, so the previous reward cell has to go before a new one
    // is added.
    EngineEx::RemoveAllChild(frame->GetTransform(), true);
    SceneObject* cell = BaseUI::InstantiateLayout(DataEx::CellName(item->Category).str(), frame);
    if (!cell) return;
    // The reward cells carry their picture at Item/Icon.
    SetSprite(*cell, "Item/Icon", gift.Code.str());
    SetText(*cell, "Label", platform::Format("x{0}", gift.Count));
    Show(*cell, "date", false);
    Show(*cell, "DayFrame", false);
}

// The navigation and footer are restored before the view is checked, so they return even if the
// panel is gone. The footer needs a completed tutorial.
platform::rx::Observable<platform::widgets::Tween*> EventPanel::hideEvent() {
    ui_.ShowNav(true);
    auto own = BaseUI::Own();
    ui_.ShowFooter(own && own->TutorialCode() == ::Data::TutorialCode::Complete);
    SceneObject* view = eventView.Get();
    // Completes without a value, so subscribers waiting for the tween do nothing.
    if (!view) return platform::rx::Empty<platform::widgets::Tween*>();
    auto hide = EngineEx::Hide<platform::widgets::TweenScale>(view);
    // The cast to the base Tween keeps the concrete tween type out of the return type.
    return hide.AsObservable().Select(
        [](platform::widgets::TweenScale* t) { return static_cast<platform::widgets::Tween*>(t); });
}

}  // namespace Tarvel::UI::Farm
