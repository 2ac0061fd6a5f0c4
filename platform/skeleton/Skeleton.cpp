/*
 * Poses a skeleton from keyed animation data and reports the events and completions that playback
 * passes. AnimationState::Update moves the track time and invokes the handlers; Apply then writes
 * the pose for that time into the skeleton's bones, slots and draw order. Apply changes only local
 * bone values, so UpdateWorldTransform has to follow before world transforms are read. Bones,
 * slots and tracks hold raw pointers into the SkeletonData, which Skeleton and AnimationState each
 * keep alive through a shared pointer.
 */
#include "platform/skeleton/Skeleton.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/base/Errors.h"

namespace platform::skeleton {

namespace {

// Tolerance in seconds for comparing times, since the track time is stored as a float and rounds
// at each step.
constexpr double kTimeEpsilon = 1e-5;
// Loops reported by one update at most (a huge delta must not stall a frame).
constexpr int kMaxLoopsPerUpdate = 1000;
// Events and completions reported by one update at most; the rest of a very
// long step is skipped.
constexpr std::size_t kMaxOccurrencesPerUpdate = 4096;
// Track times are capped here so that the cast back to float stays finite.
constexpr double kMaxTrackTime = std::numeric_limits<float>::max();

template <class Key>
std::ptrdiff_t KeyAt(const std::vector<Key>& keys, double time) {
    // The last key at or before time; -1 before the first.
    std::ptrdiff_t found = -1;
    // Keys must be in ascending time order, as the scan stops at the first later one. With keys at
    // 0, 0.5 and 1, time 0.7 gives index 1; of several keys at the same time the last wins.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].time <= time + kTimeEpsilon)
            found = static_cast<std::ptrdiff_t>(i);
        else
            break;
    }
    return found;
}

float Mix(float a, float b, float t) {
    return a + (b - a) * t;
}

// Fraction of the way from key i to key i + 1 at time.
template <class Key>
float Between(const std::vector<Key>& keys, std::size_t i, double time) {
    // The last key has nothing to move towards, so 0 makes the caller hold its value.
    if (i + 1 >= keys.size()) return 0;
    const double span = keys[i + 1].time - keys[i].time;
    // Two keys at the same time would otherwise divide by zero.
    if (span <= 0) return 0;
    // With keys at 1 and 3, time 1.5 gives 0.25. The clamp matters because KeyAt may pick a key
    // slightly ahead of time, which would make the fraction negative.
    return static_cast<float>(std::clamp((time - keys[i].time) / span, 0.0, 1.0));
}

}  // namespace

BoneTransform BoneTransform::Local(float x, float y, float degrees, float sx, float sy) {
    constexpr float kDeg = 3.14159265358979323846f / 180.0f;
    const float cs = std::cos(degrees * kDeg), sn = std::sin(degrees * kDeg);
    // The scale multiplies the columns, so it acts along the bone's own axes before the rotation.
    // With 90 degrees and sx = 2, the point (1, 0) lands at (x, y + 2).
    return {cs * sx, -sn * sy, sn * sx, cs * sy, x, y};
}

// ---- Skeleton ----------------------------------------------------------------

Skeleton::Skeleton(std::shared_ptr<const SkeletonData> data)
    : data_(std::move(data)), skin_(&data_->DefaultSkin()) {
    for (const BoneData& b : data_->Bones()) {
        Bone bone;
        bone.data = &b;
        bones_.push_back(bone);
    }
    for (const SlotData& s : data_->Slots()) {
        Slot slot;
        slot.data = &s;
        slot.index = static_cast<std::int32_t>(slots_.size());
        slots_.push_back(std::move(slot));
    }
    // Needs skin_ and the filled bone and slot lists, because setup attachments are looked up
    // through the skin.
    SetToSetupPose();
}

// The name is resolved before anything changes, so an unknown skin leaves the skeleton as it was.
void Skeleton::SetSkin(std::string_view name) {
    const SkinData* next = name.empty() ? &data_->DefaultSkin() : data_->FindSkin(name);
    if (!next) throw ArgumentException("Skin not found: " + std::string(name), "name");
    skin_ = next;
    for (Slot& s : slots_) {
        std::string_view shown;
        // A shown attachment is looked up again by its own name, unless it is marked plain, in
        // which case it stays. An empty slot tries its setup attachment, so a slot cleared earlier
        // can fill again here.
        if (s.attachment && !s.attachment->plain)
            shown = s.attachment->name;
        else if (!s.attachment)
            shown = s.data->attachment;
        if (shown.empty()) continue;
        // When neither the new skin nor the default one has the name, the slot keeps what it
        // shows.
        if (auto a = GetAttachment(s.index, shown)) s.attachment = std::move(a);
    }
}

Slot* Skeleton::FindSlot(std::string_view name) {
    const std::int32_t i = data_->FindSlot(name);
    return i < 0 ? nullptr : &slots_[static_cast<std::size_t>(i)];
}

Bone* Skeleton::FindBone(std::string_view name) {
    const std::int32_t i = data_->FindBone(name);
    return i < 0 ? nullptr : &bones_[static_cast<std::size_t>(i)];
}

std::shared_ptr<const RegionAttachment> Skeleton::GetAttachment(std::int32_t slot,
                                                                std::string_view name) const {
    if (slot < 0 || static_cast<std::size_t>(slot) >= slots_.size()) return nullptr;
    // The chosen skin comes first so that its attachments override default ones of the same name.
    for (const SkinData* skin : {skin_, &data_->DefaultSkin()}) {
        const auto& m = skin->attachments[static_cast<std::size_t>(slot)];
        if (const auto it = m.find(name); it != m.end()) return it->second;
    }
    return nullptr;
}

void Skeleton::SetAttachment(std::string_view slot, std::string_view attachment) {
    Slot* s = FindSlot(slot);
    if (!s) throw ArgumentException("Slot not found: " + std::string(slot), "slot");
    if (attachment.empty()) {
        s->attachment = nullptr;
        return;
    }
    // Looked up before the slot is touched, so a failed call leaves the old attachment showing.
    auto a = GetAttachment(s->index, attachment);
    if (!a)
        throw ArgumentException("Attachment not found: " + std::string(attachment), "attachment");
    s->attachment = std::move(a);
}

void Skeleton::SetToSetupPose() {
    SetBonesToSetupPose();
    SetSlotsToSetupPose();
}

void Skeleton::SetBonesToSetupPose() {
    for (Bone& b : bones_) {
        b.x = b.data->x;
        b.y = b.data->y;
        b.rotation = b.data->rotation;
        b.scaleX = b.data->scaleX;
        b.scaleY = b.data->scaleY;
    }
}

void Skeleton::SetSlotsToSetupPose() {
    // The draw order returns to plain slot order, undoing any order set by an animation.
    drawOrder_.clear();
    for (Slot& s : slots_) {
        drawOrder_.push_back(s.index);
        s.color = s.data->color;
        s.attachment =
            s.data->attachment.empty() ? nullptr : GetAttachment(s.index, s.data->attachment);
    }
}

// A single forward pass: a parent must come before its children in the bone list, or a child would
// be combined with the parent's previous world transform.
void Skeleton::UpdateWorldTransform() {
    for (Bone& b : bones_) {
        const BoneTransform local = BoneTransform::Local(b.x, b.y, b.rotation, b.scaleX, b.scaleY);
        b.world = b.data->parent < 0
                      ? local
                      : bones_[static_cast<std::size_t>(b.data->parent)].world * local;
    }
}

// ---- TrackEntry / AnimationState -----------------------------------------------

float TrackEntry::AnimationTime() const {
    // With length 2 and trackTime 5, a looping track is at 1 and any other is held at 2. The early
    // return keeps fmod from a zero divisor.
    const float length = animation->length;
    if (length <= 0) return 0;
    if (loop) return std::fmod(trackTime, length);
    return std::min(trackTime, length);
}

AnimationState::AnimationState(std::shared_ptr<const SkeletonData> data) : data_(std::move(data)) {}

// The returned reference is to the one track entry, which the next SetAnimation or ClearTrack
// overwrites. Its time scale starts again at 1, while the state's own time scale is kept.
TrackEntry& AnimationState::SetAnimation(std::string_view name, bool loop) {
    const AnimationData* anim = data_->FindAnimation(name);
    if (!anim) throw ArgumentException("Animation not found: " + std::string(name), "name");
    current_ = TrackEntry{anim, loop, 0, 1, ++serials_};
    fresh_ = true;
    return current_;
}

void AnimationState::ClearTrack() {
    current_ = TrackEntry{};
    // A new serial makes an Update that is still reporting stop when a handler clears the track.
    current_.serial = ++serials_;
    fresh_ = false;
}

// Steps one at a time instead of multiplying, because each step rounds to float and the result has
// to match repeated Update calls. It also uses up the fresh start, so a later Update won't report
// events at time 0.
void AnimationState::Pass(float delta, std::int64_t times) {
    if (!current_.animation || times <= 0) return;
    fresh_ = false;
    double dt = static_cast<double>(delta) * timeScale_ * current_.timeScale;
    // The negated comparison catches NaN as well as negative steps; such a step counts as 0, so
    // time never runs backwards.
    if (!(dt >= 0) || !std::isfinite(dt)) dt = 0;
    for (; times > 0; --times) {
        const double t1 = static_cast<double>(current_.trackTime) + dt;
        const float next = static_cast<float>(std::min(t1, kMaxTrackTime));
        // Once a step no longer moves the time, neither do the rest.
        if (next == current_.trackTime) break;
        current_.trackTime = next;
    }
}

void AnimationState::Update(float delta) {
    if (!current_.animation) return;
    double dt = static_cast<double>(delta) * timeScale_ * current_.timeScale;
    if (!(dt >= 0) || !std::isfinite(dt)) dt = 0;
    const AnimationData& anim = *current_.animation;
    const bool includeStart = fresh_;
    // Cleared before any handler runs, because a handler may call SetAnimation, which sets it
    // again for the new animation.
    fresh_ = false;
    const double t0 = current_.trackTime, t1 = t0 + dt;
    // Stored before reporting, so handlers see the time at the end of the step.
    current_.trackTime = static_cast<float>(std::min(t1, kMaxTrackTime));
    const double length = anim.length;
    // A length near zero is treated as not looping, since the loop numbers below are found by
    // dividing by it.
    const bool loop = current_.loop && length > kTimeEpsilon;

    // Both ends are shifted by the same tolerance, so successive updates neither miss nor repeat a
    // time. A step ending at 0.999995 reports an event at 1.0, and the next step, starting there,
    // leaves it out.
    const auto inRange = [&](double t) {
        return (includeStart ? t >= t0 - kTimeEpsilon : t > t0 + kTimeEpsilon) &&
               t <= t1 + kTimeEpsilon;
    };
    struct Occurrence {
        double time;
        double loop;
        int kind;  // 0 event, 1 completion
        const EventData* event;
    };
    // Most frames of an animation without events pass no loop end: nothing to
    // report, no list to build.
    if (anim.events.empty()) {
        bool any = false;
        if (loop) {
            const double last = std::floor((t1 + kTimeEpsilon) / length);
            double k = std::max(
                {std::floor((t0 - kTimeEpsilon) / length), last - kMaxLoopsPerUpdate, 0.0});
            for (int pass = 0; pass <= kMaxLoopsPerUpdate && k <= last && !any; ++pass, ++k)
                any = inRange((k + 1) * length);
        } else {
            any = inRange(length);
        }
        if (!any) return;
    }
    std::vector<Occurrence> due;
    const auto fire = [&](double t, double k, const EventKey& e) {
        if (due.size() < kMaxOccurrencesPerUpdate && inRange(t))
            due.push_back({t, k, 0, &data_->Events()[static_cast<std::size_t>(e.event)]});
    };
    if (loop) {
        // With length 2, a step from 1.5 to 4.5 covers loops 0 to 2: completions fall at 2 and 4,
        // and an event keyed at 0.25 at 2.25 and 4.25. The tolerance taken from t0 brings in the
        // loop that ends right there. On a huge step, the earliest loops are left out.
        const double last = std::floor((t1 + kTimeEpsilon) / length);
        double k =
            std::max({std::floor((t0 - kTimeEpsilon) / length), last - kMaxLoopsPerUpdate, 0.0});
        // Counted passes: at huge track times a step of one no longer moves k.
        for (int pass = 0;
             pass <= kMaxLoopsPerUpdate && k <= last && due.size() < kMaxOccurrencesPerUpdate;
             ++pass, ++k) {
            for (const EventKey& e : anim.events) {
                if (due.size() >= kMaxOccurrencesPerUpdate) break;
                fire(e.time + k * length, k, e);
            }
            const double end = (k + 1) * length;
            if (due.size() < kMaxOccurrencesPerUpdate && inRange(end))
                due.push_back({end, k, 1, nullptr});
        }
    } else {
        for (const EventKey& e : anim.events) {
            if (due.size() >= kMaxOccurrencesPerUpdate) break;
            fire(e.time, 0, e);
        }
        // Reported only by the step that passes the end, and added even when events have filled
        // the list.
        if (inRange(length)) due.push_back({length, 0, 1, nullptr});
    }
    // At equal times the loop number decides, then events go before completions. With length 2,
    // time 2 gives the event keyed at 2, the completion of loop 0, then the event keyed at 0 of
    // loop 1. Stable sorting keeps the keyed order of the rest.
    std::stable_sort(due.begin(), due.end(), [](const Occurrence& a, const Occurrence& b) {
        if (std::abs(a.time - b.time) > kTimeEpsilon) return a.time < b.time;
        if (a.loop != b.loop) return a.loop < b.loop;
        return a.kind < b.kind;
    });

    const std::uint64_t serial = current_.serial;
    for (const Occurrence& o : due) {
        if (current_.serial != serial) break;  // a handler changed the animation
        if (o.kind == 0)
            EventFired.Invoke(current_, *o.event);
        else
            Complete.Invoke(current_);
    }
}

// A timeline whose first key is still ahead leaves its value untouched, so whatever the skeleton
// had before shows through. Timeline indices are used unchecked, so the skeleton must have the
// bones and slots of this animation's data.
void AnimationState::Apply(Skeleton& skeleton) const {
    if (!current_.animation) return;
    const AnimationData& anim = *current_.animation;
    const double time = current_.AnimationTime();
    auto& bones = skeleton.Bones();
    auto& slots = skeleton.Slots();

    for (const BoneTimeline& tl : anim.bones) {
        Bone& b = bones[static_cast<std::size_t>(tl.bone)];
        const BoneData& setup = *b.data;
        if (const auto i = KeyAt(tl.rotate, time); i >= 0) {
            const auto k = static_cast<std::size_t>(i);
            const float f = Between(tl.rotate, k, time);
            const float next = k + 1 < tl.rotate.size() ? tl.rotate[k + 1].x : tl.rotate[k].x;
            // Keys are offsets from the setup rotation, mixed as plain numbers: halfway between
            // 350 and 10 is 180, not 0.
            b.rotation = setup.rotation + Mix(tl.rotate[k].x, next, f);
        }
        if (const auto i = KeyAt(tl.translate, time); i >= 0) {
            const auto k = static_cast<std::size_t>(i);
            const float f = Between(tl.translate, k, time);
            const VectorKey& a = tl.translate[k];
            const VectorKey& n = k + 1 < tl.translate.size() ? tl.translate[k + 1] : a;
            b.x = setup.x + Mix(a.x, n.x, f);
            b.y = setup.y + Mix(a.y, n.y, f);
        }
        if (const auto i = KeyAt(tl.scale, time); i >= 0) {
            const auto k = static_cast<std::size_t>(i);
            const float f = Between(tl.scale, k, time);
            const VectorKey& a = tl.scale[k];
            const VectorKey& n = k + 1 < tl.scale.size() ? tl.scale[k + 1] : a;
            // Scale keys are factors on the setup scale, unlike the offsets above, so a key of 1
            // leaves it as it is.
            b.scaleX = setup.scaleX * Mix(a.x, n.x, f);
            b.scaleY = setup.scaleY * Mix(a.y, n.y, f);
        }
    }
    for (const SlotTimeline& tl : anim.slots) {
        Slot& s = slots[static_cast<std::size_t>(tl.slot)];
        if (const auto i = KeyAt(tl.attachment, time); i >= 0) {
            const auto& name = tl.attachment[static_cast<std::size_t>(i)].name;
            // Attachments switch at their key without blending. The name goes through the
            // skeleton's current skin; a key without a name, or a name not found, empties the
            // slot.
            s.attachment = name ? skeleton.GetAttachment(s.index, *name) : nullptr;
        }
        if (const auto i = KeyAt(tl.color, time); i >= 0) {
            const auto k = static_cast<std::size_t>(i);
            const float f = Between(tl.color, k, time);
            const engine::Color a = tl.color[k].color;
            const engine::Color n = k + 1 < tl.color.size() ? tl.color[k + 1].color : a;
            // Colour keys replace the slot colour outright instead of building on the setup
            // colour.
            s.color = a + (n - a) * f;
        }
    }
    // The order also switches at its key, and it stays in place after the animation ends until
    // something sets another.
    if (const auto i = KeyAt(anim.drawOrder, time); i >= 0)
        skeleton.SetDrawOrder(anim.drawOrder[static_cast<std::size_t>(i)].order);
}

}  // namespace platform::skeleton
