/*
 * Builds small object trees with Engine::CreateObject, changes them and checks what parents and
 * children pass on to each other: activity, names, component lookups and transforms. Where hooks
 * matter, AddProbe attaches a component that writes steps such as "p.Enable" to a journal.
 * TakeJournal returns the steps since the last call and empties it, so a call with its result
 * dropped just clears the steps of the setup.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "EngineTestSupport.h"
#include "platform/base/Errors.h"

namespace platform::engine::testing {
namespace {

using Steps = std::vector<std::string>;

class HierarchyTest : public EngineTest {};

// ActiveSelf is the object's own flag; ActiveInHierarchy also needs the flags of all its
// ancestors. The flag of c stays on throughout, so c is active again once both a and b are.
TEST_F(HierarchyTest, ActiveInHierarchyFollowsEveryParent) {
    auto* a = Engine::CreateObject("A");
    auto* b = Engine::CreateObject("B", a);
    auto* c = Engine::CreateObject("C", b);
    a->SetActive(false);
    EXPECT_FALSE(c->ActiveInHierarchy());
    EXPECT_TRUE(c->ActiveSelf());
    // Shows no effect while a is off, but b's flag has to be remembered: turning a on must then
    // leave b and c inactive.
    b->SetActive(false);
    a->SetActive(true);
    EXPECT_TRUE(a->ActiveInHierarchy());
    EXPECT_FALSE(b->ActiveInHierarchy());
    EXPECT_FALSE(c->ActiveInHierarchy());
    b->SetActive(true);
    EXPECT_TRUE(c->ActiveInHierarchy());
}

TEST_F(HierarchyTest, EnableAndDisableRunOnActivityChangesOnly) {
    auto* parent = Engine::CreateObject("P");
    auto* child = Engine::CreateObject("C", parent);
    AddProbe(parent, "p");
    AddProbe(child, "c");
    // Both objects are active when the probes are added, so Create and Enable run inside AddProbe
    // without a frame.
    EXPECT_EQ(TakeJournal(), (Steps{"p.Create", "p.Enable", "c.Create", "c.Enable"}));

    parent->SetActive(false);
    EXPECT_EQ(TakeJournal(), (Steps{"p.Disable", "c.Disable"}));
    child->SetActive(false);  // already inactive in the hierarchy: nothing
    parent->SetActive(true);
    EXPECT_EQ(TakeJournal(), (Steps{"p.Enable"}));
    child->SetActive(true);
    EXPECT_EQ(TakeJournal(), (Steps{"c.Enable"}));

    auto* probe = child->GetComponent<Probe>();
    probe->SetEnabled(false);
    // The second call finds the component already disabled and must not run the hook again: two
    // calls, one "c.Disable".
    probe->SetEnabled(false);
    EXPECT_EQ(TakeJournal(), (Steps{"c.Disable"}));
    parent->SetActive(false);
    parent->SetActive(true);  // the disabled component stays quiet
    EXPECT_EQ(TakeJournal(), (Steps{"p.Disable", "p.Enable"}));
}

TEST_F(HierarchyTest, ComponentOnInactiveObjectIsCreatedAtFirstActivation) {
    auto* o = Engine::CreateObject("O");
    // Has to come before AddProbe: on an active object Create and Enable would run at once.
    o->SetActive(false);
    AddProbe(o, "x");
    EXPECT_TRUE(TakeJournal().empty());
    o->SetActive(true);
    EXPECT_EQ(TakeJournal(), (Steps{"x.Create", "x.Enable"}));
}

// The object is switched off in the middle of its own activation. The walk must then stop short of
// the child, whose probe does not even get Create; otherwise it would end up enabled under an
// inactive parent.
TEST_F(HierarchyTest, HookThatDeactivatesItsOwnObjectLeavesConsistentState) {
    auto* o = Engine::CreateObject("O");
    auto* child = Engine::CreateObject("Child", o);
    o->SetActive(false);
    auto p = std::make_shared<Probe>();
    p->label = "self";
    p->onEnable = [](Probe& self) { self.Object().SetActive(false); };
    o->AddComponent(p);
    AddProbe(child, "child");
    TakeJournal();
    o->SetActive(true);
    EXPECT_EQ(TakeJournal(), (Steps{"self.Create", "self.Enable", "self.Disable"}));
    EXPECT_FALSE(o->ActiveInHierarchy());
    EXPECT_FALSE(child->ActiveInHierarchy());
}

TEST_F(HierarchyTest, FindFollowsNamesChildByChildIncludingInactive) {
    auto* root = Engine::CreateObject("Root");
    auto* a1 = Engine::CreateObject("A", root);
    auto* a2 = Engine::CreateObject("A", root);
    auto* b = Engine::CreateObject("B", a2);
    auto* c = Engine::CreateObject("C", b);
    b->SetActive(false);
    EXPECT_EQ(root->Find("A"), a1);
    // A branch that fails is backed out of: the first "A" has no child "B", so the search goes on
    // with the second.
    EXPECT_EQ(root->Find("A/B/C"), c);  // found under the second "A"
    EXPECT_EQ(root->Find(""), root);
    EXPECT_EQ(root->GetTransform().Find("A/B"), &b->GetTransform());
    // "B" and "A/C" skip a level, "A/B/", "/A" and "A//B" hold an empty segment that matches no
    // child, and "Root" is the starting object, which is not among its own children.
    for (const char* missing : {"B", "A/C", "A/B/", "/A", "A//B", "Root"})
        EXPECT_EQ(root->Find(missing), nullptr) << missing;
}

class Marker : public Component {};
class OtherMarker : public Component {};

TEST_F(HierarchyTest, ComponentLookupsInChildrenAndParents) {
    auto* root = Engine::CreateObject("Root");
    auto* off = Engine::CreateObject("Off", root);
    auto* leaf = Engine::CreateObject("Leaf", off);
    auto* on = Engine::CreateObject("On", root);
    auto* mRoot = root->AddComponent<Marker>();
    auto* mLeaf = leaf->AddComponent<Marker>();
    auto* mOn = on->AddComponent<Marker>();
    auto* mOn2 = on->AddComponent<Marker>();
    on->AddComponent<OtherMarker>();
    off->SetActive(false);

    EXPECT_EQ(on->GetComponent<Marker>(), mOn);
    EXPECT_EQ(on->GetComponents<Marker>(), (std::vector<Marker*>{mOn, mOn2}));
    // The walk is depth first and starts with the object itself. Leaf's own flag is on, but its
    // parent Off is inactive, so mLeaf is left out; with true it appears between mRoot and mOn,
    // where the tree has it.
    EXPECT_EQ(root->GetComponentsInChildren<Marker>(), (std::vector<Marker*>{mRoot, mOn, mOn2}));
    EXPECT_EQ(root->GetComponentsInChildren<Marker>(true),
              (std::vector<Marker*>{mRoot, mLeaf, mOn, mOn2}));
    EXPECT_EQ(off->GetComponentInChildren<Marker>(), nullptr);
    EXPECT_EQ(off->GetComponentInChildren<Marker>(true), mLeaf);
    // The upward search starts at the object itself and, here, finds the marker although leaf is
    // inactive in the hierarchy. The plural form lists the nearest first.
    EXPECT_EQ(leaf->GetComponentInParent<Marker>(), mLeaf);
    EXPECT_EQ(leaf->GetComponentInParent<OtherMarker>(), nullptr);
    EXPECT_EQ(leaf->GetComponentsInParent<Marker>(), (std::vector<Marker*>{mLeaf, mRoot}));
    EXPECT_EQ(Engine::FindObjectOfType<OtherMarker>(), on->GetComponent<OtherMarker>());
}

TEST_F(HierarchyTest, SetParentMovesAndGuardsAgainstCycles) {
    auto* a = Engine::CreateObject("A");
    auto* b = Engine::CreateObject("B", a);
    auto* c = Engine::CreateObject("C");
    // b is below a, so this would close the loop a, b, a; the next call is the shortest such loop.
    EXPECT_THROW(a->SetParent(b), ArgumentException);
    EXPECT_THROW(a->SetParent(a), ArgumentException);
    b->SetParent(c);
    EXPECT_EQ(b->Parent(), c);
    EXPECT_EQ(a->ChildCount(), 0u);
    b->SetParent(nullptr);
    EXPECT_EQ(b->Parent(), nullptr);
    EXPECT_EQ(b->GetScene(), &Scenes::ActiveScene());

    auto* d = Engine::CreateObject("D", c);
    auto* e = Engine::CreateObject("E", c);
    // b has left c by now, so its children are d and e in creation order. Moving e to the front
    // shifts d from index 0 to 1.
    e->SetAsFirstSibling();
    EXPECT_EQ(c->Children(), (std::vector<SceneObject*>{e, d}));
    EXPECT_EQ(d->SiblingIndex(), 1u);
}

// The object's own flag is never touched here: moving it under an inactive parent and out again
// changes its effective state, and that alone runs the hooks.
TEST_F(HierarchyTest, ReparentingUnderInactiveParentDisables) {
    auto* off = Engine::CreateObject("Off");
    off->SetActive(false);
    auto* o = Engine::CreateObject("O");
    AddProbe(o, "o");
    TakeJournal();
    o->SetParent(off);
    EXPECT_EQ(TakeJournal(), (Steps{"o.Disable"}));
    o->SetParent(nullptr);
    EXPECT_EQ(TakeJournal(), (Steps{"o.Enable"}));
}

// Compares each axis within 1e-4, since rotations bring float rounding. Angles are compared as
// plain numbers, so 0 and 360 would count as different.
void ExpectNear(Vector3 a, Vector3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST_F(HierarchyTest, WorldPositionComposesThroughParents) {
    auto* parent = Engine::CreateObject("P");
    auto* child = Engine::CreateObject("C", parent);
    auto& pt = parent->GetTransform();
    pt.SetLocalPosition({10, 0, 0});
    pt.SetLocalScale({2, 2, 1});
    pt.SetLocalEulerAngles({0, 0, 90});
    child->GetTransform().SetLocalPosition({1, 0, 0});
    // Scaled to (2, 0), turned a quarter turn to (0, 2), moved by (10, 0).
    ExpectNear(child->GetTransform().Position(), {10, 2, 0});
    ExpectNear(child->GetTransform().LossyScale(), {2, 2, 1});

    // The same steps backwards: (10, 4) less the parent's (10, 0) is (0, 4), turned back a quarter
    // turn to (4, 0), divided by the scale 2 to (2, 0).
    child->GetTransform().SetPosition({10, 4, 0});
    ExpectNear(child->GetTransform().LocalPosition(), {2, 0, 0});
    ExpectNear(pt.InverseTransformPoint(pt.TransformPoint({3, -1, 5})), {3, -1, 5});
}

// The world matrix an object keeps between reads is, bit for bit, the one its
// chain composes now, whatever up the chain changed since the last read.
TEST_F(HierarchyTest, KeptWorldMatrixFollowsEveryChangeUpTheChain) {
    auto* a = Engine::CreateObject("A");
    auto* b = Engine::CreateObject("B", a);
    auto* c = Engine::CreateObject("C", b);
    auto* d = Engine::CreateObject("D");
    d->GetTransform().SetLocalPosition({-3, 1, 0});
    c->GetTransform().SetLocalPosition({1, 2, 0});
    // The reference value, built without any kept result. For c under b under a it is A * (B * C);
    // the grouping matters, because float products grouped otherwise can differ in the last bits
    // and the comparison is bitwise.
    const auto composed = [](const Transform& t) {
        Matrix4x4 m = t.LocalMatrix();
        for (const Transform* p = t.Parent(); p; p = p->Parent()) m = p->LocalMatrix() * m;
        return m;
    };
    // The changes build on one another, so their order counts: "middle back, world kept" needs b
    // to be under d from the step before.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"root moved",
         [&] {
             a->GetTransform().SetLocalPosition({5, 0, 0});
         }},
        {"middle turned",
         [&] {
             b->GetTransform().SetLocalEulerAngles({0, 0, 30});
         }},
        {"own scale",
         [&] {
             c->GetTransform().SetLocalScale({2, 3, 1});
         }},
        {"middle under another root", [&] { b->SetParent(d, false); }},
        {"middle back, world kept", [&] { b->SetParent(a, true); }},
        {"world position set",
         [&] {
             c->GetTransform().SetPosition({7, 7, 0});
         }},
        {"a zero's sign",
         [&] {
             a->GetTransform().SetLocalPosition({-0.0f, 0, 0});
         }},
        {"the sign back",
         [&] {
             // 0.0f == -0.0f is true, so a setter that skips equal values would miss this change
             // and keep the old sign.
             a->GetTransform().SetLocalPosition({0.0f, 0, 0});
         }},
        {"reset", [&] { b->GetTransform().Reset(); }},
        {"nothing", [] {}},
    };
    for (const auto& [what, change] : changes) {
        (void)c->GetTransform().LocalToWorld();  // kept
        // The matrix was read just before, so a change that fails to reach c shows up as the old
        // value in the next read.
        change();
        const Matrix4x4 kept = c->GetTransform().LocalToWorld();
        const Matrix4x4 fresh = composed(c->GetTransform());
        // memcmp tells 0.0f from -0.0f, which a comparison with == would not.
        EXPECT_EQ(std::memcmp(&kept, &fresh, sizeof kept), 0) << what;
    }
}

TEST_F(HierarchyTest, SetParentKeepsWorldOrLocalValuesAsAsked) {
    auto* parent = Engine::CreateObject("P");
    parent->GetTransform().SetLocalPosition({5, 5, 0});
    // Equal on all axes, so the turned child's world scale can be kept exactly; uneven scale with
    // rotation would shear it.
    parent->GetTransform().SetLocalScale({2, 2, 2});
    parent->GetTransform().SetLocalEulerAngles({0, 0, 30});

    auto* keepWorld = Engine::CreateObject("W");
    keepWorld->GetTransform().SetLocalPosition({7, 3, 0});
    keepWorld->GetTransform().SetLocalEulerAngles({0, 0, 45});
    // Keeping the world values means new local ones: the scale becomes 1 / 2 and the angle 45 - 30
    // = 15 degrees.
    keepWorld->SetParent(parent, true);
    ExpectNear(keepWorld->GetTransform().Position(), {7, 3, 0});
    ExpectNear(keepWorld->GetTransform().LossyScale(), {1, 1, 1});
    ExpectNear(keepWorld->GetTransform().EulerAngles(), {0, 0, 45});

    auto* keepLocal = Engine::CreateObject("L");
    keepLocal->GetTransform().SetLocalPosition({1, 0, 0});
    keepLocal->SetParent(parent, false);
    ExpectNear(keepLocal->GetTransform().LocalPosition(), {1, 0, 0});
    const float r = 30 * 3.14159265f / 180;
    // The local (1, 0, 0) is scaled to 2, turned by 30 degrees and moved by (5, 5), which gives
    // about (6.73, 6, 0).
    ExpectNear(keepLocal->GetTransform().Position(), {5 + 2 * std::cos(r), 5 + 2 * std::sin(r), 0});
}

TEST_F(HierarchyTest, FindByTagAndNameSkipInactiveObjects) {
    auto* a = Engine::CreateObject("Avatar");
    a->SetTag("Player");
    auto* hidden = Engine::CreateObject("Gate1");
    hidden->SetTag("Gateway");
    hidden->SetActive(false);
    auto* shown = Engine::CreateObject("Gate2");
    shown->SetTag("Gateway");
    EXPECT_EQ(Engine::FindWithTag("Player"), a);
    EXPECT_EQ(Engine::FindObjectsWithTag("Gateway"), (std::vector<SceneObject*>{shown}));
    EXPECT_EQ(Engine::FindObject("Gate1"), nullptr);
    EXPECT_EQ(Engine::FindObject("Gate2"), shown);
    EXPECT_THROW(a->SetLayer(32), ArgumentOutOfRangeException);
}

}  // namespace
}  // namespace platform::engine::testing
