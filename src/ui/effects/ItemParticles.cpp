/*
 * Flies item icons to their targets in the header, with trails, an arrival bump and a floating
 * cost display. GoTarget moves an icon along curves and, on arrival, bumps the target, destroys
 * the icon and reports back. It relies on the targets that FindTargets looks up; an icon whose
 * target is missing is destroyed at once. Trails are paired with followed objects by index.
 * Objects are held by reference and looked up again at each use, because they can disappear in
 * between.
 */
#include "ui/effects/ItemParticles.h"

#include <algorithm>

#include "platform/base/Format.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Template.h"
#include "platform/engine/Transform.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Sprite.h"
#include "ui/effects/Easing.h"

using platform::engine::Engine;
using platform::engine::SceneObject;
using platform::engine::Vector3;

namespace {
// Keeps a curve that overshoots from carrying the result beyond a or b.
float Clamped(float a, float b, float t) {
    return Easing::Lerp(a, b, std::clamp(t, 0.0f, 1.0f));
}
constexpr const char* kTrailLayout = "layouts/ui/Particle/ItemParticle";
}  // namespace

// The enabled flag is the animation's state: off at rest, on from AddItem until the scale is back
// to 1.
void ItemInAnimation::OnStart() {
    SetEnabled(false);
}

// A call during a running bump starts it again from full size.
void ItemInAnimation::AddItem() {
    GetTransform().SetLocalScale({1.3f, 1.3f, 1.3f});
    SetEnabled(true);
}

void ItemInAnimation::OnUpdate() {
    // Shrinks by a fixed step per frame, so 1.3 takes about ten frames to return to 1, whatever
    // the frame rate.
    const float x = GetTransform().LocalScale().x - 0.03f;
    if (x < 1) {
        GetTransform().SetLocalScale({1, 1, 1});
        SetEnabled(false);
        return;
    }
    GetTransform().SetLocalScale({x, x, x});
}

void ItemParticleManager::FindTargets() {
    SceneObject* header = Object().Parent();
    if (!header) return;
    // The order must follow GetAnimation, whose value is the index: COIN (0) is the first path,
    // EXP (3) is "Lv/Icon".
    const char* paths[] = {"Box/Coin/Icon", "Box/Gem/Icon", "Box/Ticket/Icon", "Lv/Icon",
                           "Love/Icon",     "Silo/Icon",    "WareHouse/Icon"};
    for (std::size_t i = 0; i < targets.size(); ++i) targets[i] = header->Find(paths[i]);
}

void ItemParticleManager::ObjParticle(SceneObject* obj) {
    if (!obj) return;
    objs.push_back(obj);
    const std::size_t n = objs.size();
    // The n-th object uses the n-th child as its trail. A child is made only when there are too
    // few; otherwise an earlier one is used again.
    if (Object().ChildCount() < n) {
        SceneObject* trail = nullptr;
        if (platform::engine::Templates::Exists(kTrailLayout))
            trail = platform::engine::Templates::Load(kTrailLayout)->Instantiate(&Object());
        // A plain object stands in when no trail came from the layout, which keeps children and
        // objects matched by index.
        if (!trail) trail = Engine::CreateObject("ItemParticle", &Object());
        trail->GetTransform().SetLocalPosition({0, 0, 0});
        trail->GetTransform().SetLocalScale({1, 1, 1});
        trail->SetLayer(Object().Layer());
    } else if (SceneObject* c = Object().Child(n - 1)) {
        // Switching off first makes this a new activation even if the trail was still active.
        c->SetActive(false);
        c->SetActive(true);
    }
}

void ItemParticleManager::OnUpdate() {
    for (std::size_t i = 0; i < objs.size(); ++i) {
        SceneObject* o = objs[i].Get();
        if (!o) {
            // The highest trail stops; the entry that moves into place i is
            // served next frame.
            if (SceneObject* last = Object().Child(objs.size() - 1)) last->SetActive(false);
            // Erasing closes the gap, so later objects change trails. Of A, B and C with B gone,
            // trail 2 is switched off and C takes over trail 1.
            objs.erase(objs.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (SceneObject* c = Object().Child(i))
            c->GetTransform().SetPosition(o->GetTransform().Position());
    }
}

void ItemParticleManager::GoTarget(SceneObject* obj, GetAnimation target,
                                   std::function<void()> callback) {
    // Both early exits still call callback, so a caller waiting for the arrival can go on.
    if (!obj) {
        if (callback) callback();
        return;
    }
    // Values outside the list, such as a negative one, count as having no target.
    const auto index = static_cast<std::int32_t>(target);
    SceneObject* to = index >= 0 && static_cast<std::size_t>(index) < targets.size()
                          ? targets[static_cast<std::size_t>(index)].Get()
                          : nullptr;
    if (!to) {
        Engine::Destroy(obj);
        if (callback) callback();
        return;
    }
    // The start is fixed, but the goal's position is read at each step, so the icon follows a
    // moving header.
    const Vector3 start = obj->GetTransform().Position();
    ObjectRef icon = obj, goal = to;
    StartRoutine(Easing::Tween(
        time,
        [this, icon, goal, start](float t) {
            SceneObject* o = icon.Get();
            SceneObject* g = goal.Get();
            // Losing either object only stops the movement; the tween runs on and the final
            // callback still comes.
            if (!o || !g) return;
            const Vector3 tp = g->GetTransform().Position();
            // The second term bows the path to the left by up to 0.7. From 0 to 4 with animationX
            // at 0.5 and anim at 1, x is 2 - 0.7 = 1.3.
            const float x =
                Clamped(start.x, tp.x, animationX.Evaluate(t)) - Clamped(0, 0.7f, anim.Evaluate(t));
            const float y = Clamped(start.y, tp.y, animationY.Evaluate(t));
            o->GetTransform().SetPosition({x, y, o->GetTransform().Position().z});
            // The size falls as the curve rises: a value of 0.25 gives scale 0.75.
            const float s = Clamped(1, 0, animSize.Evaluate(t));
            o->GetTransform().SetLocalScale({s, s, 1});
        },
        [icon, goal, callback] {
            if (SceneObject* g = goal.Get())
                if (auto* bump = g->GetComponent<ItemInAnimation>()) bump->AddItem();
            if (SceneObject* o = icon.Get()) Engine::Destroy(o);
            if (callback) callback();
        }));
}

const char* CostAnimation::IconName(Cost icon) {
    switch (icon) {
        case Cost::COIN:
            return "icon_money";
        case Cost::GEM:
            return "icon_jem";
        default:
            return "icon_ticket";
    }
}

// SetValue may come before this start; valueSet_ then keeps its icon and text from being hidden
// and blanked.
void CostAnimation::OnStart() {
    if (valueSet_ || Object().ChildCount() == 0) return;
    SceneObject* icon = Object().Child(0);
    icon->SetActive(false);
    if (icon->ChildCount() > 0)
        if (auto* l = icon->Child(0)->GetComponent<platform::widgets::Label>()) l->SetText("");
}

// Expects the icon as first child and the amount's label as the icon's first child; parts that are
// absent are skipped.
void CostAnimation::SetValue(Cost icon, std::int64_t cost) {
    valueSet_ = true;
    if (Object().ChildCount() == 0) return;
    SceneObject* i = Object().Child(0);
    if (auto* s = i->GetComponent<platform::widgets::Sprite>()) s->SetSpriteName(IconName(icon));
    i->SetActive(true);
    if (i->ChildCount() > 0)
        if (auto* l = i->Child(0)->GetComponent<platform::widgets::Label>())
            l->SetText(platform::Format("{0}", cost));
}

// Drifts from p 150 to the right at even speed while bound shapes a rise of up to 100. Halfway, x
// is p.x + 75. After the 1.2 s it stays for 0.5 s, then the object destroys itself.
void CostAnimation::AnimationPlay(Vector3 p) {
    StartRoutine(Easing::Tween(
        1.2f,
        [this, p](float t) {
            GetTransform().SetLocalPosition(
                {Clamped(p.x, p.x + 150, t), Clamped(p.y, p.y + 100, bound.Evaluate(t)), 0});
        },
        [this] { StartRoutine(Easing::Delay(0.5f, [this] { Engine::Destroy(&Object()); })); }));
}

void RegisterItemParticles() {
    using platform::engine::ComponentRegistry;
    ComponentRegistry::Register<ItemInAnimation>("ItemInAnimation");
    ComponentRegistry::Register<ItemParticleManager>("ItemParticleManager");
    ComponentRegistry::Register<CostAnimation>("CostAnimation");
}
