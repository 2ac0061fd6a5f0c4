#pragma once
// The farm screen with its panels and a recording stand-in for what lies
// around it (the map, the header and footer, the scene changes), and a fake
// game server answering the friend and visit requests.
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "FarmRecordFixture.h"
#include "core/SwitchScene.h"
#include "core/net/ObservableHttp.h"
#include "platform/rx/Dispatcher.h"
#include "ui/farm/TutorialPanel.h"
#include "ui/farm/views/BalloonPanel.h"
#include "ui/farm/views/BuildMenuPanel.h"
#include "ui/farm/views/EventPanel.h"
#include "ui/farm/views/FriendsPanel.h"
#include "ui/farm/views/WagonPanel.h"

namespace Tarvel::UI::testing {

// The farm screen without a map: its panels for the build menu, visits,
// wagon, event and tutorial built as the screen builds them; the world
// around it records what the panels ask of it.
class PanelScreen : public MapUI {
  public:
    bool mapAction = false, lifted = false, shopUse = true;
    std::vector<std::string> log;
    std::map<Farm::FarmTarget, platform::engine::SceneObject*> targets;

    bool IsMapAction() const override { return mapAction; }
    bool isShopUse(platform::engine::Vector3, std::int32_t) override { return shopUse; }
    bool IsObjectLifted() const override { return lifted; }
    void ShowFooter(bool shown) override { log.push_back(shown ? "footer on" : "footer off"); }
    void ShowTicketArea(bool shown) override { log.push_back(shown ? "ticket on" : "ticket off"); }
    platform::engine::SceneObject* FindTarget(Farm::FarmTarget t) override {
        auto it = targets.find(t);
        return it == targets.end() ? nullptr : it->second;
    }
    void ReloadMap() override { log.push_back("reload"); }
    void ChangeScene(SceneName scene, bool, std::optional<SceneName>) override {
        log.push_back("scene " + ToString(scene));
    }
    void ReturnToTitle() override { log.push_back("scene Top"); }

  protected:
    void OnInit() override {
        for (const auto& name : DialogRegistry::Names()) registerDialog(name);
        auto* hint = InstantiateLayout("Animation/TapPleaseAnimation", &Object());
        if (hint) {
            hint->SetName("TapPleaseAnimation");
            hint->SetActive(false);
        }
        Tutorial().SetTapPleaseHint(hint);
        auto own = Own();
        if (own) Tutorial().milestoneLevel = own->Lv().Lv;
        BuildMenu().Init();
        Friends().Init();
        Event().Init();
        Wagon().Init();
        if (!own || !own->ObserveProperty()) return;
        const bool tutorial = own->TutorialCode() != ::Data::TutorialCode::Complete;
        keep(own->ObserveProperty()->AsObservable().Subscribe(
            [this, tutorial](::Data::User::Target t) {
                using T = ::Data::User::Target;
                if (t == T::Lv) Tutorial().OnLevelUp();
                if (!tutorial) return;
                if (t == T::Mapping) Tutorial().OnMappingChanged();
                if (t == T::Item) Tutorial().OnItemChanged();
                if (t == T::TutorialCode) Tutorial().showTutorialDialog(1.4);
            }));
    }
};

class FarmPanelsTest : public FarmRecordTest {
  protected:
    void SetUp() override {
        FarmRecordTest::SetUp();
        previous_ = ObservableHttp::SetTransport([this](HttpCall call, ObservableHttp::DoneFn done,
                                                        ObservableHttp::ProgressFn) {
            HttpOutcome outcome = Respond(call);
            calls.push_back(call.url);
            platform::rx::MainThreadDispatcher::Instance().Post([done, outcome] { done(outcome); });
        });
    }
    void TearDown() override {
        ObservableHttp::SetTransport(previous_);
        FarmRecordTest::TearDown();
    }

    // Replies by the end of the address; unknown addresses fail with 500.
    HttpOutcome Respond(const HttpCall& call) {
        // Snapshot uploads before a trade always succeed.
        if (call.url.find("users/update/") != std::string::npos) return Ok({});
        for (const auto& [suffix, reply] : replies)
            if (call.url.size() >= suffix.size() &&
                call.url.compare(call.url.size() - suffix.size(), suffix.size(), suffix) == 0)
                return reply;
        HttpOutcome fail;
        fail.state = HttpOutcome::State::Finished;
        fail.status = 500;
        return fail;
    }
    static HttpOutcome Ok(platform::codec::Bytes body) {
        HttpOutcome o;
        o.state = HttpOutcome::State::Finished;
        o.status = 200;
        o.body = std::move(body);
        return o;
    }
    // A player record as the server sends it.
    static std::shared_ptr<::Data::User> Player(std::int64_t id, const std::string& name,
                                                std::int64_t lv = 5) {
        auto u = std::make_shared<::Data::User>();
        u->SetId(id);
        u->SetName(String(name));
        u->SetLv(Level(lv));
        u->SetWagon(std::make_shared<::Data::User::WagonList>());
        return u;
    }
    void ServePlayer(const std::shared_ptr<::Data::User>& u) {
        replies["users/search/" + std::to_string(u->Id())] = Ok(u->SizedByteArray());
    }
    void Follow(const std::shared_ptr<::Data::User>& u) {
        ::Data::Friend f;
        f.Id = String("f" + std::to_string(u->Id()));
        f.FriendUserId = u->Id();
        f.Serialize = String(u->Serialize());
        own->Follows()->Add(f);
    }

    PanelScreen* MakeFarm() {
        auto* o = platform::engine::Engine::CreateObject("MapUI");
        auto* s = o->AddComponent<PanelScreen>();
        Frames(2);
        return s;
    }
    // Game time runs at the frame rate: enough frames for `seconds`.
    static void Seconds(double seconds) {
        Frames(static_cast<int>(seconds * platform::engine::Engine::TargetFrameRate()) + 2);
    }
    // Requests are sent from the worker pool: frames with short waits until
    // the replies are in.
    static void Pump() {
        for (int i = 0; i < 60; ++i) {
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Lets a curtain close, the reply arrive and the curtain open again.
    void Visit() {
        Seconds(0.8);
        Pump();
        Seconds(3.0);
    }

    std::map<std::string, HttpOutcome> replies;
    std::vector<std::string> calls;

  private:
    ObservableHttp::Transport previous_;
};

// True when the screen's dialog of that name exists and is shown.
inline bool DialogOpen(BaseUI* screen, const std::string& name) {
    auto* d = screen->GetDialog(name);
    return d && d->IsActive();
}

}  // namespace Tarvel::UI::testing
