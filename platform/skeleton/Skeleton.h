#pragma once
// A skeleton instance (bones, slots, skin, draw order) and the animation state
// that poses it over time.
//
// Animation time: Update(delta) advances the current track by delta seconds
// (game time, scaled by TimeScale). Every occurrence of a keyed event at track
// time T = e + k * length (k = 0, 1, ... while looping; k = 0 otherwise) is
// reported in the update whose interval (t0, t1] holds T; the first update of
// a new animation starts at and includes 0. Completion is reported at
// T = k * length (k >= 1) while looping, and once at T = length otherwise,
// after the events keyed at that time of the ending loop and before those at
// time 0 of the next. A handler that sets another animation ends the
// reporting of the old one. An animation of length 0 completes once.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Event.h"
#include "platform/skeleton/SkeletonData.h"

namespace platform::skeleton {

// A 2D affine map (x' = a x + b y + tx, y' = c x + d y + ty).
struct BoneTransform {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    BoneTransform operator*(const BoneTransform& o) const {
        return {a * o.a + b * o.c, a * o.b + b * o.d,        c * o.a + d * o.c,
                c * o.b + d * o.d, a * o.tx + b * o.ty + tx, c * o.tx + d * o.ty + ty};
    }
    // Translation, then rotation (degrees), then scale.
    static BoneTransform Local(float x, float y, float degrees, float sx, float sy);
};

struct Bone {
    const BoneData* data = nullptr;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
    BoneTransform world;  // skeleton space, after UpdateWorldTransform
};

struct Slot {
    const SlotData* data = nullptr;
    std::int32_t index = 0;
    engine::Color color = engine::Color::White();
    // What the slot shows; null for nothing.
    std::shared_ptr<const RegionAttachment> attachment;
};

class Skeleton {
  public:
    explicit Skeleton(std::shared_ptr<const SkeletonData> data);

    const SkeletonData& Data() const { return *data_; }
    const std::shared_ptr<const SkeletonData>& DataPtr() const { return data_; }
    std::vector<Bone>& Bones() { return bones_; }
    const std::vector<Bone>& Bones() const { return bones_; }
    std::vector<Slot>& Slots() { return slots_; }
    const std::vector<Slot>& Slots() const { return slots_; }
    // Slot indices, back to front.
    const std::vector<std::int32_t>& DrawOrder() const { return drawOrder_; }
    void SetDrawOrder(std::vector<std::int32_t> order) { drawOrder_ = std::move(order); }

    // The skin of that name ("" or "default": the default skin alone). Slots
    // showing a setup attachment show the new skin's attachment of that name.
    // An unknown skin is an ArgumentException.
    void SetSkin(std::string_view name);
    const std::string& SkinName() const { return skin_->name; }

    Slot* FindSlot(std::string_view name);
    Bone* FindBone(std::string_view name);
    // The attachment of that name for the slot, from the skin, then the
    // default skin; null when neither has it.
    std::shared_ptr<const RegionAttachment> GetAttachment(std::int32_t slot,
                                                          std::string_view name) const;
    // Shows the named attachment in the slot ("" shows nothing); an unknown
    // slot or attachment is an ArgumentException.
    void SetAttachment(std::string_view slot, std::string_view attachment);

    void SetToSetupPose();
    void SetBonesToSetupPose();
    void SetSlotsToSetupPose();
    void UpdateWorldTransform();

    engine::Color Color() const { return color_; }
    void SetColor(engine::Color c) { color_ = c; }

  private:
    std::shared_ptr<const SkeletonData> data_;
    const SkinData* skin_;
    std::vector<Bone> bones_;
    std::vector<Slot> slots_;
    std::vector<std::int32_t> drawOrder_;
    engine::Color color_ = engine::Color::White();
};

// The one track of an animation state.
struct TrackEntry {
    const AnimationData* animation = nullptr;
    bool loop = false;
    float trackTime = 0;  // seconds since it started (not wrapped)
    float timeScale = 1;
    std::uint64_t serial = 0;  // one per SetAnimation

    const std::string& Name() const { return animation->name; }
    // Time within the animation: wrapped while looping, held at the end after.
    float AnimationTime() const;
    bool IsComplete() const { return !loop && trackTime >= animation->length; }
};

class AnimationState {
  public:
    explicit AnimationState(std::shared_ptr<const SkeletonData> data);

    // Starts the animation from its beginning; an unknown name is an
    // ArgumentException (the current animation goes on).
    TrackEntry& SetAnimation(std::string_view name, bool loop);
    // Stops the animation; the pose stays as last applied.
    void ClearTrack();
    // Null when no animation is set.
    TrackEntry* Current() { return current_.animation ? &current_ : nullptr; }
    // Changes with every SetAnimation and ClearTrack.
    std::uint64_t Serial() const { return current_.serial; }
    const TrackEntry* Current() const { return current_.animation ? &current_ : nullptr; }

    // Advances the track and reports what it passed (see the top).
    void Update(float delta);
    // Advances the track as `times` calls of Update(delta) would, reporting
    // nothing: for a state no one listens to.
    void Pass(float delta, std::int64_t times);
    // Poses the skeleton at the current time.
    void Apply(Skeleton& skeleton) const;

    float TimeScale() const { return timeScale_; }
    void SetTimeScale(float s) { timeScale_ = s; }

    // An animation finished a loop or, not looping, its end.
    Event<TrackEntry&> Complete;
    // A keyed event was passed.
    Event<TrackEntry&, const EventData&> EventFired;

  private:
    std::shared_ptr<const SkeletonData> data_;
    TrackEntry current_;
    bool fresh_ = false;  // the next update includes time 0
    std::uint64_t serials_ = 0;
    float timeScale_ = 1;
};

}  // namespace platform::skeleton
