// Tutorial pages: messages before and after a page, message-only pages, Back,
// page depths and the first-showing hint.
#include <gtest/gtest.h>

#include "ScreenFixture.h"
#include "ui/framework/TutorialPages.h"

namespace Tarvel::UI::testing {
namespace {

class TutorialTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        screen = MakeScreen();
        message = screen->GetDialog<TutorialDialog0>();
        page = screen->GetDialog<TutorialDialog<5>>();
        page->OnClose = [this] { calls.push_back("page closed"); };
    }
    bool Shown(BaseDialog* d) { return d->Object().ActiveSelf(); }
    TestScreen* screen = nullptr;
    TutorialDialog0* message = nullptr;
    TutorialBase* page = nullptr;
};

TEST_F(TutorialTest, MessagesBeforeThePageShowOneByOne) {
    page->tutorialPreface = {{"", "first"}, {"Own", "second"}};
    page->Open();
    EXPECT_TRUE(Shown(message));
    EXPECT_FALSE(Shown(page));
    // An empty title takes the page's own.
    EXPECT_EQ(Text(message->Object(), "Title"), "たまごを集めよう");
    EXPECT_EQ(Text(message->Object(), "Message"), "first");
    Settle();
    Click(*message, "Submit");
    EXPECT_EQ(Text(message->Object(), "Title"), "Own");
    EXPECT_EQ(Text(message->Object(), "Message"), "second");
    Click(*message, "Submit");
    EXPECT_FALSE(Shown(page));  // the page waits for the message to hide
    Settle();
    EXPECT_FALSE(Shown(message));
    EXPECT_TRUE(Shown(page));
    EXPECT_EQ(Depth(*page), 99);
    EXPECT_FALSE(message->OnSubmit);
    EXPECT_TRUE(calls.empty());
}

// A page opening while another is still up (the basket's waiting page when
// the wish board's reward page comes) finishes the other first: the two
// share one depth and would stand one over the other.
TEST_F(TutorialTest, APageOpeningFinishesThePageStillUp) {
    auto* reward = screen->GetDialog<TutorialDialog<29>>();
    ASSERT_NE(reward, nullptr);
    page->Open();
    Settle();
    reward->Open();
    Settle();
    EXPECT_FALSE(Shown(page));
    EXPECT_TRUE(Shown(reward));
    EXPECT_EQ(calls, (std::vector<std::string>{"page closed"}));
    EXPECT_EQ(page->Object().Find("TutorialDialog5_DialogBackOverlay"), nullptr);
}

TEST_F(TutorialTest, MessageOnlyPageNeverShows) {
    page->tutorialPreface = {{"t", "only"}};
    page->isMessageOnly = true;
    page->Open();
    Settle();
    Click(*message, "Submit");
    Settle();
    EXPECT_FALSE(Shown(page));
    EXPECT_EQ(page->Object().Find("TutorialDialog5_DialogBackOverlay"), nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"page closed"}));
}

TEST_F(TutorialTest, BackRunsOnCloseAfterTheHideOrAfterTheLastAfterMessage) {
    page->Open();
    Settle();
    Click(*page, "Back");
    EXPECT_TRUE(calls.empty());
    Settle();
    EXPECT_EQ(calls, (std::vector<std::string>{"page closed"}));

    calls.clear();
    page->tutorialPrefaceNext = {{"a", "one"}, {"b", "two"}};
    page->Open();
    Settle();
    Click(*page, "Back");
    Settle();
    ASSERT_TRUE(Shown(message));
    EXPECT_EQ(Text(message->Object(), "Message"), "one");
    Click(*message, "Submit");
    EXPECT_EQ(Text(message->Object(), "Message"), "two");
    Click(*message, "Submit");
    EXPECT_TRUE(calls.empty());
    Settle();
    EXPECT_EQ(calls, (std::vector<std::string>{"page closed"}));
}

TEST_F(TutorialTest, PagesDrawUnderDialogsButTheLastPage) {
    page->Open();
    auto* confirm = screen->GetDialog<ConfirmDialog>();
    confirm->Open();
    // The page counts as an open dialog at 99: the next one lies above it.
    EXPECT_EQ(Depth(*page), 99);
    EXPECT_EQ(Depth(*confirm), 109);
    auto* other = screen->GetDialog<TutorialDialog<6>>();
    other->Open();
    EXPECT_EQ(Depth(*other), 99);
    auto* last = screen->GetDialog<TutorialDialog49>();
    last->Open();
    EXPECT_EQ(Depth(*last), 119);
}

TEST_F(TutorialTest, AllFiftyPagesAreRegisteredAndBuild) {
    for (int i = 0; i < 50; ++i) {
        auto* d = screen->GetDialog("TutorialDialog" + std::to_string(i));
        ASSERT_NE(d, nullptr) << i;
        EXPECT_EQ(d->ClassName(), "TutorialDialog" + std::to_string(i));
    }
}

}  // namespace
}  // namespace Tarvel::UI::testing
