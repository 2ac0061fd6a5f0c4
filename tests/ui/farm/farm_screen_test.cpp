// The farm screen controller: its set-up, the gate of the map's gestures,
// closing its pop-ups, the status and move bars, the toast, the level gate and
// the building dialogs, and the seam through which the map reaches it.
#include "FarmFixture.h"
#include "foundation/Exceptions.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Slider.h"
#include "ui/farm/FarmSeam.h"
#include "ui/framework/Find.h"

namespace Tarvel::UI::testing {
namespace {

using ::Data::MissionCategory;
using ::Data::TutorialCode;

TEST_F(FarmTest, SetUpPlaysTheGardenMusicAndHidesEveryPopUp) {
    TakeMissedPaths();
    MapUI* ui = MakeFarm();
    ASSERT_NE(ui, nullptr);
    // Every child the set-up binds is in the shipped layouts.
    EXPECT_EQ(TakeMissedPaths(), std::vector<std::string>{});
    // The header and footer of the screen are found.
    EXPECT_NE(ui->headerNav(), nullptr);
    EXPECT_NE(ui->footerNav(), nullptr);
    EXPECT_EQ(music, std::vector<std::string>{"bg_garden"});
    Settle();
    for (const char* view :
         {"Toast", "Status", "Moved", "Balloon", "Balloon_s", "SoloBoard", "MultiBoard"})
        EXPECT_FALSE(Active(ui->Object(), view)) << view;
    ASSERT_NE(ui->Tutorial().TapPleaseHint(), nullptr);
    EXPECT_FALSE(ui->Tutorial().TapPleaseHint()->ActiveSelf());
    EXPECT_EQ(log_.Count(platform::engine::LogLevel::Error), 0u);
    // The map reaches the screen through the installed seam.
    EXPECT_NE(dynamic_cast<FarmSeam*>(&Map::Screen()), nullptr);
}

TEST_F(FarmTest, IsMapActionFollowsBoardsAndDialogsAndIsFalseWhenAViewIsMissing) {
    MapUI* ui = MakeFarm();
    Settle();
    EXPECT_FALSE(ui->IsMapAction());
    ui->Board().boardView[MissionCategory::Solo]->SetActive(true);
    EXPECT_TRUE(ui->IsMapAction());
    EXPECT_TRUE(Map::Screen().IsMapAction());
    ui->Board().boardView[MissionCategory::Solo]->SetActive(false);
    ui->GetDialog("ErrorDialog")->Open(ShowKind::Plain, ErrorDialog::Parameter{"t", "m"});
    EXPECT_TRUE(ui->IsMapAction());
    BaseDialog::allClose();
    Settle();
    EXPECT_FALSE(ui->IsMapAction());
    ui->Board().boardView.erase(MissionCategory::Multi);
    ui->Board().boardView[MissionCategory::Solo]->SetActive(true);
    EXPECT_FALSE(ui->IsMapAction());
}

TEST_F(FarmTest, LevelUpsOpenTheNoticeEachTimeOnlyWithTheTutorialSubscriptionsWhenIncomplete) {
    own->SetTutorialCode(TutorialCode::Complete);
    MapUI* ui = MakeFarm();
    own->SetLv(Level(14));
    Frames(2);
    auto* levelUp = ui->GetDialog("LevelUpDialog");
    ASSERT_NE(levelUp, nullptr);
    EXPECT_TRUE(levelUp->IsActive());
    EXPECT_TRUE(static_cast<bool>(levelUp->OnClose));
    // Each publication opens it again.
    BaseDialog::allClose();
    Settle();
    EXPECT_FALSE(levelUp->IsActive());
    own->SetLv(Level(15));
    Frames(2);
    EXPECT_TRUE(levelUp->IsActive());
    // No tutorial subscription was made: a later code change opens no page
    // (step 5 would open page 3).
    BaseDialog::allClose();
    Settle();
    BaseDialog::allClose();  // what the milestone opened
    Settle();
    own->SetTutorialCode(TutorialCode::Tutorial5);
    Frames(90);  // past the page delay
    EXPECT_FALSE(Open(*ui, "TutorialDialog3"));
}

// ---- status bar ----------------------------------------------------------------

TEST_F(FarmTest, StatusBarOfABuildingShowsProgressTimeAndCeilingPriceAndClosesWhenBuilt) {
    // A bakery with 37 % of its 600 s left and a finish-now rate of 10.
    const std::int32_t index = Place("bakery_house");
    {
        auto e = (*own->Mapping())[index];
        e.FixTime = static_cast<std::int64_t>(kNow + 222);
        own->Mapping()->Set(index, e);
    }
    MapUI* ui = MakeFarm();
    Settle();
    ui->Popups().ShowStatus({0.5f, 0.5f, 0}, index);
    Frames(1);
    SceneObject& bar = *ui->Popups().statusView;
    EXPECT_TRUE(bar.ActiveSelf());
    EXPECT_EQ(Text(bar, "Name"), "パン屋");
    EXPECT_EQ(Text(bar, "Value"), "4");
    EXPECT_NEAR(bar.Find("Bar")->GetComponent<platform::widgets::ProgressBar>()->Value(), 0.63f,
                0.01f);
    EXPECT_EQ(Text(bar, "Bar/Label"), "3分42秒");
    platform::Clock::Instance().SetUnixSeconds(kNow + 42);  // 0.30 left
    Frames(1);
    EXPECT_EQ(Text(bar, "Value"), "3");
    platform::Clock::Instance().SetUnixSeconds(kNow + 700);
    Frames(1);
    EXPECT_FALSE(ui->Popups().checkItem.has_value());
    Settle();
    EXPECT_FALSE(bar.ActiveSelf());
}

TEST_F(FarmTest, FinishNowOfASlotPricesTheLiveSlotAndClosesTheBarOnSuccessOnly) {
    // Bread: 100 s, rate 3; 40 s left is 0.4 -> 2 crystals.
    const std::int32_t index = Place("bakery_house", {Running(Bread(), 40)});
    MapUI* ui = MakeFarm();
    Settle();
    ui->Popups().ShowStatus({0.5f, 0.5f, 0}, index, 0, false);
    Frames(1);
    EXPECT_EQ(Text(*ui->Popups().statusView, "Name"), "パン");
    EXPECT_EQ(Text(*ui->Popups().statusView, "Value"), "2");
    Gems(1);
    ClickAt(*ui->Popups().statusView, "Submit");
    Frames(1);
    EXPECT_TRUE(ui->Popups().checkCrafting.has_value()) << "too few crystals keep the bar open";
    Gems(10);
    ClickAt(*ui->Popups().statusView, "Submit");
    EXPECT_FALSE(ui->Popups().checkCrafting.has_value());
    EXPECT_LE((*(*own->Mapping())[index].Craftings)[0].FixTime, static_cast<std::int64_t>(kNow));
}

TEST_F(FarmTest, ErrorsOfTheOpenersReachTheErrorDisplayInsteadOfTheMapObject) {
    const std::int32_t index = Place("bakery_house");
    MakeFarm();
    Settle();
    // A slot that does not exist.
    EXPECT_NO_THROW(
        Map::Screen().Request(Map::Ask::ShowSlotStatus{{0.5f, 0.5f, 0}, index, 3, false}));
    Frames(2);
    EXPECT_TRUE(Open(*BaseUI::Current(), "ErrorDialog"));
}

// ---- move bar, toast, level gate ------------------------------------------------------

TEST_F(FarmTest, ToastRisesAfterItsFadeInAndHidesWhenTheRiseEnds) {
    MapUI* ui = MakeFarm();
    Settle();
    ui->Popups().ShowToast({0.5f, 0.5f, 0}, "そこには置けないよ");
    SceneObject& toast = *ui->Popups().toastView;
    EXPECT_EQ(Text(toast, "Message"), "そこには置けないよ");
    auto* rise = toast.Find("Message")->GetComponent<platform::widgets::TweenPosition>();
    Frames(3);
    EXPECT_FALSE(rise->Enabled() && rise->Factor() > 0) << "no rise during the fade-in";
    Frames(10);
    EXPECT_TRUE(rise->Enabled());
    Frames(60);
    EXPECT_FALSE(toast.ActiveSelf());
    EXPECT_EQ(rise->Factor(), 0.0f);
}

TEST_F(FarmTest, LevelGateRefusesLockedItemsWithTheirTextAndLogsEntriesWithoutRows) {
    const std::int32_t rock = Place("smallrock_a");
    const std::int32_t bench = Place("bench");
    const std::int32_t ghost = Place("no_such_item");
    MapUI* ui = MakeFarm();
    Settle();
    EXPECT_FALSE(ui->isShopUse({0.5f, 0.5f, 0}, rock));
    EXPECT_EQ(Text(*ui->Popups().toastView, "Message"), "smallrock_aはレベル5から除去できるよ");
    EXPECT_TRUE(ui->isShopUse({0.5f, 0.5f, 0}, bench));
    auto item = *DataManager::GetItem("bench");
    item.Levels = Unlock(3);
    ui->Popups().ShowToast({0.5f, 0.5f, 0}, item);
    EXPECT_EQ(Text(*ui->Popups().toastView, "Message"), "benchはレベル3から利用できるよ");
    EXPECT_FALSE(ui->isShopUse({0.5f, 0.5f, 0}, ghost));
    EXPECT_TRUE(log_.Contains(platform::engine::LogLevel::Error,
                              "shop itemがない状態おかしい！！:no_such_item"));
}

TEST_F(FarmTest, BellAndHomeShowTheirTutorialPageOnlyTheFirstTime) {
    const std::int32_t bell = Place("bench");
    MapUI* ui = MakeFarm();
    Settle();
    ui->OpenBell({0.5f, 0.5f, 0}, bell);
    EXPECT_TRUE(Open(*ui, "TutorialDialog40"));
    EXPECT_EQ(platform::engine::Prefs::GetInt("DecoBoostDialog"), 1);
    // While the page is open every opener is refused.
    ui->OpenHome({0.5f, 0.5f, 0}, bell);
    EXPECT_EQ(platform::engine::Prefs::GetInt("homedialog"), 0);
    // Closing the page opens the decoration-bonus dialog; later taps open it
    // directly.
    ui->GetDialog("TutorialDialog40")->Close();
    Settle();
    EXPECT_TRUE(Open(*ui, "DecoBoostDialog"));
    BaseDialog::allClose();
    Settle();
    ui->OpenBell({0.5f, 0.5f, 0}, bell);
    EXPECT_TRUE(Open(*ui, "DecoBoostDialog"));
    EXPECT_FALSE(Open(*ui, "TutorialDialog40"));
    BaseDialog::allClose();
    Settle();
    ui->OpenHome({0.5f, 0.5f, 0}, bell);
    EXPECT_TRUE(Open(*ui, "TutorialDialog49"));
    EXPECT_EQ(platform::engine::Prefs::GetInt("homedialog"), 1);
}

TEST_F(FarmTest, OpenTupleIsRefusedWhileADialogIsOpenAndNeverShowsALevelToast) {
    MapUI* ui = MakeFarm();
    Settle();
    ui->GetDialog("ErrorDialog")->Open(ShowKind::Plain, ErrorDialog::Parameter{"t", "m"});
    ui->OpenTuple({30, 0, 2}, [] {});
    EXPECT_FALSE(Open(*ui, "TupleDialog"));
    EXPECT_EQ(Text(*ui->Popups().toastView, "Message"), "");
}

}  // namespace
}  // namespace Tarvel::UI::testing

namespace Tarvel::UI::testing {
namespace {

TEST_F(FarmTest, TheEventNoticeOpensFromLevel14WithAnActiveEventAndNoCurrentOne) {
    ::Data::Event e;
    e.Code = "spring";
    e.StartTime = static_cast<std::int64_t>(kNow - 60);
    e.EndTime = static_cast<std::int64_t>(kNow + 3600);
    WriteTable("events.bytes", MakeArray<::Data::Event>({e}));
    struct Case {
        std::int64_t level;
        bool notice;
    };
    for (const Case c : {Case{13, false}, Case{14, true}}) {
        SCOPED_TRACE(c.level);
        own->SetLv(Level(c.level));
        MapUI* ui = MakeFarm();
        auto* notice = ui->GetDialog("ErrorDialog");
        EXPECT_EQ(notice->IsActive(), c.notice);
        if (c.notice) {
            EXPECT_EQ(Text(notice->Object(), "Title"), "お知らせ");
            EXPECT_EQ(Text(notice->Object(), "Message"), "イベントに参加してみよう。");
            EXPECT_TRUE(static_cast<bool>(notice->OnClose));
        }
        platform::engine::Engine::Destroy(&ui->Object());
        Frames(1);
    }
}

// The map's requests: the screen's panels answer theirs without a word; one
// that nothing answers is logged by its kind, never dropped quietly.
TEST_F(FarmTest, RequestsNothingAnswersAreLoggedByTheirKind) {
    using platform::engine::LogLevel;
    namespace Ask = Map::Ask;
    MakeFarm();
    Settle();
    const std::size_t before = log_.Count(LogLevel::Warning);
    Map::Screen().Request(Ask::HintsOff{});
    Map::Screen().Request(Ask::CloseBalloon{});
    Map::Screen().Request(Ask::OpenBuildMenu{::Data::ItemCategory::Animal});
    EXPECT_EQ(log_.Count(LogLevel::Warning), before);
    Map::Screen().Request(Ask::OpenDialog{"NoSuchDialog", {}, {}});
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, "NoSuchDialog"));

    // Once the farm screen is gone its panels' requests have no answer.
    FarmSeam gone(nullptr);
    gone.Request(Ask::OpenBalloon{{}, 3, {}});
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, "map request OpenBalloon"));
    // Without any screen a path animation still ends, so what waits on it goes on.
    bool ended = false;
    Map::MapScreen neutral;
    neutral.Request(Ask::PlayPath{nullptr, [&] { ended = true; }});
    EXPECT_TRUE(ended);
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, "map request PlayPath"));
}

}  // namespace
}  // namespace Tarvel::UI::testing
