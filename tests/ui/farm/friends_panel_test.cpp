// The friends panel: the likes' loading bar and the invitation reward.
#include <set>

#include "PanelScreenFixture.h"
#include "foundation/CoreEx.h"
#include "map/objects/Barn.h"
#include "platform/device/Services.h"
#include "platform/engine/Prefs.h"
#include "platform/widgets/Slider.h"
#include "platform/widgets/Toggle.h"
#include "platform/widgets/Tween.h"
#include "ui/framework/cells/FarmCells.h"

namespace Tarvel::UI::testing {
namespace {

using C = ::Data::ItemCategory;
using TC = ::Data::TutorialCode;

TEST_F(FarmPanelsTest, TheLikesLoadingBarFollowsTheDownload) {
    own->SetLv(Level(10));
    auto* farm = MakeFarm();
    ObservableHttp::DoneFn finish;
    ObservableHttp::SetTransport(
        [&](HttpCall call, ObservableHttp::DoneFn done, ObservableHttp::ProgressFn progress) {
            calls.push_back(call.url);
            if (progress) progress(1, 4);
            finish = done;
        });
    auto* nav = farm->BuildMenu().navView.Get();
    nav->Find("Tab/btn_friend")->SetActive(true);
    Frames(1);
    nav->Find("Tab/btn_friend")->GetComponent<platform::widgets::Toggle>()->Click();
    Pump();
    ASSERT_TRUE(finish);
    EXPECT_NE(calls.back().find("users/likes"), std::string::npos);
    auto* overlay = farm->Object().Find("LoadingOverlay");
    ASSERT_NE(overlay, nullptr);
    auto* bar = overlay->Find("Obj/ProgressBar")->GetComponent<platform::widgets::ProgressBar>();
    EXPECT_FLOAT_EQ(bar->Value(), 0.25f);
    HttpOutcome fail;
    fail.state = HttpOutcome::State::Finished;
    fail.status = 500;
    finish(fail);
    Pump();
}

TEST_F(FarmPanelsTest, InvitationGrantsOnlyWhatTheServerReplyGrants) {
    auto* farm = MakeFarm();
    auto& posting = platform::device::SocialPosting::Instance();
    posting.SetResult(platform::device::SocialService::Line,
                      platform::device::SocialPostResult::Success);
    ::Data::Gift gift;
    gift.Code = String("gem");
    gift.Count = 2;
    replies["users/incentive"] = Ok(MessagePackSerializer::Serialize(gift));
    const auto gems = own->Gem().NonPurchase();
    farm->Friends().Invite(true);
    Pump();
    EXPECT_EQ(own->Incentive(), 1);
    EXPECT_EQ(own->Gem().NonPurchase(), gems + 2);
    // The server refuses once its cap is reached: nothing is granted.
    HttpOutcome refused;
    refused.state = HttpOutcome::State::Finished;
    refused.status = 409;
    replies["users/incentive"] = refused;
    farm->Friends().Invite(true);
    Pump();
    EXPECT_EQ(own->Incentive(), 1);
    EXPECT_EQ(own->Gem().NonPurchase(), gems + 2);
    // A post that fails shows the login message.
    posting.SetResult(platform::device::SocialService::Twitter,
                      platform::device::SocialPostResult::NotAvailable);
    farm->Friends().Invite(false);
    Settle();
    EXPECT_TRUE(DialogOpen(farm, "ErrorDialog"));
}

}  // namespace
}  // namespace Tarvel::UI::testing
