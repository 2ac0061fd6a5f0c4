/*
 * Feeds touches into the engine and checks which objects hear of them and in what order. A touch
 * is injected and a frame stepped; the router then finds the topmost object under it and calls the
 * handlers there, followed by the global events. Probe objects and global handlers write to one
 * shared log of short strings, so the order between them can be compared as well. Other tests ask
 * the router directly what lies under a point, or follow drag items, buttons and grids through a
 * gesture. Touch positions are relative to the screen centre, while raycasts take screen pixels.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "WidgetFixture.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/render/RenderList.h"
#include "platform/widgets/BoxCollider.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/DragDrop.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/InputHandler.h"
#include "platform/widgets/InputRouter.h"
#include "platform/widgets/Panel.h"
#include "platform/widgets/Sound.h"
#include "platform/widgets/Sprite.h"
#include "platform/widgets/UIEvents.h"

namespace platform::widgets::testing {
namespace {

using engine::Engine;
using engine::SceneObject;
using engine::TouchPhase;
using engine::Vector2;
using Log = std::vector<std::string>;

// A null object becomes "-", so that events which hit nothing can be written in the expected logs.
std::string NameOf(SceneObject* o) {
    return o ? o->Name() : "-";
}

// The casts cut off fractions, which keeps the log text short and exact for whole-number moves.
std::string V(Vector2 v) {
    return std::to_string(static_cast<int>(v.x)) + "," + std::to_string(static_cast<int>(v.y));
}

// Records what reaches its object.
class Probe : public engine::Component, public InputHandler {
  public:
    // Must be set before the first event, since Add writes through it without a check; Box does
    // this for the probes it makes.
    Log* log = nullptr;
    // The answer to WantsDrag. While it is false, a drag that began on this object may be taken by
    // a parent.
    bool drags = false;
    void Add(const std::string& s) { log->push_back(Object().Name() + " " + s); }
    void HandlePress(bool p) override { Add(p ? "press" : "unpress"); }
    void HandleClick() override { Add("click"); }
    void HandleDoubleClick() override { Add("double"); }
    bool WantsDrag(Vector2) const override { return drags; }
    void HandleDragStart() override { Add("dragstart"); }
    void HandleDrag(Vector2 d) override { Add("drag " + V(d)); }
    void HandleDragEnd() override { Add("dragend"); }
    void HandleDragOver(SceneObject* d) override { Add("over " + NameOf(d)); }
    void HandleDragOut(SceneObject* d) override { Add("out " + NameOf(d)); }
    void HandleDrop(SceneObject* d) override { Add("drop " + NameOf(d)); }
};

// One touch event of a sequence; Play spends one frame on each.
struct Step {
    TouchPhase phase;
    float x, y;  // UI units from the screen centre
};

class InputTest : public WidgetTest {
  protected:
    // The base set-up has to run first: it resets the engine and the application settings and
    // would wipe the root and the screen size set here. With the screen at the design size, one UI
    // unit is one pixel, which the positions in the tests rely on.
    void SetUp() override {
        WidgetTest::SetUp();
        engine::Application::SetScreenSize(engine::UiRoot::kDesignWidth,
                                           engine::UiRoot::kDesignHeight);
        render::SortingLayers::Define({"Dialog"});
        root_ = Engine::CreateObject("UI");
        root_->AddComponent<engine::UiRoot>();
    }

    // A box of w x h at (x, y) under the parent (the UI root by default).
    SceneObject* Box(const std::string& name, float x, float y, float w, float h,
                     SceneObject* parent = nullptr, bool probe = true) {
        auto* o = Engine::CreateObject(name, parent ? parent : root_);
        o->GetTransform().SetLocalPosition({x, y, 0});
        o->AddComponent<BoxCollider>()->SetSize({w, h, 0});
        // Tests that follow drag items or buttons pass probe as false, so that press and click
        // entries do not mix with what they check.
        if (probe) o->AddComponent<Probe>()->log = &events_;
        return o;
    }

    static void Touch(TouchPhase phase, float x, float y, int finger = 0) {
        // The offset moves the origin from the screen corner to the centre, (667, 375). The frame
        // makes the router handle the touch before the next one is injected, so time also advances
        // by a frame per touch.
        engine::Input::Inject({finger, phase, {x + 667, y + 375}});
        Engine::Frame();
    }
    void Play(const std::vector<Step>& steps) {
        for (const auto& s : steps) Touch(s.phase, s.x, s.y);
    }
    // The handlers hold this, so they must be gone before the fixture is; the base TearDown clears
    // the global events for that.
    void RecordGlobals() {
        UIEvents::onPress += [this](SceneObject* o, bool p) {
            events_.push_back("g press " + NameOf(o) + (p ? " 1" : " 0"));
        };
        UIEvents::onClick += [this](SceneObject* o) { events_.push_back("g click " + NameOf(o)); };
        UIEvents::onDragStart +=
            [this](SceneObject* o) { events_.push_back("g dragstart " + NameOf(o)); };
        UIEvents::onDragEnd +=
            [this](SceneObject* o) { events_.push_back("g dragend " + NameOf(o)); };
    }

    // x of an object in the UI root's units.
    float UiX(SceneObject* o) const {
        return root_->GetTransform().InverseTransformPoint(o->GetTransform().Position()).x;
    }

    SceneObject* root_ = nullptr;
    // Shared by the probes and the global handlers; tests clear it between steps to check just the
    // newest events.
    Log events_;
};

TEST_F(InputTest, TouchSequencesBecomeEvents) {
    using P = TouchPhase;
    struct Case {
        const char* name;
        std::vector<Step> steps;
        Log expected;
    };
    // A move of (7, 7), about 10 units, still counts as a tap, while 20 units start a drag. The
    // first drag step covers the whole way from the touch-down, later ones only the difference:
    // 20, then 180, then 10. Starting a drag releases the press and rules out the click. A release
    // far away without a move in between still passes through all the drag steps in one frame.
    const std::vector<Case> cases = {
        {"tap", {{P::Began, 0, 0}, {P::Ended, 0, 0}}, {"A press", "A unpress", "A click"}},
        {"small move is still a tap",
         {{P::Began, 0, 0}, {P::Moved, 6, 6}, {P::Ended, 7, 7}},
         {"A press", "A unpress", "A click"}},
        {"a release far away is a drag",
         {{P::Began, 0, 0}, {P::Ended, 300, 0}},
         {"A press", "A unpress", "A dragstart", "A drag 300,0", "A out A", "A dragend"}},
        {"canceled", {{P::Began, 0, 0}, {P::Canceled, 0, 0}}, {"A press", "A unpress"}},
        {"tap on nothing", {{P::Began, -500, 0}, {P::Ended, -500, 0}}, {}},
        {"drag over another and drop",
         {{P::Began, 0, 0},
          {P::Moved, 20, 0},
          {P::Stationary, 20, 0},
          {P::Moved, 200, 0},
          {P::Ended, 210, 0}},
         {"A press", "A unpress", "A dragstart", "A drag 20,0", "A drag 180,0", "A out A",
          "B over A", "A drag 10,0", "B drop A", "A dragend"}},
    };
    // Only A takes drags. B does not, yet it still hears of a drag that passes over it or is
    // dropped on it.
    Box("A", 0, 0, 100, 100)->GetComponent<Probe>()->drags = true;
    Box("B", 200, 0, 100, 100);
    for (const auto& c : cases) {
        events_.clear();
        for (int i = 0; i < 10; ++i) Engine::Frame();  // no double clicks across cases
        Play(c.steps);
        EXPECT_EQ(events_, c.expected) << c.name;
        // Each sequence, the canceled one included, must leave no touch behind, or the next case
        // would start with a finger still down.
        EXPECT_TRUE(InputRouter::ActiveTouches().empty()) << c.name;
    }
}

TEST_F(InputTest, GlobalEventsFollowTheObjectsHandlersAndCanBeRemoved) {
    Box("A", 0, 0, 100, 100);
    RecordGlobals();
    Play({{TouchPhase::Began, 0, 0}, {TouchPhase::Ended, 0, 0}});
    // For each event the object's own handler comes first and the global one directly after,
    // before the next event begins.
    EXPECT_EQ(events_,
              (Log{"A press", "g press A 1", "A unpress", "g press A 0", "A click", "g click A"}));

    // A tap over nothing still reaches the screens, with no object.
    events_.clear();
    Play({{TouchPhase::Began, -500, 0}, {TouchPhase::Ended, -500, 0}});
    EXPECT_EQ(events_, (Log{"g press - 1", "g press - 0", "g click -"}));

    int clicks = 0;
    // The token stands for this one handler. After its removal the second tap leaves the count at
    // 1.
    const auto token = UIEvents::onClick.Add([&](SceneObject*) { ++clicks; });
    Play({{TouchPhase::Began, 0, 0}, {TouchPhase::Ended, 0, 0}});
    UIEvents::onClick.Remove(token);
    Play({{TouchPhase::Began, 0, 0}, {TouchPhase::Ended, 0, 0}});
    EXPECT_EQ(clicks, 1);
}

TEST_F(InputTest, DoubleClickNeedsTheSameObjectWithinTheInterval) {
    Box("A", 0, 0, 100, 100);
    Box("B", 200, 0, 100, 100);
    // A tap takes two frames, so taps played back to back fall within the interval, whereas ten
    // idle frames exceed it.
    auto tap = [&](float x) { Play({{TouchPhase::Began, x, 0}, {TouchPhase::Ended, x, 0}}); };
    tap(0);
    tap(0);  // two frames later: within 0.25 s
    tap(0);  // a third tap starts a new pair
    EXPECT_EQ(std::count(events_.begin(), events_.end(), "A double"), 1);
    events_.clear();
    for (int i = 0; i < 10; ++i) Engine::Frame();
    tap(0);
    // The tap on B comes between two on A and breaks the pair, and the next pair is broken by the
    // wait. That leaves three single clicks on A and no double.
    tap(200);
    tap(0);
    for (int i = 0; i < 10; ++i) Engine::Frame();
    tap(0);
    EXPECT_EQ(std::count(events_.begin(), events_.end(), "A double"), 0);
    EXPECT_EQ(std::count(events_.begin(), events_.end(), "A click"), 3);
}

TEST_F(InputTest, TheTopmostHitWins) {
    // Panels: sorting layer first, then sorting order (only where used), then
    // depth; inside a panel the widget depth; then hierarchy order.
    auto* low = Engine::CreateObject("Low", root_);
    // The two boxes cover the same spot, so the panels alone decide. Low has the greater depth, 50
    // against 1, and each rule above depth has to beat it.
    low->AddComponent<Panel>()->SetDepth(50);
    auto* dialog = Engine::CreateObject("Dialog", root_);
    auto* dp = dialog->AddComponent<Panel>();
    dp->SetDepth(1);
    dp->SetSortingLayer("Dialog");
    auto* a = Box("A", 0, 0, 100, 100, low);
    auto* b = Box("B", 0, 0, 100, 100, dialog);
    // The sorting layer outranks depth. Back on the default layer, depth decides and A wins, until
    // the dialog's sorting order lifts it again.
    EXPECT_EQ(InputRouter::Raycast({667, 375}), b);
    dp->SetSortingLayer("Default");
    EXPECT_EQ(InputRouter::Raycast({667, 375}), a);
    dp->SetUseSortingOrder(true);
    dp->SetSortingOrder(1);
    EXPECT_EQ(InputRouter::Raycast({667, 375}), b);

    // Inside one panel: widget depth beats hierarchy order.
    auto* c = Box("C", 0, 0, 100, 100, low);
    auto* d = Box("D", 0, 0, 100, 100, low);
    // Puts Low back on top, so the next checks compare widgets inside that one panel.
    dp->SetUseSortingOrder(false);
    // C has the greater depth and wins although D was created after it; lowered to 1, it loses to
    // D's 2.
    c->AddComponent<Sprite>()->SetDepth(5);
    d->AddComponent<Sprite>()->SetDepth(2);
    EXPECT_EQ(InputRouter::Raycast({667, 375}), c);
    c->GetComponent<Sprite>()->SetDepth(1);
    EXPECT_EQ(InputRouter::Raycast({667, 375}), d);
    // Inactive objects and disabled colliders take nothing.
    d->SetActive(false);
    c->GetComponent<BoxCollider>()->SetEnabled(false);
    EXPECT_EQ(InputRouter::Raycast({667, 375}), a);
}

TEST_F(InputTest, ClippingPanelsHideWhatIsOutsideTheirRectangle) {
    auto* view = Engine::CreateObject("View", root_);
    auto* panel = view->AddComponent<Panel>();
    panel->SetClipping(Panel::Clipping::Rect);
    panel->SetClipRegion({0, 0}, {300, 100});
    // Covers x 100 to 200, while the clip ends at 150. The point at 120 is in both. The one at 160
    // is in the box but clipped away, so the touch falls to what lies behind.
    auto* cell = Box("Cell", 150, 0, 100, 100, view);
    auto* behind = Box("Behind", 150, 0, 300, 300, nullptr);
    EXPECT_EQ(InputRouter::Raycast({667 + 120, 375}), cell);    // inside both
    EXPECT_EQ(InputRouter::Raycast({667 + 160, 375}), behind);  // clipped away
    // Moves the clip to run from -50 to 250, which brings the point at 160 back into view.
    panel->SetClipOffset({100, 0});
    EXPECT_EQ(InputRouter::Raycast({667 + 160, 375}), cell);
    EXPECT_FALSE(InputRouter::IsOverUi({5, 5}));
}

TEST_F(InputTest, HitTargetWidgetsUseTheirRectangleAndPivot) {
    auto* holder = Engine::CreateObject("Holder", root_);
    auto* o = Engine::CreateObject("W", holder);
    auto* s = o->AddComponent<Sprite>();
    // With the pivot at the bottom left, the rectangle runs from the object's position 100 to the
    // right and 50 up, so a point 10 to the left misses it.
    s->SetSize(100, 50);
    s->SetPivot(Pivot::BottomLeft);
    EXPECT_EQ(InputRouter::Raycast({667 + 10, 375 + 10}), nullptr);
    // There is no collider here: the widget's own rectangle takes touches once this flag is set,
    // and before that the same point finds nothing.
    s->SetHitTarget(true);
    EXPECT_EQ(InputRouter::Raycast({667 + 10, 375 + 10}), o);
    EXPECT_EQ(InputRouter::Raycast({667 - 10, 375 + 10}), nullptr);
    // Scale and rotation of the parents count.
    holder->GetTransform().SetLocalScale({2, 2, 1});
    // At double scale the rectangle is 200 by 100, so (150, 90) is inside; unscaled it would be
    // well outside.
    EXPECT_EQ(InputRouter::Raycast({667 + 150, 375 + 90}), o);
    holder->GetTransform().SetLocalScale({1, 1, 1});
    holder->GetTransform().SetLocalEulerAngles({0, 0, 90});
    // A quarter turn swings the rectangle to the left of the pivot. The point (-10, 10), a miss
    // before, is (10, 10) in the widget's own axes.
    EXPECT_EQ(InputRouter::Raycast({667 - 10, 375 + 10}), o);
}

TEST_F(InputTest, WorldHitsComeAfterTheUi) {
    auto* world = Engine::CreateObject("Tree");
    world->AddComponent<Probe>()->log = &events_;
    // Stands in for a scene lookup: it returns the tree for the left half of the screen. The tree
    // has no collider, so the first tap can reach its probe only through this function.
    InputRouter::SetWorldRaycaster([&](Vector2 p) { return p.x < 667 ? world : nullptr; });
    Box("A", 0, 0, 100, 100);
    Play({{TouchPhase::Began, -300, 0}, {TouchPhase::Ended, -300, 0}});
    Play({{TouchPhase::Began, 0, 0}, {TouchPhase::Ended, 0, 0}});
    EXPECT_EQ(events_,
              (Log{"Tree press", "Tree unpress", "Tree click", "A press", "A unpress", "A click"}));
}

// A screen without a UI root (a panel at a scene root, in one unit per pixel
// around the origin) takes touches only through a screen mapping, and then
// also converts drags to world units.
TEST_F(InputTest, PanelRootsWithoutAUiRootNeedAScreenMapping) {
    auto* screen = Engine::CreateObject("Screen");
    screen->AddComponent<Panel>();
    Box("Plain", 400, 0, 100, 100, screen);
    // Takes away the root made by SetUp, so the panel at the scene root is all that is left for
    // touches to find.
    Engine::Destroy(root_);
    Engine::Frame();
    Play({{TouchPhase::Began, 400, 0}, {TouchPhase::Ended, 400, 0}});
    EXPECT_TRUE(events_.empty());
    engine::Vector3 world;
    // Without a mapping the conversion must report failure, so callers have to check the result
    // before they use the point.
    EXPECT_FALSE(InputRouter::ScreenToUiWorld({667 + 400, 375}, world));

    // Undoes the offset that Touch adds: pixel (667, 375) is the origin, so x 1067 becomes 400.
    InputRouter::SetScreenMapping([](Vector2 p) {
        return engine::Vector3{p.x - 667, p.y - 375, 0};
    });
    Play({{TouchPhase::Began, 400, 0}, {TouchPhase::Ended, 400, 0}});
    EXPECT_EQ(events_, (Log{"Plain press", "Plain unpress", "Plain click"}));
    ASSERT_TRUE(InputRouter::ScreenToUiWorld({667 + 400, 375 + 20}, world));
    EXPECT_FLOAT_EQ(world.x, 400);
    EXPECT_FLOAT_EQ(world.y, 20);
    // A root without a panel is not a screen.
    events_.clear();
    // The mapping is still set here, so the missing panel is the one reason why this box hears
    // nothing.
    Box("Loose", -400, 0, 100, 100, Engine::CreateObject("World"));
    Play({{TouchPhase::Began, -400, 0}, {TouchPhase::Ended, -400, 0}});
    EXPECT_TRUE(events_.empty());
}

TEST_F(InputTest, DragsGoToTheNearestParentThatWantsThem) {
    auto* list = Box("List", 0, 0, 600, 200);
    list->GetComponent<Probe>()->drags = true;
    auto* cell = Box("Cell", 0, 0, 100, 100, list);
    auto* item = cell->AddComponent<DragDropItem>();
    // Makes the item take upward and downward drags and leave sideways ones to a parent. The
    // object's probe declines drags, so it is the item that decides for the cell.
    item->SetRestriction(DragDropItem::Restriction::Vertical);
    RecordGlobals();
    // Sideways: the list scrolls; the cell's press is released first.
    Play({{TouchPhase::Began, 0, 0}, {TouchPhase::Moved, 30, 5}, {TouchPhase::Ended, 30, 5}});
    // The press goes to the cell, the object hit, and the drag to the list, its nearest parent
    // that wants it. The finger is still over the cell at the end, so the cell gets the drop.
    EXPECT_EQ(events_, (Log{"Cell press", "g press Cell 1", "Cell unpress", "g press Cell 0",
                            "List dragstart", "g dragstart List", "List drag 30,5",
                            "Cell drop List", "List dragend", "g dragend List"}));
    // Upwards: the cell's item takes it.
    events_.clear();
    Play({{TouchPhase::Began, 0, 0}, {TouchPhase::Moved, 5, 30}, {TouchPhase::Ended, 5, 30}});
    // The global event shows which object was chosen, and the list must not have started a drag as
    // well.
    EXPECT_NE(std::find(events_.begin(), events_.end(), "g dragstart Cell"), events_.end());
    EXPECT_EQ(std::find(events_.begin(), events_.end(), "List dragstart"), events_.end());
}

// A drag item that records its hooks.
class Cell : public DragDropItemOf<Cell> {
  public:
    // The test sets this on the source; copies get it in OnClone.
    Log* log = nullptr;
    std::string payload;
    // Runs on the copy, with the item it was made from as source. It takes over the log before
    // writing to it, and the cast relies on the source being a Cell too.
    void OnClone(DragDropItem& source) override {
        log = static_cast<Cell&>(source).log;
        payload = static_cast<Cell&>(source).payload;
        log->push_back("clone " + Object().Name() + (IsCopy() ? " copy" : ""));
    }
    void OnDragDropEnd() override { log->push_back("end " + payload); }
    void OnDragDropRelease(SceneObject* surface) override {
        // Writes the entry before calling the base, whose normal release handling still has to
        // run.
        log->push_back("release " + NameOf(surface));
        DragDropItem::OnDragDropRelease(surface);
    }
};

TEST_F(InputTest, CloneOnDragMovesACopyInItsCurrentState) {
    auto* row = Box("Row", 300, 0, 200, 100, nullptr, false);
    row->AddComponent<DragDropRoot>();
    auto* source = Box("Recipe", 0, 0, 100, 100, nullptr, false);
    // Switched off while the cell is added and on again before the drag. A copy made from an
    // earlier state would show the hint hidden.
    auto* hint = Engine::CreateObject("Hint", source);
    hint->SetActive(false);
    auto* cell = source->AddComponent<Cell>();
    cell->log = &events_;
    cell->payload = "wheat";
    cell->SetCloneOnDrag(true);
    hint->SetActive(true);  // the state the copy must show

    Touch(TouchPhase::Began, 0, 0);
    Touch(TouchPhase::Moved, 50, 0);
    // Cloning happens when the drag begins, and neither the press nor the first move leaves
    // another entry, since these boxes have no probes.
    ASSERT_EQ(events_, (Log{"clone Recipe copy"}));
    DragDropItem* moving = cell->Moving();
    ASSERT_NE(moving, nullptr);
    ASSERT_NE(moving, cell);
    SceneObject* copy = &moving->Object();
    EXPECT_TRUE(copy->Find("Hint")->ActiveSelf());
    EXPECT_EQ(copy->Parent(), row);  // lives under the drag root while dragged
    EXPECT_NEAR(UiX(copy), 50, 1e-3);
    // The copy sits right under the finger. With its collider off, touches reach what lies beneath
    // it, and the row can be found as the drop target.
    EXPECT_FALSE(copy->GetComponent<BoxCollider>()->Enabled());
    // With clone-on-drag the source keeps its place and stays usable; the finger moves the copy
    // alone.
    EXPECT_NEAR(UiX(source), 0, 1e-3);  // the source stays

    Touch(TouchPhase::Moved, 300, 0);
    EXPECT_NEAR(UiX(copy), 300, 1e-3);
    Touch(TouchPhase::Ended, 300, 0);
    // The end hook comes before the release hook. The payload shows that the copy carries the
    // source's data, and the surface is the row under the finger.
    EXPECT_EQ(events_, (Log{"clone Recipe copy", "end wheat", "release Row"}));
    // The copy is gone after this frame, so its pointer must not be used from here on.
    Engine::Frame();
    EXPECT_EQ(row->ChildCount(), 0u);  // the copy went away
    EXPECT_TRUE(source->GetComponent<BoxCollider>()->Enabled());
}

TEST_F(InputTest, AnItemLandsOnASurfaceOrGoesHome) {
    auto* list = Engine::CreateObject("List", root_);
    auto* grid = list->AddComponent<Grid>();
    grid->SetCellSize(100, 100);
    auto* first = Box("First", 0, 0, 100, 100, list, false);
    first->AddComponent<DragDropItem>();
    Box("Second", 100, 0, 100, 100, list, false);
    auto* bin = Box("Bin", 0, -300, 100, 100, nullptr, false);
    bin->AddComponent<DragDropSurface>();
    // Lets the new objects start and the grid lay out its cells before the first touch.
    Engine::Frame();

    // Dropped over nothing: back in its place, first in the list.
    Play({{TouchPhase::Began, 0, 0}, {TouchPhase::Moved, 0, 150}, {TouchPhase::Ended, 0, 150}});
    // Three things are restored: the parent, the place among the siblings and the position in the
    // cell.
    EXPECT_EQ(first->Parent(), list);
    EXPECT_EQ(first->SiblingIndex(), 0u);
    EXPECT_FLOAT_EQ(first->GetTransform().LocalPosition().y, 0);
    // Dropped on the surface: it moves there and the list closes up.
    Play({{TouchPhase::Began, 0, 0}, {TouchPhase::Moved, 0, -150}, {TouchPhase::Ended, 0, -300}});
    EXPECT_EQ(first->Parent(), bin);
    // With First gone, the grid moves Second from the second cell, x 100, into the first at x 0.
    EXPECT_FLOAT_EQ(list->Find("Second")->GetTransform().LocalPosition().x, 0);
    EXPECT_TRUE(first->GetComponent<BoxCollider>()->Enabled());
}

TEST_F(InputTest, ButtonsShowTheirStateAndIgnoreTapsWhenDisabled) {
    auto* o = Box("Btn", 0, 0, 100, 100, nullptr, false);
    auto* sprite = o->AddComponent<Sprite>();
    auto* button = o->AddComponent<Button>();
    int clicks = 0;
    button->OnClick().Add([&] { ++clicks; });
    std::vector<std::string> sounds;
    // Replaces real playback with a list of clip names. The function refers to a local vector, so
    // it must be taken out again at the end of the test.
    Sound::SetPlayer([&](const std::string& clip, float) { sounds.push_back(clip); });
    button->SetClickSound("se_click");
    // Applied to the sprite at once, since the button is neither pressed nor disabled.
    button->SetDefaultColor({1, 0, 0, 1});
    EXPECT_EQ(sprite->Color(), (engine::Color{1, 0, 0, 1}));
    Touch(TouchPhase::Began, 0, 0);
    // The pressed colour lasts from touch-down to release, and the default comes back with the
    // click.
    EXPECT_EQ(sprite->Color(), button->PressedColor());
    Touch(TouchPhase::Ended, 0, 0);
    EXPECT_EQ(sprite->Color(), (engine::Color{1, 0, 0, 1}));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(sounds, (std::vector<std::string>{"se_click"}));

    // Disabled: grey, and touches pass to what lies below.
    auto* below = Box("Below", 0, 0, 300, 300);
    // Puts the button after the box in hierarchy order. If it still took touches while disabled,
    // it would be the one hit.
    root_->SetAsLastSibling();
    o->SetAsLastSibling();
    button->SetInteractable(false);
    EXPECT_EQ(sprite->Color(), button->DisabledColor());
    Play({{TouchPhase::Began, 0, 0}, {TouchPhase::Ended, 0, 0}});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(events_, (Log{"Below press", "Below unpress", "Below click"}));
    (void)below;
    // The fixture does not reset the sound player, and the one set above would outlive the vector
    // it writes to.
    Sound::SetPlayer({});
}

TEST_F(InputTest, HandlersThatThrowOrDestroyDoNotBreakRouting) {
    auto* a = Box("A", 0, 0, 100, 100);
    // Throws on the press and again on the release. Both must be caught and logged, so that the
    // release and the click still follow.
    UIEvents::onPress += [&](SceneObject*, bool) { throw std::runtime_error("bad handler"); };
    // Destroys the object in the middle of its own click; the router must not touch it again
    // afterwards.
    UIEvents::onClick += [&](SceneObject* o) { Engine::DestroyImmediate(o); };
    Play({{TouchPhase::Began, 0, 0}, {TouchPhase::Ended, 0, 0}});
    EXPECT_EQ(events_, (Log{"A press", "A unpress", "A click"}));
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Error, "bad handler"));
    Play({{TouchPhase::Began, 0, 0}, {TouchPhase::Ended, 0, 0}});  // a is gone
    // Still the three entries of the first tap: the second one finds no object, so no probe is
    // left to write.
    EXPECT_EQ(events_.size(), 3u);
    (void)a;
}

}  // namespace
}  // namespace platform::widgets::testing
