// The one child lookup (a missing part is reported with where it was looked
// for) and the one list rebuilder (the new cells take the first places, the
// scroll view returns at the frame asked for, a grid gone before then is left
// alone).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/ScrollView.h"
#include "platform/widgets/Spring.h"
#include "tests/ui/ScreenFixture.h"
#include "ui/framework/Find.h"
#include "ui/framework/Lists.h"

namespace Tarvel::UI::testing {
namespace {

using platform::engine::Engine;
using platform::engine::SceneObject;
using platform::engine::Vector3;
namespace W = platform::widgets;

// The tree under test is a Dialog with a labelled Title and a Body that has no label of its own.
// The only label below Body is on Deep, which is inactive, so it tells a lookup on the object
// itself from one that searches the subtree, and shows whether inactive children are reached.
class FindTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        root = Engine::CreateObject("Dialog");
        Engine::CreateObject("Title", root)->AddComponent<W::Label>()->SetText("お知らせ");
        body = Engine::CreateObject("Body", root);
        SceneObject* deep = Engine::CreateObject("Deep", body);
        deep->AddComponent<W::Label>()->SetText("本文");
        deep->SetActive(false);
    }
    // The misses reported while fn runs.
    template <class Fn>
    std::vector<std::string> Misses(Fn fn) {
        // The handler is replaced only while this call lasts, and the misses come back in the
        // order they were reported.
        std::vector<std::string> seen;
        ScopedMissingPartHandler capture(
            [&seen](const std::string& what) { seen.push_back(what); });
        fn();
        // Misses are also noted in a list of their own besides going to the handler. It is emptied
        // here so that they do not turn up in a later check.
        TakeMissedPaths();
        return seen;
    }
    SceneObject* root = nullptr;
    SceneObject* body = nullptr;
};

TEST_F(FindTest, AMissingObjectOrWidgetIsReportedWithTheRootThePathAndTheWidget) {
    struct Case {
        const char* name;
        std::function<void(SceneObject&)> look;
        std::vector<std::string> reported;
    };
    const std::string noLabel = " (no platform::widgets::Label)";
    // A report gives the full path from the root even when an earlier part is what is missing:
    // without a Footer, the lookup of its Close still reports Dialog/Footer/Close. The widget's
    // type is added only when the object exists and lacks it.
    const std::vector<Case> cases = {
        {"object",
         [](SceneObject& r) { EXPECT_EQ(Find(r, "Footer/Close"), nullptr); },
         {"Dialog/Footer/Close"}},
        {"widget on the object",
         [](SceneObject& r) { EXPECT_EQ(Find<W::Label>(r, "Body"), nullptr); },
         {"Dialog/Body" + noLabel}},
        {"setter", [](SceneObject& r) { SetText(r, "Message", "x"); }, {"Dialog/Message"}},
        {"reader",
         [](SceneObject& r) { EXPECT_EQ(TextOf(r, "Body"), ""); },
         {"Dialog/Body" + noLabel}},
        {"first in the subtree",
         [](SceneObject& r) { SetFirstText(r, "Title/Shade", "x"); },
         {"Dialog/Title/Shade"}},
        {"found", [](SceneObject& r) { EXPECT_EQ(TextOf(r, "Title"), "お知らせ"); }, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Misses([&] { c.look(*root); }), c.reported) << c.name;

    // Without a handler of the test's own every miss is still noted.
    ScopedMissingPartHandler quiet([](const std::string&) {});
    // Emptying the list first leaves Badge as the only miss it can hold. Taking it also clears it,
    // so the second call finds nothing.
    TakeMissedPaths();
    Show(*root, "Badge", true);
    EXPECT_EQ(TakeMissedPaths(), std::vector<std::string>{"Dialog/Badge"});
    EXPECT_TRUE(TakeMissedPaths().empty());
}

TEST_F(FindTest, OptionalPartsAreNotReportedAndTheSubtreeLookupReachesInactiveDescendants) {
    const auto misses = Misses([&] {
        EXPECT_EQ(FindOptional(*root, "Footer"), nullptr);
        EXPECT_EQ(FindOptional<W::Label>(*root, "Body"), nullptr);
        EXPECT_FALSE(IsShown(*root, "Footer"));
        EXPECT_EQ(FindOptional<W::Label>(*root, "Title")->Text(), "お知らせ");
        // An empty path stands for the starting object itself.
        EXPECT_EQ(Find(*root, ""), root);

        auto* deep = FindIn<W::Label>(*root, "Body");
        ASSERT_NE(deep, nullptr);
        EXPECT_EQ(deep->Object().Name(), "Deep");
        // With no label on Body, the first one found below it is Deep's, so writer and reader both
        // end up there.
        SetFirstText(*root, "Body", "更新");
        EXPECT_EQ(FirstTextOf(*root, "Body"), "更新");
        // SetTexts writes to every label in the subtree, so the active Title and the inactive Deep
        // both change in one call.
        SetTexts(*root, "", "全部");
        EXPECT_EQ(TextOf(*root, "Title"), "全部");
        EXPECT_EQ(deep->Text(), "全部");
    });
    // The first miss is read only when the check fails, and then there is one to read.
    EXPECT_TRUE(misses.empty()) << misses.front();
}

// A grid of one row of 100-wide cells under a scroll view. The scroll view's
// spring stands still and is stopped only by a return to the start, which
// shows when the return came.
class ListsTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        scroll = Engine::CreateObject("Scroll View");
        scroll->AddComponent<W::ScrollView>();
        auto* spring = scroll->AddComponent<W::SpringPosition>();
        // The target is far out of reach and the strength close to nothing, so the spring neither
        // arrives nor moves the view noticeably. It therefore does not switch itself off, and
        // Returned can take a disabled spring as the sign of a return.
        spring->SetTarget({1e6f, 0, 0});
        spring->SetStrength(1e-9f);
        grid = Engine::CreateObject("UIGrid", scroll);
        auto* layout = grid->AddComponent<W::Grid>();
        layout->SetArrangement(W::Grid::Arrangement::Horizontal);
        layout->SetCellSize(100, 100);
    }
    std::vector<SceneObject*> AddCells(int n, const std::string& prefix) {
        std::vector<SceneObject*> cells;
        for (int i = 0; i < n; ++i)
            cells.push_back(Engine::CreateObject(prefix + std::to_string(i), grid));
        return cells;
    }
    static float X(SceneObject* o) { return o->GetTransform().LocalPosition().x; }
    bool Returned() const { return !scroll->GetComponent<W::SpringPosition>()->Enabled(); }

    SceneObject* scroll = nullptr;
    SceneObject* grid = nullptr;
};

TEST_F(ListsTest, ARebuiltGridLaysOutTheNewCellsFromItsFirstPlace) {
    const auto old = AddCells(3, "old");
    grid->GetComponent<W::Grid>()->Reposition();
    // The places of the first two old cells are kept as the yardstick for the new ones.
    const float first = X(old[0]), second = X(old[1]);

    // Clearing hides the grid and the old cells at once, while the old cells leave the grid only
    // later. Being inactive is what keeps them from taking the first places in the meantime.
    ClearList(grid);
    EXPECT_FALSE(grid->ActiveSelf());
    for (SceneObject* c : old) EXPECT_FALSE(c->ActiveSelf()) << c->Name();
    const auto fresh = AddCells(2, "new");
    // A grid brought back before the old cells are gone lays out only the new.
    grid->SetActive(true);
    grid->GetComponent<W::Grid>()->Reposition();
    EXPECT_EQ(X(fresh[0]), first);
    EXPECT_EQ(X(fresh[1]), second);

    // The grid is switched off again so that RevealList has to bring it back. That happens on the
    // next frame and not within the call, and by then only the two new cells are left.
    grid->SetActive(false);
    RevealList(grid);
    EXPECT_FALSE(grid->ActiveSelf());
    Frames(1);
    EXPECT_TRUE(grid->ActiveSelf());
    EXPECT_EQ(grid->GetTransform().ChildCount(), 2u);
    EXPECT_EQ(X(fresh[0]), first);
    EXPECT_EQ(X(fresh[1]), second);
}

TEST_F(ListsTest, TheScrollViewReturnsAtTheFrameAskedForAndAHiddenGridStaysHidden) {
    struct Case {
        ListReveal reveal;
        int returnsAtFrame;  // 0: never within ten frames
    };
    // The grid is revealed on the frame after the call, and the number counts further frames from
    // there: 0 returns the view at frame 1, 2 at frame 3, and -1 not at all. The last row returns
    // the view although its grid stays hidden.
    const std::vector<Case> cases = {
        {{.resetScrollAfter = 0}, 1},
        {{.resetScrollAfter = 1}, 2},
        {{.resetScrollAfter = 2}, 3},
        {{.resetScrollAfter = -1}, 0},
        {{.resetScrollAfter = 0, .showGrid = false}, 1},
    };
    for (const auto& c : cases) {
        // The return in the row before has switched the spring off, and left like that it would be
        // read as a return in the first frame of this one.
        scroll->GetComponent<W::SpringPosition>()->SetEnabled(true);
        ClearList(grid);
        AddCells(1, "cell");
        RevealList(grid, c.reveal);
        int at = 0;
        for (int frame = 1; frame <= 10 && !at; ++frame) {
            Frames(1);
            if (Returned()) at = frame;
        }
        EXPECT_EQ(at, c.returnsAtFrame) << c.reveal.resetScrollAfter;
        EXPECT_EQ(grid->ActiveSelf(), c.reveal.showGrid) << c.reveal.resetScrollAfter;
    }
}

TEST_F(ListsTest, AGridOrScrollViewDestroyedBeforeTheRevealIsLeftAlone) {
    // The grid gone before its next frame: nothing runs on it.
    ClearList(grid);
    RevealList(grid, {.resetScrollAfter = 2});
    // The grid goes before any frame has run, so both the reveal and the return two frames later
    // are still pending. Five frames cover them both.
    Engine::Destroy(grid);
    Frames(5);
    EXPECT_FALSE(Returned());

    // The named scroll view gone between the reveal and its return.
    SceneObject* other = Engine::CreateObject("Other View");
    other->AddComponent<W::ScrollView>();
    SceneObject* list = Engine::CreateObject("List", scroll);
    list->AddComponent<W::Grid>();
    // The list hangs under one scroll view but names another, and the named one is to be used.
    RevealList(list, {.resetScrollAfter = 2, .scroll = other});
    // One frame is enough to reveal the list, while the return is not due until the third, so the
    // named view is destroyed between the two.
    Frames(1);
    Engine::Destroy(other);
    Frames(5);
    EXPECT_TRUE(list->ActiveSelf());
    EXPECT_FALSE(Returned());  // not the scroll view above instead
}

TEST_F(ListsTest, ARebuildFillsEachCellOfTheLayoutAndReportsAMissingLayout) {
    std::vector<int> filled;
    RebuildList(grid, "Components/option", 3, [&](SceneObject&, int i) {
        filled.push_back(i);
        // A row that throws does not stop the rebuild: the row after it is still filled, and the
        // failed row keeps its cell, which makes three in all.
        if (i == 1) throw std::runtime_error("bad row");
    });
    EXPECT_EQ(filled, (std::vector<int>{0, 1, 2}));
    Frames(1);
    EXPECT_EQ(grid->GetTransform().ChildCount(), 3u);

    std::vector<std::string> seen;
    ScopedMissingPartHandler capture([&seen](const std::string& what) { seen.push_back(what); });
    // Two rows are asked for, but the missing layout is reported once and the fill is not called,
    // so no 9 is added. The three cells from before are still cleared away, leaving the grid
    // empty.
    RebuildList(grid, "Components/NoSuchCell", 2, [&](SceneObject&, int) { filled.push_back(9); });
    EXPECT_EQ(seen, std::vector<std::string>{"layout Components/NoSuchCell"});
    EXPECT_EQ(filled.size(), 3u);
    Frames(1);
    EXPECT_EQ(grid->GetTransform().ChildCount(), 0u);
    // The noted miss is dropped so that it is not carried over into another test.
    TakeMissedPaths();
}

}  // namespace
}  // namespace Tarvel::UI::testing
