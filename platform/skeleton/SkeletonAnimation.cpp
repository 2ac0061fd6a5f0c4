/*
 * Runs one skeleton's animation on a scene object and turns its slots into draw items. OnUpdate
 * and Advance both go through CatchUp and then Step, which moves the track and poses the bones;
 * Submit draws from the world transforms that leaves. While a pose is held and the state has not
 * been handed out, OnUpdate pauses the engine's updates, and the frames left out are counted in
 * framesBehind_ and later given to the track in one Pass. Code that changes the skeleton must
 * therefore clear poseHeld_, and code that replaces the track must drop the count.
 */
#include "platform/skeleton/SkeletonAnimation.h"

#include <cmath>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/base/Errors.h"
#include "platform/base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Template.h"
#include "platform/skeleton/Json.h"
#include "platform/skeleton/SkeletonAssets.h"

namespace platform::skeleton {

namespace {

// One resolver serves all components. The local static is built on first use, so it can be set at
// any time during startup, and it stays an empty function until SetDataResolver fills it, which
// ReadProperties tests for.
SkeletonAnimation::DataResolver& Resolver() {
    static SkeletonAnimation::DataResolver resolver;
    return resolver;
}

// The target lists its terms in another order, with c before b. Passing them alphabetically would
// transpose the matrix and turn rotations the other way.
render::Affine2D ToAffine(const BoneTransform& t) {
    return {t.a, t.c, t.b, t.d, t.tx, t.ty};
}

// Every timeline holds at most one key, at time 0: the pose is the same at
// every time of the animation.
template <class Key>
bool Still(const std::vector<Key>& keys) {
    // Key values are not compared: two equal keys still count as motion. A single key at 0.5 is
    // not still either, as the pose before it may differ.
    return keys.empty() || (keys.size() == 1 && keys.front().time <= 0);
}

// An empty track counts as still, so its pose can be held too. Event keys are not tested because
// they do not move the pose.
bool StillAnimation(const AnimationData* a) {
    if (!a) return true;
    for (const BoneTimeline& tl : a->bones)
        if (!Still(tl.rotate) || !Still(tl.translate) || !Still(tl.scale)) return false;
    for (const SlotTimeline& tl : a->slots)
        if (!Still(tl.attachment) || !Still(tl.color)) return false;
    return Still(a->drawOrder);
}

}  // namespace

void SkeletonAnimation::SetSkeletonData(std::shared_ptr<const SkeletonData> data) {
    // A new state: the old track's frames behind go with it.
    Wake();
    // Zeroed after Wake, which adds the skipped frames to the count; the other way round they
    // would be charged to the new track.
    framesBehind_ = 0;
    data_ = std::move(data);
    poseHeld_ = false;
    skeleton_.reset();
    state_.reset();
    // Null data ends here with skeleton_ and state_ both null and the former material kept. Names
    // set from now on wait in the pending strings.
    if (!data_) return;
    skeleton_ = std::make_unique<Skeleton>(data_);
    state_ = std::make_unique<AnimationState>(data_);
    // Submit may run before the first Step, and it reads the bones' world transforms.
    skeleton_->UpdateWorldTransform();
    auto material = std::make_shared<render::Material>(render::Shaders::kSkeleton);
    // Only the first atlas that has materials supplies the main texture; each quad made in Submit
    // carries its own texture anyway.
    for (const auto& atlas : data_->Atlases())
        if (atlas && !atlas->Materials().empty()) {
            material->SetMainTexture(atlas->Materials().front().mainTexture);
            break;
        }
    SetSharedMaterial(std::move(material));
    ApplyPending();
}

std::string SkeletonAnimation::AnimationName() const {
    const TrackEntry* e = state_ ? state_->Current() : nullptr;
    return e ? e->Name() : std::string();
}

void SkeletonAnimation::SetAnimationName(std::string_view name) {
    if (!state_) {
        pendingAnimation_ = std::string(name);
        return;
    }
    if (name.empty()) {
        Wake();
        framesBehind_ = 0;
        state_->ClearTrack();
        return;
    }
    // The same name with a different loop flag passes this test and starts the track anew.
    if (const TrackEntry* e = state_->Current(); e && e->Name() == name && e->loop == loop_) return;
    // The new track replaces the old one, frames behind and all (an unknown
    // name changes nothing).
    state_->SetAnimation(name, loop_);
    Wake();
    framesBehind_ = 0;
    poseHeld_ = false;
    // Bones the new animation does not key go back to their setup pose.
    skeleton_->SetBonesToSetupPose();
}

void SkeletonAnimation::SetSkin(std::string_view name) {
    if (!skeleton_) {
        pendingSkin_ = std::string(name);
        return;
    }
    // Wake only ends the pause. The frames it counts stay owed to the track until the next
    // CatchUp.
    Wake();
    poseHeld_ = false;
    skeleton_->SetSkin(name);
}

void SkeletonAnimation::AttachSprite(std::string_view slot, const render::SpriteFrame& sprite,
                                     std::string name) {
    Slot* s = skeleton_ ? skeleton_->FindSlot(slot) : nullptr;
    if (!s) throw ArgumentException("Slot not found: " + std::string(slot), "slot");
    // A fresh attachment is made for this slot, so the skeleton data, which other components may
    // share, stays as it is.
    auto a = std::make_shared<RegionAttachment>();
    a->name = name.empty() ? std::string(slot) : std::move(name);
    a->texture = sprite.texture;
    a->source = sprite.source;
    const engine::Vector2 px = sprite.PixelSize();
    // A sprite without a positive scale is taken as 100 pixels per unit: 64 pixels become 0.64
    // units.
    const float ppu = sprite.pixelsPerUnit > 0 ? sprite.pixelsPerUnit : 100;
    a->width = px.x / ppu;
    a->height = px.y / ppu;
    a->pivot = sprite.pivot;
    a->plain = true;
    s->attachment = std::move(a);
    Wake();
    poseHeld_ = false;
}

void SkeletonAnimation::Advance(float delta) {
    CatchUp();
    Step(delta);
}

void SkeletonAnimation::Step(float delta) {
    if (!state_) return;
    // Time moves on before the held-pose test, so a still animation keeps reporting its events and
    // loops.
    state_->Update(delta * timeScale_);
    // A handler may have replaced the data or destroyed this component.
    if (IsDestroyed() || !state_ || !skeleton_) return;
    // A still animation's pose, once in place, stays until something else
    // changes the skeleton or another animation starts.
    if (poseHeld_ && heldSerial_ == state_->Serial()) return;
    state_->Apply(*skeleton_);
    skeleton_->UpdateWorldTransform();
    const TrackEntry* e = state_->Current();
    // Judged from the track that is current after Update, since a handler may have started another
    // one there. The serial stored next ties the hold to that track.
    poseHeld_ = StillAnimation(e ? e->animation : nullptr);
    heldSerial_ = state_->Serial();
}

void SkeletonAnimation::OnCreate() {
    ApplyPending();
}

void SkeletonAnimation::OnUpdate() {
    CatchUp();
    Step(engine::Engine::DeltaTime());
    // Nothing to do until something changes: the pose is held, and no one
    // else listens to the track's reports.
    if (state_ && !stateShared_ && poseHeld_ && heldSerial_ == state_->Serial() && !IsDestroyed())
        paused_ = engine::Engine::PauseUpdates(*this);
}

void SkeletonAnimation::OnDisable() {
    render::Renderer::OnDisable();
    // Frames while disabled have no update: the count stops here.
    Wake();
}

void SkeletonAnimation::Wake() {
    if (!paused_) return;
    paused_ = false;
    framesBehind_ += engine::Engine::ResumeUpdates(*this);
}

void SkeletonAnimation::CatchUp() {
    Wake();
    if (framesBehind_ == 0) return;
    // The track gets the scaled time of one frame and the number of frames: at 0.02 seconds a
    // frame, scale 2 and 5 frames behind, that is 0.04 and 5. The scale must still be the one
    // those frames ran under, so changes to it call CatchUp first.
    if (state_) state_->Pass(engine::Engine::DeltaTime() * timeScale_, framesBehind_);
    framesBehind_ = 0;
}

void SkeletonAnimation::ApplyPending() {
    if (!skeleton_) return;
    // The exchange empties each string before the call, so a name that throws is not tried again.
    if (!pendingSkin_.empty()) skeleton_->SetSkin(std::exchange(pendingSkin_, {}));
    if (!pendingAnimation_.empty()) SetAnimationName(std::exchange(pendingAnimation_, {}));
}

void SkeletonAnimation::Submit(render::RenderList& list) {
    if (!skeleton_) return;
    const engine::Color skeletonColor = skeleton_->Color();
    const auto& slots = skeleton_->Slots();
    const auto& bones = skeleton_->Bones();
    // The renderer's part of every item (layer, key, transform, material),
    // made once for all the slots.
    std::optional<render::DrawItem> base;
    for (const std::int32_t index : skeleton_->DrawOrder()) {
        const Slot& slot = slots[static_cast<std::size_t>(index)];
        const RegionAttachment* a = slot.attachment.get();
        if (!a || !a->texture || slot.color.a <= 0) continue;
        const BoneTransform& bone = bones[static_cast<std::size_t>(slot.data->bone)].world;
        // The attachment's own offset applies first, inside the bone's space.
        BoneTransform local =
            bone * BoneTransform::Local(a->x, a->y, a->rotation, a->scaleX, a->scaleY);
        render::QuadShape q;
        q.texture = a->texture;
        q.source = a->source;
        const float w = a->width, h = a->height, px = a->pivot.x, py = a->pivot.y;
        if (a->rotated) {
            // The region lies turned clockwise in its page: draw the packed
            // rectangle turned back a quarter turn.
            q.rect = {-py * h, -(1 - px) * w, h, w};
            local = local * BoneTransform::Local(0, 0, 90, 1, 1);
        } else {
            q.rect = {-px * w, -py * h, w, h};
        }
        // Made at the first visible slot, so a skeleton with nothing to show builds no item.
        if (!base) base = MakeItem(render::QuadShape{});
        render::DrawItem item = *base;
        item.shape = std::move(q);
        item.transform = item.transform * ToAffine(local);
        const engine::Color tint = skeletonColor * slot.color * a->color;
        if (a->plain) {
            item.color = tint;
            item.twoColor = false;
        } else {
            item.color = item.color * tint;
        }
        list.Add(std::move(item));
    }
}

void SkeletonAnimation::ReadProperties(const nlohmann::json& p) {
    Renderer::ReadProperties(p);
    const std::string where = "SkeletonAnimation";
    if (const std::string name = jsonio::Text(p, "skeletonData", "", where); !name.empty()) {
        std::shared_ptr<const SkeletonData> data;
        try {
            data = Resolver() ? Resolver()(name) : engine::Resources::Load<SkeletonData>(name);
        } catch (const std::exception& e) {
            engine::Log::Error("skeleton data \"" + name + "\": " + e.what());
        }
        if (data)
            SetSkeletonData(std::move(data));
        else
            engine::Log::Error("skeleton data \"" + name + "\" not found");
    }
    // Read before the animation, because SetAnimationName starts the track with loop_.
    loop_ = jsonio::Flag(p, "loop", loop_, where);
    const float timeScale = jsonio::Number(p, "timeScale", timeScale_, where);
    if (std::abs(timeScale) > kMaxTimeScale)
        throw FormatException(where + ": \"timeScale\" is out of range");
    // Skipped frames are settled at the old scale before the new one takes over.
    if (timeScale != timeScale_) CatchUp();
    timeScale_ = timeScale;
    if (const std::string skin = jsonio::Text(p, "skin", "", where); !skin.empty()) SetSkin(skin);
    if (const std::string anim = jsonio::Text(p, "animation", "", where); !anim.empty())
        SetAnimationName(anim);
}

void SkeletonAnimation::SetDataResolver(DataResolver resolver) {
    Resolver() = std::move(resolver);
}

void SkeletonAnimation::RegisterComponents() {
    engine::ComponentRegistry::Register<SkeletonAnimation>("SkeletonAnimation");
    RegisterAssetTypes();
}

}  // namespace platform::skeleton
