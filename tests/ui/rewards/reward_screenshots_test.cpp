// Draws every reward screen and dialog and writes each picture to
// <build>/screenshots/ for review.
#include <filesystem>

#include "RewardFixture.h"
#include "platform/render/Canvas.h"
#include "platform/render/Renderer.h"
#include "ui/story/rewards/AlbumUI.h"
#include "ui/story/rewards/DressUI.h"
#include "ui/story/rewards/EventPresentDialog.h"
#include "ui/story/rewards/GachaAnimationRoot.h"
#include "ui/story/rewards/GachaResultDialogs.h"
#include "ui/story/rewards/GachaUI.h"
#include "ui/story/rewards/LevelUpDialog.h"
#include "ui/story/rewards/LoginBonusUI.h"
#include "ui/story/rewards/MailboxDialog.h"
#include "ui/story/rewards/ShopUI.h"
#include "ui/story/rewards/StoreDialog.h"
#include "ui/story/rewards/StoryDialogs.h"

namespace Tarvel::UI::testing {
namespace {

// Draws whatever the render server lists at this moment and writes it under the given name. It
// takes no screen as argument, so anything still alive in the scene lands in the picture; callers
// run their frames first and clear up afterwards.
void Shoot(const std::string& name) {
    using namespace platform::render;
    // Build comes before List, so that the drawing uses the objects as they stand now and not
    // those of the previous picture.
    RenderServer::Build();
    const int w = Capture::kScreenWidth, h = Capture::kScreenHeight;
    View v = View::Orthographic({0, 0}, static_cast<float>(h) / 2, w, h);
    // Green ground for the parts that a dialog or screen leaves uncovered.
    v.clear = platform::engine::Color{0.55f, 0.75f, 0.55f, 1};
    Canvas canvas(w, h);
    canvas.DrawView(RenderServer::List(), v);
    const std::filesystem::path dir = std::filesystem::path(TARVEL_BINARY_DIR) / "screenshots";
    // Does nothing when the directory is there already, so every picture can call it.
    std::filesystem::create_directories(dir);
    Capture::WritePng(*canvas.ToTexture(), (dir / (name + ".png")).string());
}

// Gives all pictures one common set of data. Dialog and Screen each build one subject, let it
// settle, draw it and destroy it again, so one test can walk through them all.
class RewardScreenshots : public RewardTest {
  protected:
    void SetUp() override {
        RewardTest::SetUp();
        // With the value at 1 the album counts as visited, and its tutorial page does not cover
        // the picture.
        platform::engine::Prefs::SetInt("gachaui", 1);
        platform::engine::Prefs::SetInt("albumui", 1);
        user->SetGem(TarvelTest::Amount(120, 480));
        user->SetCoin(TarvelTest::Amount(0, 3500));
        Data::Chapter c;
        c.Id = 11;
        c.Title = "はじまりの畑";
        c.Description = "タルベルの新しい毎日が始まる。";
        chapters[11] = c;
        // Only hair_a and turnip are released at level 2, the level the test gives the user, so
        // the level-up picture has something to list. turnip's count of 3 gives it a stock text;
        // hair_a has 0.
        for (auto& i : items) {
            i.IsVisible = true;
            i.Levels = MakeArray<Data::ItemLevel>({{0, 0}});
            if (i.Code == "hair_a" || i.Code == "turnip")
                i.Levels = MakeArray<Data::ItemLevel>({{2, i.Code == "turnip" ? 3 : 0}});
        }
        // Comes after the loop so that the data manager gets the items with their visibility and
        // levels filled in.
        DataManager::SetItems(items);
        ScreenServices::Get().LoadStore = [](Data::StoreCategory c) {
            std::vector<Data::Store> rows;
            // Four rows that cover the badge cases: 1 and 2 are plain, 3 (300 for 90) has only the
            // bargain text, and 4 (400 for 120) has the gate text as well.
            for (int i = 1; i <= 4; ++i) {
                Data::Store s;
                s.Category = c;
                s.Name = (c == Data::StoreCategory::Coin ? "コイン x" : "チケット x") +
                         std::to_string(i * 100);
                s.Purchase = i * 30;
                s.Gate = i == 4 ? "人気" : "";
                s.Otoku = i >= 3 ? "おトク" : "";
                rows.push_back(s);
            }
            return MakeArray<Data::Store>(rows);
        };
    }
    // Opens a dialog on a screen of its own. The 60 frames let the scaling of the opening finish
    // before the picture; the destroy and the two frames after it keep this dialog out of the next
    // one.
    template <class D>
    void Dialog(const std::string& name, Parameter p = {}) {
        auto* screen = MakeScreen("Screen" + name);
        screen->GetDialog<D>()->Open(ShowKind::Scale, p);
        Frames(60);
        Shoot(name);
        platform::engine::Engine::Destroy(&screen->Object());
        Frames(2);
    }
    // The layout name is also the picture's name. The picture is taken even if no screen came
    // back, so only the destroy has to check the pointer.
    template <class S>
    void Screen(const std::string& layout, int frames = 10) {
        auto* s = MakeLayoutScreen<S>(layout);
        Frames(frames);
        Shoot(layout);
        if (s) platform::engine::Engine::Destroy(&s->Object());
        Frames(2);
    }
};

TEST_F(RewardScreenshots, EveryRewardScreenAndDialog) {
    Data::Level lv;
    // Must match the level of the hair_a and turnip entries in SetUp, or the level-up dialog would
    // have nothing to list.
    lv.Lv = 2;
    user->SetLv(lv);
    // The two mails lie 86400 seconds, one day, apart, so the mailbox shows different dates.
    user->Present()->Add(
        Data::Present{"", "ログインボーナス", "毎日ありがとう！", "hair_a", 1, 0, 1714554000});
    user->Present()->Add(
        Data::Present{"", "おわび", "メンテナンスのおわびです", "coin", 500, 0, 1714467600});
    Dialog<StoreDialog>("StoreDialog", StoreDialog::Parameter{Data::StoreCategory::Coin, nullptr});
    Dialog<LevelUpDialog>("LevelUpDialog");
    Dialog<StoryReleaseDialog>("StoryReleaseDialog", std::int64_t{11});
    Data::Love love;
    love.Code = "org";
    love.Lv = 2;
    love.Title = "花束の午後";
    love.Description = "ふたりで花を摘みに行く。";
    Dialog<LoveUpDialog>("LoveUpDialog", love);
    Dialog<StoryPresentDialog>("StoryPresentDialog", StoryPresentDialog::Parameter{{"hair_a", 3}});
    Dialog<MailboxDialog>("MailboxDialog");
    Dialog<PresentDialog>("PresentDialog",
                          Data::Present{"", "記念", "リリース記念です", "sofa", 1, 0, 0});
    Dialog<EventRewardDialog>("EventRewardDialog");
    Dialog<EventPresentDialog>("EventPresentDialog", EventPresentDialog::Parameter{
                                                         "イベント報酬", "ランプを獲得しました"});
    Data::GachaResult deco;
    // Decorations are drawn by item code with no chapter; the story draw below has no code and
    // names chapter 11, which SetUp registered.
    deco.Gachas = MakeArray<Data::Gacha>(
        {Data::Gacha{0, {}, "lamp", 0, {}}, Data::Gacha{0, {}, "sofa", 0, {}}});
    Dialog<DecoGachaResultDialog>("DecoGachaResultDialog", std::optional(deco));
    Data::GachaResult story;
    story.Gachas = MakeArray<Data::Gacha>({Data::Gacha{0, {}, "", 11, {}}});
    Dialog<StoryGachaResultDialog>("StoryGachaResultDialog", std::optional(story));

    Screen<GachaUI>("GachaUI");
    Screen<ShopUI>("ShopUI");
    Screen<AlbumUI>("AlbumUI");
    loginBonus[Data::BonusCategory::Normal] = {};
    // Seven days of 100 to 700 pieces, coins on the odd days and hair_a on the even ones. The
    // third is the current day, so the picture has stamped, current and coming days.
    for (int i = 0; i < 7; ++i) {
        Data::Bonus b;
        b.Present =
            MakeArray<Data::Gift>({Data::Gift{i % 2 ? "hair_a" : "coin", (i + 1) * 100, 0, 0}});
        b.Currently = i == 2;
        b.Comment = "今日も来てくれてありがとう！";
        loginBonus[Data::BonusCategory::Normal].push_back(b);
    }
    Screen<LoginBonusUI>("LoginBonusUI");
    Screen<GachaAnimationRoot>("GachaAnimation");
    Screen<DressUI>("DressUI");
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(TARVEL_BINARY_DIR) / "screenshots" /
                                        "DressUI.png"));
}

}  // namespace
}  // namespace Tarvel::UI::testing
