// The book and medicine scenes on recording views and the virtual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/story/BookUI.h"
#include "ui/story/DrugAnimationRoot.h"
#include "ui/story/SpecialScreens.h"
#include "ui/story/StoryUI.h"

namespace {

using namespace Tarvel::UI;
using platform::engine::Color;

// Logs the book's calls in one list, so a test compares their order as well as their content. Page
// pictures leave no entry.
struct BookView : IBookView {
    std::vector<std::string> log;
    std::function<void()> closeDone;
    void ShowPanels(bool pages) override { log.push_back(pages ? "pages" : "book3d"); }
    void SetText(const std::string& t) override { log.push_back("text " + t); }
    void ShowPagePicture(std::int32_t) override {}
    // A negative page leaves no entry, so the exact lists below hold depth calls for real pages
    // alone.
    void ShowBackDepth(std::int32_t p) override {
        if (p >= 0) log.push_back("depth " + std::to_string(p));
    }
    void SetBackground(std::int32_t n) override { log.push_back("bg " + std::to_string(n)); }
    void SetBeforeBackground(std::int32_t n) override {
        log.push_back("before " + std::to_string(n));
    }
    void Flip() override { log.push_back("flip"); }
    void PlayBackgroundTweens(std::int32_t g) override {
        log.push_back("tweens " + std::to_string(g));
    }
    void PlayTurnSound() override { log.push_back("se_book_turn"); }
    void Bgm(const std::string& n) override { log.push_back("bgm " + n); }
    // Keeps the callback instead of running it, so the test picks the moment the unload completes
    // and can look at the state before it.
    void Close(std::function<void()> done) override {
        log.push_back("close");
        closeDone = std::move(done);
    }
};

std::vector<std::string> Pages(int n) {
    std::vector<std::string> pages;
    for (int i = 0; i < n; ++i) pages.push_back("p" + std::to_string(i));
    return pages;
}

// The tolerance absorbs the rounding of the summed steps: 0.5 s is meant to be 30 frames, and a
// sum just under 0.5 would otherwise add a 31st.
void Frames(StoryClock& clock, float seconds) {
    for (float t = 0; t < seconds - 1e-4f; t += 1.0f / 60) clock.Advance(1.0f / 60);
}

// The opening brings Index to 1, seventeen taps take it to 18, and the next tap closes the book.
TEST(BookScene, EighteenPagesThenTheClosing) {
    StoryClock clock;
    BookView view;
    BookUI book(Pages(18), view, clock);
    StoryUI::isSpacalAnimation = true;
    book.OnInit();
    book.onClick();  // the 3D book ignores taps
    Frames(clock, 5.0f);
    EXPECT_EQ(book.BigIndex(), 1);
    EXPECT_EQ(book.Index(), 1);
    // The first page turns: background 0 -> 1.
    EXPECT_EQ(std::vector<std::string>(view.log.begin(), view.log.end()),
              (std::vector<std::string>{"bgm bg_gatcha", "book3d", "pages", "text p0", "bg 1",
                                        "flip", "se_book_turn", "tweens 1"}));
    Frames(clock, 3.0f);
    book.onClick();  // 3 s: too early
    EXPECT_EQ(book.Index(), 1);
    Frames(clock, 0.6f);
    for (int i = 1; i < 18; ++i) {
        view.log.clear();
        book.onClick();
        EXPECT_EQ(book.Index(), i + 1);
        if (i == 4) {
            // Page 4 cross-changes the background: 3 comes in over 2 with tween group 2, and the
            // exact list rules out a flip or a turn sound.
            EXPECT_EQ(view.log,
                      (std::vector<std::string>{"text p4", "bg 3", "before 2", "tweens 2"}));
        } else if (i == 5) {
            EXPECT_EQ(view.log, (std::vector<std::string>{"text p5"}));
        } else if (i == 6 || i == 7) {
            EXPECT_EQ(view.log[1], "depth " + std::to_string(i));
        }
        Frames(clock, 3.6f);
    }
    book.onClick();
    EXPECT_EQ(view.log.back(), "close");
    EXPECT_TRUE(StoryUI::isSpacalAnimation);  // until the unload completes
    book.onClick();
    view.closeDone();
    EXPECT_FALSE(StoryUI::isSpacalAnimation);
}

// Seven texts too many: Index 18 shows p17, and the next tap closes the book with p18 to p24
// unread.
TEST(BookScene, RowsBeyondTheTablesStopAtTheLastPage) {
    StoryClock clock;
    BookView view;
    BookUI book(Pages(25), view, clock);
    book.OnInit();
    Frames(clock, 5.0f);
    for (int i = 1; i < 18; ++i) {
        Frames(clock, 3.6f);
        book.onClick();
    }
    EXPECT_EQ(book.Index(), 18);
    Frames(clock, 3.6f);
    book.onClick();
    EXPECT_TRUE(book.IsClosing());
    EXPECT_EQ(book.BackgroundIndex(), 7);
}

TEST(BookScene, PagingFallsFromOneToMinusOneInASecond) {
    BookPaging paging;
    bool done = false;
    paging.Paging([&] { done = true; });
    paging.Step(0.5f);
    EXPECT_FLOAT_EQ(paging.flipValue, 1);  // the first frame shows e = 0
    paging.Step(0.25f);
    // A frame shows the time counted before its own step: 0.5 s gone is half way from 1 to -1, so
    // 0 and not -0.5.
    EXPECT_FLOAT_EQ(paging.flipValue, 0);
    paging.Step(0.25f);
    paging.Step(0.25f);
    paging.Step(0.01f);
    EXPECT_FLOAT_EQ(paging.flipValue, -1);
    EXPECT_TRUE(done);
}

// Keeps the colours the test compares and ignores those of the drop and the contents. The clock
// must be set before the first FadeMask, which schedules on it.
struct DrugView : IDrugView {
    std::vector<std::string> log;
    Color from, to, light;
    std::function<void()> landed, closeDone;
    StoryClock* clock = nullptr;
    void FadeMask(float a, float s, std::function<void()> ended) override {
        // The cast drops the fraction, so a fade to 1 logs "mask 1" and one to 0.5 logs "mask 0".
        log.push_back("mask " + std::to_string(static_cast<int>(a)));
        clock->After(s, [ended] {
            if (ended) ended();
        });
    }
    void SetWaveFromColor(const Color& c) override { from = c; }
    void SetWaveToColor(const Color& c) override { to = c; }
    void SetDropColor(const Color&) override {}
    void SetContentsColor(const Color&) override {}
    void SetLightColor(const Color& c) override { light = c; }
    // The drop lands when the test calls landed; no time passes here by itself.
    void DropFall(std::function<void()> l) override {
        log.push_back("fall");
        landed = std::move(l);
    }
    void HideDrop() override {}
    void ShowContentPicture() override { log.push_back("picture"); }
    void PlayLight() override { log.push_back("light"); }
    void PlaySe(const char* n) override { log.push_back(n); }
    void Close(std::function<void()> done) override {
        log.push_back("close");
        closeDone = std::move(done);
    }
};

std::vector<Color> Colors() {
    std::vector<Color> c;
    // Red alone tells the colours apart: medicine 3 has index 2, red 0.2.
    for (int i = 0; i < 7; ++i) c.push_back({static_cast<float>(i) / 10, 0, 0, 1});
    return c;
}

// The liquid starts from the colour of the medicine before and turns to its own: number 3 goes
// from index 1 to index 2. Number 1 wraps round to index 6, and 9 is held at the last medicine, so
// it gives the same as 7.
TEST(MedicineScene, ColoursByNumberAndTheRainbowOfSeven) {
    const Color rainbow{1, 1, 1, 1};
    struct Case {
        int n;
        int from, to;
        bool extras;
    };
    for (const Case& c :
         {Case{1, 6, 0, false}, Case{3, 1, 2, false}, Case{7, 5, 6, true}, Case{9, 5, 6, true}}) {
        SCOPED_TRACE(c.n);
        StoryClock clock;
        DrugView view;
        view.clock = &clock;
        StoryUI::SpacalAnimationNumber = c.n;
        DrugAnimationRoot root(Colors(), rainbow, view, clock);
        root.OnInit();
        EXPECT_EQ(view.from, Colors()[static_cast<std::size_t>(c.from)]);
        Frames(clock, 1.0f);
        EXPECT_EQ(view.to, Colors()[static_cast<std::size_t>(c.to)]);
        // An empty std::function would throw when called, so the test stops here if no drop fell
        // within the second.
        ASSERT_TRUE(view.landed);
        view.landed();
        EXPECT_EQ(view.light == rainbow, c.extras);
        EXPECT_EQ(std::count(view.log.begin(), view.log.end(), "picture"), c.extras ? 1 : 0);
        EXPECT_EQ(view.log.back(), "se_medicine");
        Frames(clock, 0.5f);
        EXPECT_EQ(view.log.back(), "light");
    }
}

TEST(MedicineScene, EndFadesClosesThenHandsBack) {
    StoryClock clock;
    DrugView view;
    view.clock = &clock;
    StoryUI::SpacalAnimationNumber = 2;
    StoryUI::isSpacalAnimation = true;
    int called = 0;
    // The callback is static and captures a local, so it is cleared at the end before called goes
    // out of scope.
    DrugAnimationRoot::DrugAnimationCallBack = [&] { ++called; };
    DrugAnimationRoot root(Colors(), {}, view, clock);
    root.OnInit();
    root.onClick();
    root.ResetColorTween();
    root.ResetColorTween();  // once only
    Frames(clock, 0.6f);
    EXPECT_EQ(view.log.back(), "close");
    EXPECT_TRUE(StoryUI::isSpacalAnimation);
    view.closeDone();
    EXPECT_FALSE(StoryUI::isSpacalAnimation);
    EXPECT_EQ(called, 1);
    DrugAnimationRoot::DrugAnimationCallBack = nullptr;
}

}  // namespace
