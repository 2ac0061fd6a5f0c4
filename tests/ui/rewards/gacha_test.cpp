// The gacha screen's confirmation and draw, the reveal's final picture and
// skip, and the result dialogs with their "New" marks.
#include <algorithm>

#include "RewardFixture.h"
#include "platform/render/RenderList.h"
#include "platform/widgets/BoxCollider.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Sprite.h"
#include "platform/widgets/TextureWidget.h"
#include "ui/framework/NewMarks.h"
#include "ui/story/rewards/GachaAnimationRoot.h"
#include "ui/story/rewards/GachaResultDialogs.h"
#include "ui/story/rewards/GachaUI.h"

namespace Tarvel::UI::testing {
namespace {

using platform::engine::SceneObject;
using Type = GachaAnimationRoot::GachaType;

// Item draws give a code and leave the chapter at 0; story draws give an empty code and a chapter,
// as in Draw("", 90).
Data::Gacha Draw(const char* code, std::int64_t chapter = 0) {
    Data::Gacha g;
    g.Code = code;
    g.ChapterId = chapter;
    return g;
}

// isSub marks the whole result as turned into a substitute; the gift itself sits in the Sub of the
// single draw.
Data::GachaResult Result(std::vector<Data::Gacha> draws, bool isSub = false) {
    Data::GachaResult r;
    r.Gachas = MakeArray<Data::Gacha>(std::move(draws));
    r.IsSub = isSub;
    return r;
}

// The screen keeps its tab, its last result and the earlier ownership in static members, which
// outlive a test, so they are cleared on both sides of each one. The draw service is replaced by a
// subject: a draw stays pending until the test sends a result or an error through answer, which
// makes the time in between observable.
class GachaTest : public RewardTest {
  protected:
    void SetUp() override {
        RewardTest::SetUp();
        GachaUI::gachaType.reset();
        GachaUI::gachaResult.reset();
        // Records the category number and the count, so one decoration draw reads "draw 0x1" and
        // one story draw "draw 1x1".
        ScreenServices::Get().Gacha = [this](Data::GachaCategory c, std::int32_t count, Progress) {
            calls.push_back("draw " + std::to_string(static_cast<int>(c)) + "x" +
                            std::to_string(count));
            return answer.AsObservable();
        };
        // 100 purchased and 50 free crystals, 150 together; the price tests below count on this
        // sum.
        user->SetGem(TarvelTest::Amount(100, 50));
    }
    void TearDown() override {
        GachaUI::gachaType.reset();
        GachaUI::gachaResult.reset();
        GachaUI::ownedBeforeDraw = NewMarks();
        RewardTest::TearDown();
    }
    platform::rx::Subject<Data::GachaResult> answer;
};

TEST_F(GachaTest, TheConfirmationQuotesThePriceAndNeverANegativeBalance) {
    auto* ui = MakeLayoutScreen<GachaUI>("GachaUI");
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(GachaUI::gachaType, Type::DECORATION);
    EXPECT_EQ(Text(ui->Object(), "GachaDialog/GachaTypeLimit/Gem/Purchase/Label"), "100");
    EXPECT_EQ(Text(ui->Object(), "GachaDialog/GachaTypeStory/Gem/NonPurchase/Label"), "50");
    // Ten draws cost 1800 against the 150 held. The plain difference would be -1650, and the
    // message has to show 0 instead.
    Tap(ui->Object(), "GachaDialog/GachaTypeDecoration/TenGacha");
    Settle();
    auto* confirm = ui->GetDialog<ConfirmDialog>();
    const std::string text = Text(confirm->Object(), "Message");
    EXPECT_NE(text.find("1800クリスタルを消費して\nデコガチャを引きます。"), std::string::npos)
        << text;
    EXPECT_NE(text.find("クリスタル所持数 150\n↓\nクリスタル消費後 0"), std::string::npos) << text;
    // A single draw costs 200, so the price of ten is a reduced one and not ten times this.
    EXPECT_EQ(GachaUI::Price(1), 200);
    // 150 held less 100 leaves 50, the case where no clamping takes place.
    EXPECT_EQ(ui->num(100), 50);
}

TEST_F(GachaTest, WithoutAnEventTheLimitedTabIsOffAndTabsAreRemembered) {
    // Set before the screen is built, as if the story tab had been chosen on an earlier visit.
    GachaUI::gachaType = Type::CHARACTER;
    auto* ui = MakeLayoutScreen<GachaUI>("GachaUI");
    Frames(2);
    auto* limit = ui->Object().Find("TagButtons/LimitGacha");
    EXPECT_FALSE(limit->GetComponent<platform::widgets::Toggle>()->Enabled());
    // It looks disabled: its button colouring draws it grey where the other
    // tabs keep their colour, and it takes no touch.
    auto drawn = [ui](const char* tab) {
        return ui->Object()
            .Find(std::string("TagButtons/") + tab)
            ->GetComponent<platform::widgets::Sprite>()
            ->DrawColor();
    };
    const auto* button = limit->GetComponent<platform::widgets::Button>();
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->Interactable());
    EXPECT_EQ(drawn("LimitGacha"), button->DisabledColor());
    EXPECT_NE(drawn("LimitGacha"), drawn("DecorationGacha"));
    EXPECT_FALSE(limit->GetComponent<platform::widgets::BoxCollider>()->Enabled());
    EXPECT_TRUE(ui->Object()
                    .Find("TagButtons/StoryGacha")
                    ->GetComponent<platform::widgets::Toggle>()
                    ->Value());
    // Choosing a tab writes it back to the static member, which is what the next visit starts
    // from.
    TurnOn(ui->Object(), "TagButtons/DecorationGacha");
    EXPECT_EQ(GachaUI::gachaType, Type::DECORATION);
}

// The shipped layout: each tab shows its own panel, so the story tab's draw
// button can be reached and draws from the story category.
TEST_F(GachaTest, EachTabShowsItsPanelAndTheStoryTabDraws) {
    auto* ui = MakeLayoutScreen<GachaUI>("GachaUI");
    Frames(2);
    // One digit for each panel in the order story, decoration, limited, so "010" means that the
    // decoration panel alone is showing.
    auto shown = [ui] {
        std::string out;
        for (const char* p : {"GachaTypeStory", "GachaTypeDecoration", "GachaTypeLimit"})
            out += ui->Object().Find(std::string("GachaDialog/") + p)->ActiveSelf() ? "1" : "0";
        return out;
    };
    EXPECT_EQ(shown(), "010");
    TurnOn(ui->Object(), "TagButtons/StoryGacha");
    EXPECT_EQ(shown(), "100");
    EXPECT_EQ(GachaUI::gachaType, Type::CHARACTER);
    Tap(ui->Object(), "GachaDialog/GachaTypeStory/OneGacha");
    Settle();
    auto* confirm = ui->GetDialog<ConfirmDialog>();
    EXPECT_NE(Text(confirm->Object(), "Message").find("ストーリーガチャ"), std::string::npos);
    confirm->Submit();
    EXPECT_EQ(CountOf("draw 1x1"), 1u);
    // The draw has had no answer yet at this point, and changing the tab must still swap the
    // panels.
    TurnOn(ui->Object(), "TagButtons/DecorationGacha");
    EXPECT_EQ(shown(), "010");
}

TEST_F(GachaTest, ADrawStoresTheAnswerAndLoadsTheRevealOverTheScreen) {
    // Owning the sofa but not the lamp before the draw gives one item of each kind for the checks
    // on ownedBeforeDraw.
    Give("sofa", 1);
    auto* ui = MakeLayoutScreen<GachaUI>("GachaUI");
    Tap(ui->Object(), "GachaDialog/GachaTypeDecoration/OneGacha");
    Settle();
    auto* confirm = ui->GetDialog<ConfirmDialog>();
    confirm->Submit();
    confirm->Submit();  // a second submit while the draw runs is ignored
    EXPECT_EQ(CountOf("draw 0x1"), 1u);
    // Stays true for as long as the draw is pending; the answer below ends it.
    EXPECT_TRUE(ui->isSceneChange());
    answer.OnNext(Result({Draw("lamp"), Draw("sofa")}));
    EXPECT_TRUE(GachaUI::gachaResult.has_value());
    EXPECT_TRUE(Called("scene GachaAnimation additive"));
    EXPECT_FALSE(ui->isSceneChange());
    // The ownership kept is that from before the draw, so the result dialog can still tell a new
    // item once the draw has been added.
    EXPECT_TRUE(GachaUI::ownedBeforeDraw.IsNew("lamp"));
    EXPECT_FALSE(GachaUI::ownedBeforeDraw.IsNew("sofa"));
}

TEST_F(GachaTest, ARefusedDrawShowsTheErrorAndStays) {
    auto* ui = MakeLayoutScreen<GachaUI>("GachaUI");
    Tap(ui->Object(), "GachaDialog/GachaTypeDecoration/OneGacha");
    Settle();
    ui->GetDialog<ConfirmDialog>()->Submit();
    // The error takes the place of a result: the pending state ends, the question closes and the
    // error opens, while gachaResult stays empty.
    answer.OnError(std::make_exception_ptr(NotGemException()));
    Settle();
    EXPECT_FALSE(GachaUI::gachaResult.has_value());
    EXPECT_FALSE(ui->isSceneChange());
    EXPECT_FALSE(ui->GetDialog<ConfirmDialog>()->Object().ActiveSelf());
    EXPECT_TRUE(ui->GetDialog<ErrorDialog>()->Object().ActiveSelf());
}

// ---- reveal ------------------------------------------------------------------------

class RevealTest : public GachaTest {
  protected:
    // The type and result go into the static members first, because the reveal screen takes them
    // from there. The book's line pictures are then replaced by as many blank ones as the test
    // asks for.
    GachaAnimationRoot* Reveal(Type type, Data::GachaResult result, int pictures) {
        GachaUI::gachaType = type;
        GachaUI::gachaResult = std::move(result);
        auto* root = MakeLayoutScreen<GachaAnimationRoot>("GachaAnimation");
        root->book()->LineTextures.clear();
        // Every picture is an object of its own, and the widths 4, 5, 6 and so on tell them apart
        // as well.
        for (int i = 0; i < pictures; ++i)
            root->book()->LineTextures.push_back(
                std::make_shared<platform::engine::Texture>(4 + i, 4));
        return root;
    }
    // Returns the bare address for comparing identity with an entry of LineTextures; the widget
    // keeps the texture alive.
    static platform::engine::Texture* Shown(GachaAnimationRoot& root) {
        return root.Object()
            .Find("LineTexture")
            ->GetComponent<platform::widgets::TextureWidget>()
            ->Texture()
            .get();
    }
};

TEST_F(RevealTest, TapsCountOnlyOnceTheCurtainHasOpened) {
    auto* root = Reveal(Type::DECORATION, Result({Draw("sofa")}), 3);
    root->onClick(nullptr);
    EXPECT_FALSE(root->isStart);
    // The fixture holds on to the callback for the opened curtain, and calling it stands for the
    // end of the opening. The tap before it must have had no effect.
    ASSERT_TRUE(curtain);
    curtain();
    root->onClick(nullptr);
    // The second tap finds the reveal already started, so the sound is counted once.
    root->onClick(nullptr);
    EXPECT_TRUE(root->isStart);
    EXPECT_EQ(CountOf("se se_gacha_tap"), 1u);
}

// The "TAP!" label under the prompt pulses with it and is gone with it by the
// time the result dialog opens.
TEST_F(RevealTest, TheTapLabelPulsesAndFadesWithThePrompt) {
    auto* root = Reveal(Type::DECORATION, Result({Draw("sofa")}), 3);
    SceneObject* prompt = root->Object().Find("tapMe");
    auto alpha = [](const SceneObject& o) {
        return o.GetComponent<platform::widgets::Widget>()->DrawColor().a;
    };
    const SceneObject& label = *prompt->Find("Label");
    std::vector<float> seen;
    for (int i = 0; i < 30; ++i) {
        Frames(1);
        // Compared on every frame, since a label with a pulse of its own could agree at the ends
        // and drift in between.
        EXPECT_FLOAT_EQ(alpha(label), alpha(*prompt));
        seen.push_back(alpha(label));
    }
    // 30 frames are one second, enough for the pulse to pass near both its dark and its bright
    // end.
    EXPECT_LT(*std::min_element(seen.begin(), seen.end()), 0.2f);
    EXPECT_GT(*std::max_element(seen.begin(), seen.end()), 0.8f);
    curtain();
    root->onClick(nullptr);
    Frames(30 * 4);  // the 3-second fade
    EXPECT_FLOAT_EQ(alpha(label), 0.0f);
}

// The full sequence ends in the result dialog with the picture of the best
// rarity; a draw of no known item keeps the last line art and still ends there.
TEST_F(RevealTest, TheFinalDecorationPictureFollowsTheBestRarity) {
    // The lamp is the rarer of the two items: with it among the draws the third picture is
    // expected, with the sofa alone the first. The code "nothing" matches no item and so has no
    // rarity.
    struct Case {
        std::vector<Data::Gacha> draws;
        int picture;  // -1: no final picture
    } cases[] = {{{Draw("sofa"), Draw("lamp")}, 2}, {{Draw("sofa")}, 0}, {{Draw("nothing")}, -1}};
    for (auto& c : cases) {
        auto* root = Reveal(Type::DECORATION, Result(c.draws), 3);
        curtain();
        root->onClick(nullptr);
        // 20 seconds of frames, more than the whole sequence takes, so no skip is needed to reach
        // the dialog.
        Frames(30 * 20);
        EXPECT_EQ(root->popCount(), 1);
        if (c.picture >= 0) {
            EXPECT_EQ(Shown(*root), root->book()->LineTextures[c.picture].get());
        }
        EXPECT_TRUE(root->GetDialog<DecoGachaResultDialog>()->Object().ActiveSelf());
        // The old screen is gone before the next case builds its own, so the two never run side by
        // side.
        platform::engine::Engine::Destroy(&root->Object());
        Frames(1);
    }
}

TEST_F(RevealTest, SkipOpensTheResultOnceTwoSecondsLater) {
    auto* root = Reveal(Type::DECORATION, Result({Draw("lamp")}), 3);
    curtain();
    root->onClick(nullptr);
    Frames(30 * 6);  // into the page flicker
    Tap(root->Object(), "Skip");
    // Long enough for the sequence that was cut short to have ended by itself too. A count of 1
    // therefore shows that it did not open the result a second time.
    Frames(30 * 20);
    EXPECT_EQ(root->popCount(), 1);
    EXPECT_FALSE(root->Object().Find("Skip")->ActiveSelf());
    // The skip came while the book was being animated, so its scale has to be brought back to 1.
    EXPECT_EQ(root->Object().Find("bookSimple")->GetTransform().LocalScale().x, 1.0f);
}

// The 3D book waits for the tap, then grows and turns by its own tweens while
// its front page turns over; without a page turn it is open at once.
TEST_F(RevealTest, TheBookOpensOnTheTapByItsOwnComponent) {
    // Type 0 turns the front page; type 1 has no page turn.
    for (int type : {0, 1}) {
        auto* root = Reveal(Type::DECORATION, Result({Draw("sofa")}), 3);
        auto* opener = root->Object().Find("bookObj")->GetComponent<GachaBookOpenAnime>();
        ASSERT_NE(opener, nullptr);
        opener->paingAnimeType = type;
        SceneObject* book = root->Object().Find("bookObj/Book3D");
        SceneObject* front = book->Find("Page_Front");
        // A full second without a tap must leave the tween switched off, so the book cannot have
        // started by itself.
        Frames(30);
        EXPECT_FALSE(book->GetComponent<platform::widgets::TweenScale>()->Enabled()) << type;
        curtain();
        root->onClick(nullptr);
        Frames(30);  // 1 s: the delay of 0.5 s and a quarter of the turn
        EXPECT_TRUE(book->GetComponent<platform::widgets::TweenScale>()->Enabled()) << type;
        // A quarter of the half turn is about 45 degrees, turned in the negative direction. The
        // angle may be read as -45 or as 315, and the check below accepts both forms.
        const float angle = front->GetTransform().LocalEulerAngles().y;
        if (type == 0)
            EXPECT_TRUE(angle < -10 || angle > 190) << angle;  // turning
        else
            EXPECT_TRUE(root->Object().Find("bookSimple")->ActiveSelf());  // open
        platform::engine::Engine::Destroy(&root->Object());
        Frames(1);
    }
}

// The front page carries the book material of the draw's art folder (the page
// shader with the cover as its picture), folded by the page's turn as drawn.
TEST_F(RevealTest, TheFrontPageCarriesTheBookMaterialOfItsArtFolder) {
    for (Type type : {Type::CHARACTER, Type::DECORATION, Type::EVENT}) {
        auto* root = Reveal(type, Result({Draw("sofa")}), 3);
        SceneObject* front = root->Object().Find("bookObj/Book3D/Page_Front");
        auto* w = front->GetComponent<platform::widgets::TextureWidget>();
        // Only the character type has its own folder; decoration and event share one.
        const std::string folder = type == Type::CHARACTER ? "Character" : "Decoration";
        EXPECT_EQ(w->GetMaterial().Shader(), "Book/Page");
        EXPECT_EQ(w->GetMaterial().Name(),
                  "Textures/GachaAnimation/" + folder + "/GachaBookFrontandBack");
        EXPECT_NE(w->Texture(), nullptr) << folder;
        curtain();
        root->onClick(nullptr);
        Frames(45);  // the 0.5-s delay and half of the 2-s turn: edge-on
        // The fold is put into the material while the render list is built, so without this call
        // _Flip would not follow the page.
        platform::render::RenderServer::Build();
        // The fallback of 9 lies outside both accepted ranges, so a missing _Flip fails here and
        // below.
        EXPECT_NEAR(w->GetMaterial().FindFloat("_Flip").value_or(9), 0.0f, 0.2f);
        // Brings the total to 90 frames, or 3 s, past the end of the turn at 2.5 s.
        Frames(45);
        platform::render::RenderServer::Build();
        EXPECT_LT(w->GetMaterial().FindFloat("_Flip").value_or(9), -0.6f);  // turned over
        platform::engine::Engine::Destroy(&root->Object());
        Frames(1);
    }
}

// A character set of one picture has nothing to draw from but itself.
TEST_F(RevealTest, StoryIndexesStayInsideTheSet) {
    // The upper bound is count - 2, so five pictures allow 0 to 3 and two allow only 0. For none
    // or one it is held at 0, where the subtraction would go below zero.
    for (std::size_t count : {0u, 1u, 2u, 5u})
        for (auto i : BookPage::StoryIndexes(count, 5489u)) {
            EXPECT_GE(i, 0);
            EXPECT_LE(i, count <= 1 ? 0 : static_cast<int>(count) - 2) << count;
        }
    auto* root = Reveal(Type::CHARACTER, Result({Draw("", 77)}), 1);
    Data::Chapter c;
    c.Id = 77;
    c.ImageActor = "org";
    // The chapter is entered under the id of the draw, before Skip leads to the dialog for that
    // story.
    chapters[77] = c;
    // Skip works here without the curtain or a tap, so the reveal need not have started. The 3 s
    // that follow cover the two-second delay.
    Tap(root->Object(), "Skip");
    Frames(30 * 3);
    EXPECT_EQ(root->popCount(), 1);
    EXPECT_TRUE(root->GetDialog<StoryGachaResultDialog>()->Object().ActiveSelf());
}

// ---- result dialogs -------------------------------------------------------------------

TEST_F(GachaTest, StoryResultShowsTheStoryOrTheItemItTurnedInto) {
    auto* screen = MakeScreen();
    auto* d = screen->GetDialog<StoryGachaResultDialog>();
    Data::Gacha owned = Draw("", 90);
    // Five hair_a take the place of a story the player already has; both the title and the message
    // are made from this gift.
    owned.Sub = Data::Gift{"hair_a", 5, 0, 0};
    d->Open(ShowKind::Scale, std::optional(Result({owned}, true)));
    Settle();
    EXPECT_EQ(Text(d->Object(), "Title"), "hair_aゲット！");
    EXPECT_TRUE(Active(d->Object(), "ItemGet"));
    EXPECT_FALSE(Active(d->Object(), "StoryGet"));
    EXPECT_EQ(Text(d->Object(), "ItemGet/Message"),
              "このストーリーはすでに入手済みのため、\n「hair_a5枚」に変わります。");
    Click(*d, "ItemGet/Close");
    EXPECT_TRUE(Called("back GachaAnimation"));
    Settle();

    // The same dialog is opened again with an ordinary story, so the texts and panels of the
    // substitute must not remain.
    d->Open(ShowKind::Scale, std::optional(Result({Draw("", 90)})));
    Settle();
    EXPECT_EQ(Text(d->Object(), "Title"), "ストーリーゲット！");
    EXPECT_EQ(d->Object().GetTransform().LocalPosition().z, -1000.0f);
    Click(*d, "StoryGet/Reading");
    EXPECT_TRUE(Called("scene Story additive"));
    // Reading has to select the chapter as well as load the scene, since the scene call itself
    // names only Story.
    EXPECT_EQ(user->SelectedChapterId(), 90);
}

TEST_F(GachaTest, DecoResultListsTheDrawsInOrderWithTheirNewMarks) {
    auto* screen = MakeScreen();
    auto* d = screen->GetDialog<DecoGachaResultDialog>();
    std::vector<Data::Gacha> ten;
    // Even places hold the sofa and odd ones the lamp, so cells 0 and 1 show an owned and a new
    // item side by side.
    for (int i = 0; i < 10; ++i) ten.push_back(Draw(i % 2 ? "lamp" : "sofa"));
    Give("sofa", 1);
    // Taken after the sofa is given and before the dialog opens, which makes the lamp the only new
    // item.
    d->marks = NewMarks::Before(*user);
    d->Open(ShowKind::Scale, std::optional(Result(ten)));
    Settle();
    const auto cells = Cells(d->Object().Find("Scroll View/Grid"));
    ASSERT_EQ(cells.size(), 10u);
    EXPECT_FALSE(cells[0]->Find("New")->ActiveSelf());
    EXPECT_TRUE(cells[1]->Find("New")->ActiveSelf());
    // Each sound plays once for the whole result, not once for every one of the ten cells.
    EXPECT_EQ(CountOf("se se_gatcha_result"), 1u);
    EXPECT_EQ(CountOf("se se_collect_goods"), 1u);
    Click(*d, "Back");
    EXPECT_TRUE(Called("back GachaAnimation"));
}

}  // namespace
}  // namespace Tarvel::UI::testing
