/*
 * Checks the 2D collision layer through real scene objects: ray and point queries first, then the
 * trigger pass with its enter and exit events. A test places colliders with Make and either
 * queries them at once or runs a pass through Physics2D::Simulate or Engine::Frame. Recorder
 * components write what they hear to one shared list, which Take reads and empties, so a check
 * sees what happened since the last one. The engine and the known pairs are shared by the process,
 * so the fixture clears both between tests.
 */
#include "platform/physics2d/Physics2D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/base/Errors.h"
#include "platform/base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"

namespace platform::physics2d {
namespace {

using engine::Engine;
using engine::SceneObject;
using engine::Vector3;

// One list for all recorders, so the order of events between different objects can be checked and
// not just their number.
std::vector<std::string>& Events() {
    static std::vector<std::string> e;
    return e;
}

// Writes "<self>+<other>" on enter and "<self>-<other>" on exit.
class Recorder : public engine::Component, public TriggerReceiver2D {
  public:
    // Optional extra action on enter. It runs after the event has been written, so a handler that
    // throws or destroys an object still leaves its line in the list.
    std::function<void(Collider2D&)> onEnter;
    void OnTriggerEnter2D(Collider2D& self, Collider2D& other) override {
        Events().push_back(self.Object().Name() + "+" + other.Object().Name());
        if (onEnter) onEnter(other);
    }
    void OnTriggerExit2D(Collider2D& self, Collider2D& other) override {
        Events().push_back(self.Object().Name() + "-" + other.Object().Name());
    }

  protected:
    // Marks where the component's update falls in a frame, in the same list as the trigger events.
    void OnUpdate() override { Events().push_back(Object().Name() + ".Update"); }
};

class Physics2DTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Engine::Reset();
        Events().clear();
    }
    void TearDown() override {
        // The engine is reset first, so the pass that follows finds no colliders and drops the
        // remaining pairs. The list is cleared last, in case that pass wrote to it.
        Engine::Reset();
        Physics2D::Simulate();  // forget the pairs of this test
        Events().clear();
    }
    template <class C>
    static C* Make(const std::string& name, Vector3 at, std::int32_t layer = 0) {
        SceneObject* o = Engine::CreateObject(name);
        // Position and layer are set before the collider is added, so it starts out in its final
        // place.
        o->GetTransform().SetPosition(at);
        o->SetLayer(layer);
        return o->AddComponent<C>();
    }
    static std::vector<std::string> Take() {
        auto e = Events();
        Events().clear();
        return e;
    }
};

// ---- ray casts and point queries ----------------------------------------------

TEST_F(Physics2DTest, RaycastHitTable) {
    // Spans -1 to 1, so a ray from x = -5 meets it after 4. The circle starts at 4 and the diamond
    // at 9, which gives 9 and 14 on the same ray.
    Make<BoxCollider2D>("Box", {0, 0, 0})->SetSize({2, 2});
    Make<CircleCollider2D>("Circle", {5, 0, 0}, 8)->SetRadius(1);
    Make<PolygonCollider2D>("Diamond", {10, 0, 0})
        ->SetPoints({{-1, 0}, {0, -0.5f}, {1, 0}, {0, 0.5f}});
    // An L: the notch at the top right (x 0..2, y 1..2) is outside.
    Make<PolygonCollider2D>("L", {0, 5, 0})
        ->SetPoints({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}});
    // A unit box turned 45 degrees under a parent scaled 2: a diamond of
    // half-diagonal sqrt(2).
    SceneObject* parent = Engine::CreateObject("Parent");
    parent->GetTransform().SetLocalScale({2, 2, 1});
    SceneObject* turned = Engine::CreateObject("Turned", parent);
    turned->GetTransform().SetPosition({0, -5, 0});
    turned->GetTransform().SetLocalEulerAngles({0, 0, 45});
    turned->AddComponent<BoxCollider2D>();

    // The second mask has every bit set except bit 8, the circle's layer.
    const std::uint32_t all = Physics2D::kAllLayers, noLayer8 = ~(1u << 8);
    const float inf = INFINITY;
    struct Case {
        Vector2 origin, dir;
        float distance;
        std::uint32_t mask;
        std::vector<std::pair<std::string, float>> hits;
    };
    // The near misses are close on purpose. For the diamond, |dx| + |dy| / 0.5 must not exceed 1:
    // (10, 0.4) gives 0.8 and is inside, (10.6, 0.3) gives 1.2 and is outside. For the turned box,
    // |dx| + |dy| is held against 1.414: (0.8, -4.2) gives 1.6 and is outside. A ray that starts
    // inside a shape hits it at distance 0, and a zero direction asks about the origin alone.
    const Case cases[] = {
        {{-5, 0}, {1, 0}, inf, all, {{"Box", 4}, {"Circle", 9}, {"Diamond", 14}}},
        {{-5, 0}, {2, 0}, 10, all, {{"Box", 4}, {"Circle", 9}}},  // direction length ignored
        {{-5, 0}, {1, 0}, inf, noLayer8, {{"Box", 4}, {"Diamond", 14}}},
        {{0, 0}, {1, 0}, inf, all, {{"Box", 0}, {"Circle", 4}, {"Diamond", 9}}},  // starts inside
        {{0, 0}, {0, 0}, inf, all, {{"Box", 0}}},                                 // a point query
        {{0, 0}, {1, 0}, 0, all, {{"Box", 0}}},
        {{10, 0.4f}, {0, 0}, inf, all, {{"Diamond", 0}}},
        {{10.6f, 0.3f}, {0, 0}, inf, all, {}},
        {{1.5f, 6.5f}, {0, 0}, inf, all, {}},  // in the notch of the L
        {{0.5f, 6.5f}, {0, 0}, inf, all, {{"L", 0}}},
        {{1.5f, 10}, {0, -1}, inf, all, {{"L", 4}}},
        {{0.5f, 10},
         {0, -1},
         inf,
         all,
         {{"L", 3}, {"Box", 9}, {"Turned", 15 - (std::sqrt(2.0f) - 0.5f)}}},
        {{0, -3.7f}, {0, 0}, inf, all, {{"Turned", 0}}},
        {{0.8f, -4.2f}, {0, 0}, inf, all, {}},
        {{-3, -5}, {1, 0}, inf, all, {{"Turned", 3 - std::sqrt(2.0f)}}},
        {{NAN, 0}, {1, 0}, inf, all, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "origin " << c.origin.x << "," << c.origin.y << " dir "
                                          << c.dir.x << "," << c.dir.y);
        const auto hits = Physics2D::RaycastAll(c.origin, c.dir, c.distance, c.mask);
        // ASSERT, because the loop below indexes both lists by the same number.
        ASSERT_EQ(hits.size(), c.hits.size());
        for (std::size_t i = 0; i < hits.size(); ++i) {
            // Compared by position, so the hits must also come nearest first.
            EXPECT_EQ(hits[i].collider->Object().Name(), c.hits[i].first);
            EXPECT_NEAR(hits[i].distance, c.hits[i].second, 1e-3);
        }
    }
    const auto first = Physics2D::RaycastAll({-5, 0}, {1, 0});
    // Distance and mask are left to their defaults here. The hit is on the left side of the box,
    // whose normal points back towards the ray's origin.
    EXPECT_NEAR(first[0].point.x, -1, 1e-4);
    EXPECT_NEAR(first[0].normal.x, -1, 1e-4);
}

TEST_F(Physics2DTest, QueriesFollowTransformsAndActivity) {
    auto* a = Make<BoxCollider2D>("A", {0, 0, 0});
    auto* b = Make<BoxCollider2D>("B", {0.25f, 0, 0});
    auto* c = Make<CircleCollider2D>("C", {0, 0, 0});
    // Compared as a list, so the order counts too: the shapes come back in the order they were
    // made.
    EXPECT_EQ(Physics2D::OverlapPointAll({0.1f, 0}), (std::vector<Collider2D*>{a, b, c}));

    a->GetTransform().SetPosition({20, 0, 0});  // seen at once, without a frame
    EXPECT_EQ(Physics2D::OverlapPointAll({0.1f, 0}), (std::vector<Collider2D*>{b, c}));
    EXPECT_TRUE(a->OverlapPoint({20.5f, 0.5f}));  // edges count
    b->SetEnabled(false);
    c->Object().SetActive(false);
    EXPECT_TRUE(Physics2D::OverlapPointAll({0.1f, 0}).empty());
    // A disabled collider answers no to a direct question as well, not just in searches over the
    // scene.
    EXPECT_FALSE(b->OverlapPoint({0.1f, 0}));
    c->Object().SetActive(true);
    EXPECT_EQ(Physics2D::OverlapPointAll({0.1f, 0}), (std::vector<Collider2D*>{c}));
    c->SetRadius(3);
    // Radius 3 around x = 1 reaches from -2 to 4, which gives the point at 3.9 and the bounds
    // starting at -2 with width 6.
    c->SetOffset({1, 0});
    EXPECT_TRUE(c->OverlapPoint({3.9f, 0}));
    const engine::Rect bounds = c->Bounds();
    EXPECT_NEAR(bounds.x, -2, 1e-4);
    EXPECT_NEAR(bounds.width, 6, 1e-4);
    // Scaling the object scales the shape.
    a->GetTransform().SetLocalScale({4, 1, 1});
    // At x = 20 with scale 4 the unit box reaches from 18 to 22.
    EXPECT_TRUE(a->OverlapPoint({21.9f, 0}));
    // A and C; the disabled B is not counted.
    EXPECT_EQ(Physics2D::ColliderCount(), 2u);
}

// The bodies follow changes anywhere up the chain: a parent or grandparent
// moved or scaled, the object moved under another parent, a move back.
TEST_F(Physics2DTest, QueriesFollowParentsAndReparenting) {
    SceneObject* top = Engine::CreateObject("Top");
    SceneObject* parent = Engine::CreateObject("Parent", top);
    SceneObject* other = Engine::CreateObject("Other");
    other->GetTransform().SetPosition({-10, 0, 0});
    SceneObject* o = Engine::CreateObject("O", parent);
    auto* c = o->AddComponent<BoxCollider2D>();
    // Counts what lies at height 0.1, slightly off centre so that no edge is involved.
    const auto at = [](float x) { return Physics2D::OverlapPointAll({x, 0.1f}).size(); };
    EXPECT_EQ(at(0.1f), 1u);
    Engine::Frame();
    parent->GetTransform().SetLocalPosition({5, 0, 0});
    EXPECT_EQ(at(0.1f), 0u);
    EXPECT_EQ(at(5.1f), 1u);
    top->GetTransform().SetLocalPosition({0, 3, 0});
    EXPECT_EQ(Physics2D::OverlapPointAll({5.1f, 3.1f}).size(), 1u);
    // The parent's local x of 5 is scaled by 3 to 15 and the box becomes 3 wide, so it covers 13.5
    // to 16.5 and includes 16.4.
    top->GetTransform().SetLocalScale({3, 1, 1});
    EXPECT_TRUE(c->OverlapPoint({16.4f, 3.1f}));
    Engine::Frame();
    // With false the local position is kept and not the place in the world, so the box jumps to
    // its new parent at -10 and covers -10.5 to -9.5.
    o->SetParent(other, false);
    EXPECT_TRUE(c->OverlapPoint({-9.9f, 0.1f}));
    EXPECT_FALSE(c->OverlapPoint({16.4f, 3.1f}));
    o->SetParent(nullptr, false);
    EXPECT_TRUE(c->OverlapPoint({0.1f, 0.1f}));
    o->GetTransform().SetLocalPosition({0, 0, 0});  // the same place: nothing moves
    EXPECT_TRUE(c->OverlapPoint({0.1f, 0.1f}));
    // Under a parent again, then moved away before its old parents go.
    o->SetParent(parent, false);
    EXPECT_TRUE(c->OverlapPoint({16.4f, 3.1f}));
    o->SetParent(other, false);
    // Takes the former parent along with it. The collider left that branch just before, so it must
    // survive and go on following `other`.
    Engine::DestroyImmediate(top);
    Engine::Frame();
    EXPECT_TRUE(c->OverlapPoint({-9.9f, 0.1f}));
    other->GetTransform().SetLocalPosition({-20, 0, 0});
    EXPECT_EQ(at(-19.9f), 1u);
}

TEST_F(Physics2DTest, DegenerateAndTemplateShapes) {
    auto* p = Make<PolygonCollider2D>("P", {});
    // No points, a line, three points in a row, and points that all but coincide. Such outlines
    // enclose nothing, so even a query on one of their points finds nothing.
    const std::vector<std::vector<Vector2>> noArea = {
        {}, {{0, 0}, {1, 1}}, {{0, 0}, {1, 1}, {2, 2}}, {{0, 0}, {0, 0}, {0, 0}, {1e-5f, 0}}};
    for (const auto& pts : noArea) {
        p->SetPoints(pts);
        EXPECT_TRUE(Physics2D::OverlapPointAll({0.5f, 0.5f}).empty());
        EXPECT_TRUE(Physics2D::OverlapPointAll({0, 0}).empty());
    }
    // A convex polygon of 12 points (more than one Box2D polygon holds).
    std::vector<Vector2> circle;
    // The factor is a twelfth of a full turn, so the points lie evenly on a circle of radius 2.
    for (int i = 0; i < 12; ++i)
        circle.push_back({std::cos(i * 0.5235988f) * 2, std::sin(i * 0.5235988f) * 2});
    p->SetPoints(circle);
    // These points lie within the outline, whose sides come no closer to the centre than about
    // 1.93. (1.9, 1.9) is about 2.69 away and must miss.
    for (Vector2 q : {Vector2{0, 0}, Vector2{1.8f, 0}, Vector2{-1.2f, -1.2f}, Vector2{0, 1.9f}})
        EXPECT_EQ(Physics2D::OverlapPointAll(q).size(), 1u) << q.x << "," << q.y;
    EXPECT_TRUE(Physics2D::OverlapPointAll({1.9f, 1.9f}).empty());

    p->ReadProperties(nlohmann::json::parse(
        R"({"isTrigger": true, "moving": true, "offset": [1, 0], "points": [[0,0],[1,0],[0,1]]})"));
    EXPECT_TRUE(p->IsTrigger());
    EXPECT_TRUE(p->IsMoving());
    // The offset moves the triangle one to the right, so this point is (0.2, 0.2) in the
    // triangle's own coordinates.
    EXPECT_TRUE(p->OverlapPoint({1.2f, 0.2f}));
    // A point needs two numbers; one with a single number is refused with an exception.
    EXPECT_THROW(p->ReadProperties(nlohmann::json::parse(R"({"points": [[0]]})")), FormatException);
}

// ---- trigger events -------------------------------------------------------------

TEST_F(Physics2DTest, TriggerEventTimeline) {
    // Two fields side by side, a third far off, and the drag picture, which
    // moves; the fields are triggers that stand still.
    auto* f1 = Make<BoxCollider2D>("F1", {0, 0, 0});
    auto* f2 = Make<BoxCollider2D>("F2", {1.5f, 0, 0});
    auto* solid = Make<BoxCollider2D>("Solid", {10, 0, 0});  // not a trigger
    for (auto* f : {f1, f2}) f->SetTrigger(true);
    auto* drag = Make<CircleCollider2D>("Drag", {-5, 0, 0});
    // The width decides the steps below: F1 ends at 0.5 and F2 begins at 1, so at 0.75 the circle
    // spans 0.45 to 1.05 and touches both.
    drag->SetRadius(0.3f);
    drag->SetMoving(true);
    for (Collider2D* c : std::initializer_list<Collider2D*>{f1, f2, drag, solid})
        c->Object().AddComponent<Recorder>();
    // Two standing triggers that overlap never meet.
    for (float x : {0.0f, 0.2f}) {
        auto* still = Make<BoxCollider2D>("Still", {x, 5, 0});
        still->SetTrigger(true);
        still->Object().AddComponent<Recorder>();
    }

    struct Step {
        Vector3 drag;
        std::vector<std::string> events;
    };
    // A pair is reported to both sides, and once when it begins and once when it ends. The steps
    // build on one another, since each compares with the pairs left by the step before; the last
    // leaves two pairs open for the checks after the loop.
    const Step steps[] = {
        {{-5, 0, 0}, {}},
        {{0, 0, 0}, {"F1+Drag", "Drag+F1"}},
        {{0.2f, 0, 0}, {}},                       // still over F1: nothing new
        {{0.75f, 0, 0}, {"F2+Drag", "Drag+F2"}},  // over both
        {{1.5f, 0, 0}, {"F1-Drag", "Drag-F1"}},
        {{10, 0, 0}, {"F2-Drag", "Drag-F2"}},  // onto a non-trigger: no pair
        {{0.75f, 0, 0}, {"F1+Drag", "Drag+F1", "F2+Drag", "Drag+F2"}},
    };
    for (const Step& s : steps) {
        drag->GetTransform().SetPosition(s.drag);
        Physics2D::Simulate();
        auto got = Take();
        EXPECT_EQ(got, s.events) << "drag at " << s.drag.x;
    }
    EXPECT_EQ(Physics2D::OverlappingPairCount(), 2u);

    // A disabled collider ends its pairs with exits on both sides; a
    // destroyed one ends them silently.
    f1->SetEnabled(false);
    Physics2D::Simulate();
    EXPECT_EQ(Take(), (std::vector<std::string>{"F1-Drag", "Drag-F1"}));
    Engine::DestroyImmediate(&f2->Object());
    Physics2D::Simulate();
    EXPECT_EQ(Take(), std::vector<std::string>{});
    EXPECT_EQ(Physics2D::OverlappingPairCount(), 0u);
}

// Sizes far apart (a field over many small bodies), bodies far off, bodies
// that start or stop moving or being triggers, and standing ones moved: each
// frame the pass
// finds exactly the pairs worked out here directly, each once.
TEST_F(Physics2DTest, PairsMatchADirectTestOfEveryPair) {
    // The test keeps its own record of kind and size, so the expected result does not rely on what
    // the collider reports about its shape.
    struct Shape {
        Collider2D* c;
        bool round;
        float size;  // radius, or the side of a square
    };
    std::vector<Shape> shapes;
    // A fixed seed gives the same scene in each run, so a failure can be repeated.
    unsigned seed = 7;
    const auto next = [&] {
        // Unsigned arithmetic may wrap here. Sixteen of the middle bits divided by 65536 give a
        // value from 0 up to but not including 1.
        seed = seed * 1103515245u + 12345u;
        return static_cast<float>((seed >> 8) & 0xffff) / 65536.0f;
    };
    for (int i = 0; i < 120; ++i) {
        const Vector3 at{next() * 12, next() * 12, 0};
        if (i % 3 == 0) {
            auto* b = Make<BoxCollider2D>("B", at);
            // The first box is the wide field with side 9; the other boxes have sides from 0.2 to
            // 1.2.
            const float side = i == 0 ? 9.0f : 0.2f + next();
            b->SetSize({side, side});
            shapes.push_back({b, false, side});
        } else {
            auto* c = Make<CircleCollider2D>("C", at);
            const float r = 0.05f + next() * 0.4f;
            c->SetRadius(r);
            shapes.push_back({c, true, r});
        }
        shapes.back().c->SetTrigger(i % 2 == 0);
        // At first the moving shapes have odd numbers and the triggers even ones, so no shape is
        // both. The changes at the end of each frame mix the two.
        shapes.back().c->SetMoving(i % 4 == 1);
    }
    auto* far = Make<CircleCollider2D>("Far", {1e4f, -1e4f, 0});
    far->SetMoving(true);
    shapes.push_back({far, true, 0.5f});

    const auto overlap = [](const Shape& a, const Shape& b) {
        const Vector3 pa = a.c->GetTransform().Position(), pb = b.c->GetTransform().Position();
        if (a.round && b.round) return std::hypot(pa.x - pb.x, pa.y - pb.y) < a.size + b.size;
        if (!a.round && !b.round)
            return std::abs(pa.x - pb.x) < (a.size + b.size) / 2 &&
                   std::abs(pa.y - pb.y) < (a.size + b.size) / 2;
        const Shape& box = a.round ? b : a;
        const Shape& circle = a.round ? a : b;
        const Vector3 pc = circle.c->GetTransform().Position(),
                      pq = box.c->GetTransform().Position();
        const float h = box.size / 2;
        // How far the circle's centre lies outside the box along each axis, or 0 within its
        // extent. For a box of side 2 at the origin and a centre at (1.5, 0) that is 0.5 and 0, so
        // a radius above 0.5 overlaps.
        const float dx = std::max(std::abs(pc.x - pq.x) - h, 0.0f),
                    dy = std::max(std::abs(pc.y - pq.y) - h, 0.0f);
        return std::hypot(dx, dy) < circle.size;
    };
    for (int frame = 0; frame < 6; ++frame) {
        Physics2D::Simulate();
        std::size_t expected = 0;
        for (std::size_t i = 0; i < shapes.size(); ++i)
            for (std::size_t j = i + 1; j < shapes.size(); ++j) {
                const Collider2D &a = *shapes[i].c, &b = *shapes[j].c;
                // The rule for a pair: at least one of the two is a trigger and at least one is
                // moving, and the same shape may be both.
                if ((a.IsTrigger() || b.IsTrigger()) && (a.IsMoving() || b.IsMoving()) &&
                    overlap(shapes[i], shapes[j]))
                    ++expected;
            }
        EXPECT_EQ(Physics2D::OverlappingPairCount(), expected) << "frame " << frame;
        // Changes are made after the comparison, so they count from the next pass on. The
        // remainders pick a different group to switch in each frame, and every tenth shape is
        // moved even while it stands still by its flag.
        for (std::size_t i = 0; i < shapes.size(); ++i) {
            Collider2D& c = *shapes[i].c;
            if (c.IsMoving() || i % 10 == 0)
                c.GetTransform().SetPosition({next() * 12, next() * 12, 0});
            if (static_cast<int>(i % 7) == frame % 7) c.SetMoving(!c.IsMoving());
            if (static_cast<int>(i % 5) == frame % 5) c.SetTrigger(!c.IsTrigger());
        }
    }
}

TEST_F(Physics2DTest, PassRunsOncePerFrameBeforeUpdate) {
    auto* field = Make<BoxCollider2D>("Field", {0, 0, 0});
    field->SetTrigger(true);
    field->Object().AddComponent<Recorder>();
    // Has no recorder, so just the field's side of the pair appears in the list.
    auto* walker = Make<BoxCollider2D>("Walker", {0.5f, 0, 0});
    walker->SetMoving(true);
    Engine::Frame();
    EXPECT_EQ(Take(), (std::vector<std::string>{"Field+Walker", "Field.Update"}));
    Engine::Frame();
    // The pair goes on but is not reported again.
    EXPECT_EQ(Take(), (std::vector<std::string>{"Field.Update"}));
    walker->GetTransform().SetPosition({5, 0, 0});
    Engine::Frame();
    EXPECT_EQ(Take(), (std::vector<std::string>{"Field-Walker", "Field.Update"}));
}

TEST_F(Physics2DTest, HandlersThatThrowOrDestroy) {
    engine::LogCapture log;
    auto* a = Make<BoxCollider2D>("A", {0, 0, 0});
    a->SetTrigger(true);
    auto* b = Make<BoxCollider2D>("B", {0, 0, 0});
    b->SetMoving(true);
    auto* c = Make<BoxCollider2D>("C", {0, 0, 0});
    c->SetMoving(true);
    auto* throwing = a->Object().AddComponent<Recorder>();
    throwing->onEnter = [](Collider2D& other) {
        if (other.Object().Name() == "B") throw std::runtime_error("boom");
    };
    // Two recorders on one object both hear an event, which is why "A+B" is expected twice below.
    auto* second = a->Object().AddComponent<Recorder>();  // still hears the event
    (void)second;
    b->Object().AddComponent<Recorder>()->onEnter = [](Collider2D& other) {
        // Destroys the other side at once: it hears no more of this pass.
        Engine::DestroyImmediate(&other.Object());
    };
    c->Object().AddComponent<Recorder>();
    Physics2D::Simulate();
    // A's first handler throws (logged) and its second still runs; B then
    // destroys A, so the pair (A, C) of the same pass is not delivered.
    EXPECT_EQ(Take(), (std::vector<std::string>{"A+B", "A+B", "B+A"}));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "boom"));
    // A is gone without exit events, and B and C both move but neither is a trigger, so they make
    // no pair.
    Physics2D::Simulate();
    EXPECT_EQ(Take(), std::vector<std::string>{});
}

}  // namespace
}  // namespace platform::physics2d
