#pragma once
// Skeleton data: the parsed, shared, read-only description of an animated
// character or building, read from JSON of our own:
//
//   {"pixelsPerUnit": 100,
//    "bones": [{"name": "root"},
//              {"name": "lid", "parent": "root", "x": 0, "y": 0.5, "rotation": 0,
//               "scaleX": 1, "scaleY": 1}],
//    "slots": [{"name": "body", "bone": "root", "attachment": "body",
//               "color": [1, 1, 1, 1]}, ...],          // list order = draw order
//    "skins": {"default": {"body": {"body": {"region": "house/body",
//                                            "x": 0, "y": 0.4, "rotation": 0,
//                                            "scaleX": 1, "scaleY": 1,
//                                            "width": 1.2, "height": 0.8}}},
//              "event": {"body": {"body": {"region": "house/body_event"}}}},
//    "events": {"step": {"int": 0, "float": 0, "string": ""}},
//    "animations": {
//      "1wait": {"length": 1.0, "loop": true,
//        "slots": {"body": {"attachment": [{"time": 0, "name": "body"},
//                                          {"time": 0.5, "name": null}],
//                           "color": [{"time": 0, "color": [1, 1, 1, 1]}]}},
//        "bones": {"lid": {"rotate": [{"time": 0, "angle": 0}],
//                          "translate": [{"time": 0, "x": 0, "y": 0}],
//                          "scale": [{"time": 0, "x": 1, "y": 1}]}},
//        "drawOrder": [{"time": 0.5, "order": ["lid", "body"]}],
//        "events": [{"time": 0.5, "name": "step"}]}}}
//
// Bones form a tree (a parent comes before its children; the first bone is the
// root). A skin maps slot name -> attachment name -> region attachment; the
// "default" skin is always looked in after the current one. An attachment
// draws an atlas region (its "region", by default its own name) centred on
// (x, y) of its slot's bone, width x height world units (by default the
// region's pixel size / pixelsPerUnit). Colour and bone keys blend linearly;
// attachment and draw-order keys hold until the next key. A draw-order key
// lists every slot once.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Math.h"
#include "platform/engine/Texture.h"
#include "platform/skeleton/Atlas.h"

namespace platform::skeleton {

struct BoneData {
    std::string name;
    std::int32_t parent = -1;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
};

struct SlotData {
    std::string name;
    std::int32_t bone = 0;
    std::string attachment;  // setup attachment; empty for none
    engine::Color color = engine::Color::White();
};

// A picture placed on a bone: a region of an atlas page, or a sprite attached
// at run time (plain: drawn with the default skeleton shader, untinted by the
// skeleton's material).
struct RegionAttachment {
    std::string name;
    std::shared_ptr<engine::Texture> texture;
    engine::Rect source;   // packed rectangle in the page, top origin
    bool rotated = false;  // the region lies turned a quarter turn clockwise
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
    float width = 0, height = 0;        // world units, as drawn
    engine::Vector2 pivot{0.5f, 0.5f};  // 0..1 of the picture, placed at (x, y)
    engine::Color color = engine::Color::White();
    bool plain = false;
};

struct SkinData {
    std::string name;
    // Per slot index: attachment name -> attachment.
    std::vector<std::map<std::string, std::shared_ptr<const RegionAttachment>, std::less<>>>
        attachments;
};

struct EventData {
    std::string name;
    std::int32_t intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

struct AttachmentKey {
    float time = 0;
    std::optional<std::string> name;  // none: the slot shows nothing
};
struct ColorKey {
    float time = 0;
    engine::Color color;
};
struct VectorKey {
    float time = 0;
    float x = 0, y = 0;  // rotate keys use x as the angle
};
struct DrawOrderKey {
    float time = 0;
    std::vector<std::int32_t> order;  // slot indices, back to front
};
struct EventKey {
    float time = 0;
    std::int32_t event = 0;  // index into SkeletonData::Events()
};

struct SlotTimeline {
    std::int32_t slot = 0;
    std::vector<AttachmentKey> attachment;
    std::vector<ColorKey> color;
};
struct BoneTimeline {
    std::int32_t bone = 0;
    std::vector<VectorKey> rotate, translate, scale;
};

struct AnimationData {
    std::string name;
    float length = 0;   // seconds
    bool loop = false;  // the animation's own default
    std::vector<SlotTimeline> slots;
    std::vector<BoneTimeline> bones;
    std::vector<DrawOrderKey> drawOrder;
    std::vector<EventKey> events;  // by time, then file order
};

class SkeletonData {
  public:
    // Parses the JSON; attachments resolve their regions in the atlases, in
    // order. Bad JSON, nesting deeper than kMaxDepth, more than kMaxCount
    // items of a kind, an "int" of an event outside 32 bits, a wrong kind of value,
    // an unknown bone, slot, region or event, a repeated name, a negative
    // length or key time, or keys out of time order are a FormatException.
    static std::shared_ptr<const SkeletonData> FromJson(
        std::string_view text, std::vector<std::shared_ptr<AtlasAsset>> atlases);
    static constexpr int kMaxDepth = 12;
    // Bones, slots, events and animations of a file, and keys of one list, at
    // most; more is a FormatException.
    static constexpr std::size_t kMaxCount = 1u << 16;

    const std::vector<BoneData>& Bones() const { return bones_; }
    const std::vector<SlotData>& Slots() const { return slots_; }
    const std::vector<SkinData>& Skins() const { return skins_; }
    const std::vector<EventData>& Events() const { return events_; }
    const std::vector<AnimationData>& Animations() const { return animations_; }
    const std::vector<std::shared_ptr<AtlasAsset>>& Atlases() const { return atlases_; }
    float PixelsPerUnit() const { return pixelsPerUnit_; }

    // -1 / null when absent.
    std::int32_t FindBone(std::string_view name) const;
    std::int32_t FindSlot(std::string_view name) const;
    const SkinData* FindSkin(std::string_view name) const;
    const SkinData& DefaultSkin() const { return skins_.front(); }
    const AnimationData* FindAnimation(std::string_view name) const;

  private:
    SkeletonData() = default;
    std::vector<BoneData> bones_;
    std::vector<SlotData> slots_;
    std::vector<SkinData> skins_;  // "default" first
    std::vector<EventData> events_;
    std::vector<AnimationData> animations_;
    std::vector<std::shared_ptr<AtlasAsset>> atlases_;
    float pixelsPerUnit_ = 100;
    // Name -> index, so that decoding stays linear in the file.
    std::map<std::string, std::int32_t, std::less<>> boneIndex_, slotIndex_;
};

}  // namespace platform::skeleton
