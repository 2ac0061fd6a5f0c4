/*
 * Parses skeleton JSON into a SkeletonData that is read-only once returned, and throws a
 * FormatException on input that breaks its rules. FromJson works in order of dependency: bones,
 * slots, skins, events, then animations, because each part turns names into indices through tables
 * filled by the parts before it. The indices it stores are checked against those tables, so code
 * that poses the skeleton can use them directly. The object is returned only when it is whole, so
 * a failure leaves nothing half built. The Find methods serve both the parser and later callers.
 */
#include "platform/skeleton/SkeletonData.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <set>

#include "platform/base/Errors.h"
#include "platform/skeleton/Json.h"

namespace platform::skeleton {

namespace {

using jsonio::Number;
using jsonio::Text;
using nlohmann::json;

// Adds the common prefix, so callers pass only the place and the problem.
[[noreturn]] void Fail(const std::string& what) {
    throw FormatException("skeleton data: " + what);
}

// A missing member and a JSON null both give a null pointer, while any other type than the one
// asked for throws. The error text knows two kinds, so ask only for an array or an object. The
// pointer leads into the given object and lasts no longer than it does.
const json* Optional(const json& object, const char* key, json::value_t kind,
                     const std::string& where) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    if (it->type() != kind)
        Fail(where + ": \"" + key + "\" is not " +
             (kind == json::value_t::array ? "a list" : "an object"));
    return &*it;
}

void Require(bool ok, const std::string& what) {
    if (!ok) Fail(what);
}

// A list or object of at most kMaxCount items.
void RequireCount(const json& list, const std::string& what) {
    Require(list.size() <= SkeletonData::kMaxCount,
            what + ": more than " + std::to_string(SkeletonData::kMaxCount) + " items");
}

// An event's "int": a whole number within 32 bits.
std::int32_t Int32(const json& object, const char* key, const std::string& where) {
    const auto it = object.find(key);
    // Only a missing member defaults to 0. A JSON null goes on to the last checks and is refused
    // as not a number.
    if (it == object.end()) return 0;
    const std::string bad = where + ": \"" + key + "\" is not a 32-bit whole number";
    // The JSON library keeps whole numbers that are not negative as unsigned, and its integer test
    // accepts both kinds. Unsigned must come first: a value above the signed 64-bit range would
    // wrap if read through the branch below.
    if (it->is_number_unsigned()) {
        const auto u = it->get<std::uint64_t>();
        Require(u <= static_cast<std::uint64_t>(INT32_MAX), bad);
        return static_cast<std::int32_t>(u);
    }
    if (it->is_number_integer()) {
        const auto i = it->get<std::int64_t>();
        Require(i >= INT32_MIN && i <= INT32_MAX, bad);
        return static_cast<std::int32_t>(i);
    }
    Require(it->is_number(), where + ": \"" + key + "\" is not a number");
    const double v = it->get<double>();
    // Whole numbers written as decimals are accepted: 3.0 gives 3, while 3.5 and 1e10 are refused.
    // The range is checked before the cast because converting a double that does not fit is
    // undefined behaviour.
    Require(std::isfinite(v) && v == std::floor(v) && v >= INT32_MIN && v <= INT32_MAX, bad);
    return static_cast<std::int32_t>(v);
}

// For the jsonio readers, which throw messages of their own. Text meant for Require or Fail must
// not pass through here, or the prefix would appear twice.
std::string Where(const std::string& where) {
    return "skeleton data: " + where;
}

// Key times must not go backwards.
template <class Key>
void CheckTimes(const std::vector<Key>& keys, const std::string& where) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
        Require(keys[i].time >= 0, where + ": a key time is negative");
        // Equal times are allowed: 0, 0.5, 0.5 passes, while 0.5, 0.4 throws.
        Require(i == 0 || keys[i].time >= keys[i - 1].time, where + ": keys are out of time order");
    }
}

// Reads the three kinds of bone key into one type. A rotation keeps its angle in x and leaves y
// alone; the others take dx and dy for a coordinate the key does not give. No list means no keys,
// which is not an error.
std::vector<VectorKey> ReadVectorKeys(const json* list, bool rotate, float dx, float dy,
                                      const std::string& where) {
    std::vector<VectorKey> out;
    if (!list) return out;
    RequireCount(*list, where);
    for (const json& k : *list) {
        Require(k.is_object(), where + ": a key is not an object");
        VectorKey key;
        key.time = Number(k, "time", 0, Where(where));
        if (rotate) {
            key.x = Number(k, "angle", 0, Where(where));
        } else {
            key.x = Number(k, "x", dx, Where(where));
            key.y = Number(k, "y", dy, Where(where));
        }
        out.push_back(key);
    }
    CheckTimes(out, where);
    return out;
}

}  // namespace

std::shared_ptr<const SkeletonData> SkeletonData::FromJson(
    std::string_view text, std::vector<std::shared_ptr<AtlasAsset>> atlases) {
    // The nesting limit applies while parsing, so a deeply nested file is refused before anything
    // walks it.
    const json root = jsonio::ParseBounded(text, "skeleton data", kMaxDepth);
    Require(root.is_object(), "the file is not an object");
    std::shared_ptr<SkeletonData> d(new SkeletonData());
    d->atlases_ = std::move(atlases);
    d->pixelsPerUnit_ = Number(root, "pixelsPerUnit", 100, Where("the file"));
    // Region sizes are divided by this value further down, so zero cannot be let through.
    Require(d->pixelsPerUnit_ > 0, "\"pixelsPerUnit\" must be above 0");

    // Bones.
    if (const json* bones = Optional(root, "bones", json::value_t::array, "the file")) {
        RequireCount(*bones, "bones");
        for (std::size_t i = 0; i < bones->size(); ++i) {
            const json& b = (*bones)[i];
            const std::string where = "bone " + std::to_string(i);
            Require(b.is_object(), where + " is not an object");
            BoneData bone;
            bone.name = Text(b, "name", "", Where(where));
            Require(!bone.name.empty(), where + " has no name");
            // emplace reports false when the name is already there, which catches duplicates. Each
            // turn of the loop adds exactly one bone or throws, so i is also the bone's place in
            // bones_.
            Require(d->boneIndex_.emplace(bone.name, static_cast<std::int32_t>(i)).second,
                    "bone \"" + bone.name + "\" appears twice");
            const std::string parent = Text(b, "parent", "", Where(where));
            if (!parent.empty()) {
                bone.parent = d->FindBone(parent);
                // The bone is already in the table, so one that names itself as parent finds i and
                // fails the second test. A parent listed later is not in the table yet and gives
                // -1. Parents therefore have lower indices than their children, and one forward
                // pass can compute world transforms.
                Require(bone.parent >= 0 && bone.parent < static_cast<std::int32_t>(i),
                        "bone \"" + bone.name + "\": unknown parent \"" + parent +
                            "\" (parents come first)");
            } else {
                // Together with the parent test this leaves exactly one root, at index 0: the
                // first bone cannot name a parent, and later ones must.
                Require(i == 0, "bone \"" + bone.name + "\" has no parent but is not the first");
            }
            bone.x = Number(b, "x", 0, Where(where));
            bone.y = Number(b, "y", 0, Where(where));
            bone.rotation = Number(b, "rotation", 0, Where(where));
            bone.scaleX = Number(b, "scaleX", 1, Where(where));
            bone.scaleY = Number(b, "scaleY", 1, Where(where));
            d->bones_.push_back(std::move(bone));
        }
    }
    // A file without bones gets a single one, because slots fall back to the first bone and
    // front() needs it to exist.
    if (d->bones_.empty()) {
        BoneData root;
        root.name = "root";
        d->boneIndex_.emplace(root.name, 0);
        d->bones_.push_back(std::move(root));
    }

    // Slots.
    if (const json* slots = Optional(root, "slots", json::value_t::array, "the file")) {
        RequireCount(*slots, "slots");
        for (std::size_t i = 0; i < slots->size(); ++i) {
            const json& s = (*slots)[i];
            const std::string where = "slot " + std::to_string(i);
            Require(s.is_object(), where + " is not an object");
            SlotData slot;
            slot.name = Text(s, "name", "", Where(where));
            Require(!slot.name.empty(), where + " has no name");
            // As with the bones, i is the slot's final index. Skins, timelines and draw orders
            // refer to slots by it.
            Require(d->slotIndex_.emplace(slot.name, static_cast<std::int32_t>(i)).second,
                    "slot \"" + slot.name + "\" appears twice");
            const std::string bone = Text(s, "bone", d->bones_.front().name, Where(where));
            slot.bone = d->FindBone(bone);
            Require(slot.bone >= 0, "slot \"" + slot.name + "\": unknown bone \"" + bone + "\"");
            // A JSON null means the same as leaving the member out: the slot names no attachment.
            if (const auto a = s.find("attachment"); a != s.end() && !a->is_null())
                slot.attachment = Text(s, "attachment", "", Where(where));
            slot.color = jsonio::ColorOf(s, "color", engine::Color::White(), Where(where));
            d->slots_.push_back(std::move(slot));
        }
    }

    // Skins: "default" first, then the others by name.
    d->skins_.emplace_back().name = "default";
    if (const json* skins = Optional(root, "skins", json::value_t::object, "the file")) {
        for (const auto& [skinName, perSlot] : skins->items()) {
            const std::string where = "skin \"" + skinName + "\"";
            Require(perSlot.is_object(), where + " is not an object");
            // The pointer is taken anew for each skin, since adding a skin can move the vector's
            // storage and leave older pointers dangling. It must not be kept beyond this turn.
            SkinData* skin = &d->skins_.front();
            if (skinName != "default") {
                skin = &d->skins_.emplace_back();
                skin->name = skinName;
            }
            // One table of attachments per slot, at the slot's index, even for slots this skin
            // does not mention.
            skin->attachments.resize(d->slots_.size());
            for (const auto& [slotName, entries] : perSlot.items()) {
                const std::int32_t slot = d->FindSlot(slotName);
                Require(slot >= 0, where + ": unknown slot \"" + slotName + "\"");
                Require(entries.is_object(),
                        where + ": slot \"" + slotName + "\" is not an object");
                for (const auto& [attName, a] : entries.items()) {
                    const std::string at = where + " attachment \"" + attName + "\"";
                    Require(a.is_object(), at + " is not an object");
                    auto att = std::make_shared<RegionAttachment>();
                    att->name = attName;
                    // An attachment that names no region uses the region called like itself.
                    const std::string regionName = Text(a, "region", attName, Where(at));
                    const AtlasRegion* region = nullptr;
                    // Atlases are searched in the order given, and the first with the region wins,
                    // so a name found in two atlases comes from the earlier one. The texture must
                    // come from that same atlas, which is why it is picked inside the loop.
                    for (const auto& atlas : d->atlases_)
                        if (atlas && (region = atlas->GetAtlas().FindRegion(regionName))) {
                            att->texture = atlas->Materials()[region->page].mainTexture;
                            break;
                        }
                    Require(region != nullptr, at + ": no atlas region \"" + regionName + "\"");
                    // The source rectangle is in page pixels and uses the packed size, while the
                    // width and height below use the region's own size in units. Submit relies on
                    // that difference when the region is rotated.
                    att->source = {static_cast<float>(region->x), static_cast<float>(region->y),
                                   static_cast<float>(region->PackedWidth()),
                                   static_cast<float>(region->PackedHeight())};
                    att->rotated = region->rotate;
                    att->x = Number(a, "x", 0, Where(at));
                    att->y = Number(a, "y", 0, Where(at));
                    att->rotation = Number(a, "rotation", 0, Where(at));
                    att->scaleX = Number(a, "scaleX", 1, Where(at));
                    att->scaleY = Number(a, "scaleY", 1, Where(at));
                    // The default turns pixels into units: a region 200 pixels wide at 100 pixels
                    // per unit is 2 units wide. A width in the file is taken as units already and
                    // is not divided.
                    att->width =
                        Number(a, "width", static_cast<float>(region->width) / d->pixelsPerUnit_,
                               Where(at));
                    att->height =
                        Number(a, "height", static_cast<float>(region->height) / d->pixelsPerUnit_,
                               Where(at));
                    att->color = jsonio::ColorOf(a, "color", engine::Color::White(), Where(at));
                    skin->attachments[static_cast<std::size_t>(slot)][attName] = std::move(att);
                }
            }
        }
    }
    // The file may have no skins, or none called "default", and then the loop above never sized
    // this one. The check below indexes every skin by slot and would run past the end.
    d->skins_.front().attachments.resize(d->slots_.size());
    for (const SlotData& s : d->slots_)
        if (!s.attachment.empty()) {
            bool found = false;
            // One skin with the attachment is enough, and it need not be the default one. The
            // slot's index comes from its address within slots_, so s has to stay a reference; a
            // copy would give a meaningless distance.
            for (const SkinData& skin : d->skins_)
                found = found ||
                        skin.attachments[static_cast<std::size_t>(&s - d->slots_.data())].contains(
                            s.attachment);
            Require(found,
                    "slot \"" + s.name + "\": no skin has its attachment \"" + s.attachment + "\"");
        }

    // Events.
    std::map<std::string, std::int32_t, std::less<>> eventIndex;
    if (const json* events = Optional(root, "events", json::value_t::object, "the file")) {
        RequireCount(*events, "events");
        for (const auto& [name, e] : events->items()) {
            const std::string where = "event \"" + name + "\"";
            Require(e.is_object(), where + " is not an object");
            EventData ev;
            ev.name = name;
            ev.intValue = Int32(e, "int", where);
            ev.floatValue = Number(e, "float", 0, Where(where));
            ev.stringValue = Text(e, "string", "", Where(where));
            // The size before the push is the index the event is about to get. Event keys store
            // that index, so the name table is needed only during parsing.
            eventIndex.emplace(ev.name, static_cast<std::int32_t>(d->events_.size()));
            d->events_.push_back(std::move(ev));
        }
    }

    // Animations.
    if (const json* anims = Optional(root, "animations", json::value_t::object, "the file")) {
        RequireCount(*anims, "animations");
        for (const auto& [name, a] : anims->items()) {
            const std::string where = "animation \"" + name + "\"";
            Require(a.is_object(), where + " is not an object");
            AnimationData anim;
            anim.name = name;
            // A missing length is 0, and then an event key can stand only at time 0.
            anim.length = Number(a, "length", 0, Where(where));
            Require(anim.length >= 0, where + ": \"length\" is negative");
            anim.loop = jsonio::Flag(a, "loop", false, Where(where));

            if (const json* slots = Optional(a, "slots", json::value_t::object, where)) {
                for (const auto& [slotName, t] : slots->items()) {
                    const std::string at = where + " slot \"" + slotName + "\"";
                    SlotTimeline tl;
                    tl.slot = d->FindSlot(slotName);
                    Require(tl.slot >= 0, where + ": unknown slot \"" + slotName + "\"");
                    Require(t.is_object(), at + " is not an object");
                    // The comma expression checks the count only when the list exists, then yields
                    // true so that the loop runs.
                    if (const json* keys = Optional(t, "attachment", json::value_t::array, at);
                        keys && (RequireCount(*keys, at), true))
                        for (const json& k : *keys) {
                            Require(k.is_object(), at + ": a key is not an object");
                            AttachmentKey key;
                            key.time = Number(k, "time", 0, Where(at));
                            // A key with no name, or a null one, is kept with an empty name, so it
                            // still takes its place in the timeline.
                            if (const auto n = k.find("name"); n != k.end() && !n->is_null())
                                key.name = Text(k, "name", "", Where(at));
                            tl.attachment.push_back(std::move(key));
                        }
                    if (const json* keys = Optional(t, "color", json::value_t::array, at);
                        keys && (RequireCount(*keys, at), true))
                        for (const json& k : *keys) {
                            Require(k.is_object(), at + ": a key is not an object");
                            tl.color.push_back(
                                {Number(k, "time", 0, Where(at)),
                                 jsonio::ColorOf(k, "color", engine::Color::White(), Where(at))});
                        }
                    // Checked after both lists are filled, because each test compares neighbouring
                    // keys.
                    CheckTimes(tl.attachment, at);
                    CheckTimes(tl.color, at);
                    anim.slots.push_back(std::move(tl));
                }
            }
            if (const json* bones = Optional(a, "bones", json::value_t::object, where)) {
                for (const auto& [boneName, t] : bones->items()) {
                    const std::string at = where + " bone \"" + boneName + "\"";
                    BoneTimeline tl;
                    tl.bone = d->FindBone(boneName);
                    Require(tl.bone >= 0, where + ": unknown bone \"" + boneName + "\"");
                    Require(t.is_object(), at + " is not an object");
                    tl.rotate = ReadVectorKeys(Optional(t, "rotate", json::value_t::array, at),
                                               true, 0, 0, at);
                    tl.translate = ReadVectorKeys(
                        Optional(t, "translate", json::value_t::array, at), false, 0, 0, at);
                    // Scale defaults to 1 where translation defaults to 0, so a key giving only x
                    // as 2 reads as (2, 1) and does not flatten the bone.
                    tl.scale = ReadVectorKeys(Optional(t, "scale", json::value_t::array, at), false,
                                              1, 1, at);
                    anim.bones.push_back(std::move(tl));
                }
            }
            if (const json* keys = Optional(a, "drawOrder", json::value_t::array, where)) {
                RequireCount(*keys, where + " draw order");
                for (const json& k : *keys) {
                    Require(k.is_object(), where + ": a draw-order key is not an object");
                    DrawOrderKey key;
                    key.time = Number(k, "time", 0, Where(where));
                    const json* order = Optional(k, "order", json::value_t::array, where);
                    // The null test comes first, since a key without an order has no size to
                    // compare. A skeleton with no slots still needs the list, but an empty one.
                    Require(order && order->size() == d->slots_.size(),
                            where + ": a draw order must list every slot once");
                    std::set<std::int32_t> seen;
                    for (const json& n : *order) {
                        Require(n.is_string(), where + ": a draw order lists slot names");
                        const std::int32_t s = d->FindSlot(n.get<std::string>());
                        // The right length, known names and no repeats together make the list a
                        // full permutation of the slots. With slots a, b and c, the order b, a, b
                        // has the right length but fails at the second b, which insert reports as
                        // already seen.
                        Require(s >= 0 && seen.insert(s).second,
                                where + ": a draw order must list every slot once");
                        key.order.push_back(s);
                    }
                    anim.drawOrder.push_back(std::move(key));
                }
                CheckTimes(anim.drawOrder, where);
            }
            if (const json* keys = Optional(a, "events", json::value_t::array, where)) {
                RequireCount(*keys, where + " events");
                for (const json& k : *keys) {
                    Require(k.is_object(), where + ": an event key is not an object");
                    EventKey key;
                    key.time = Number(k, "time", 0, Where(where));
                    const std::string ev = Text(k, "name", "", Where(where));
                    const auto it = eventIndex.find(ev);
                    Require(it != eventIndex.end(), where + ": unknown event \"" + ev + "\"");
                    // Both ends are included: in an animation of length 1, an event at 1 is
                    // accepted and one at 1.2 is refused.
                    Require(key.time >= 0 && key.time <= anim.length,
                            where + ": event \"" + ev + "\" lies outside the animation");
                    key.event = it->second;
                    anim.events.push_back(key);
                }
                // Events may be listed in any order and are sorted here, where the other keys must
                // already be in order. The stable sort keeps events of the same time in file
                // order: times 0.5, 0.2, 0.5 become 0.2 and then the two at 0.5, the first listed
                // still first.
                std::stable_sort(
                    anim.events.begin(), anim.events.end(),
                    [](const EventKey& x, const EventKey& y) { return x.time < y.time; });
            }
            d->animations_.push_back(std::move(anim));
        }
    }
    return d;
}

// Gives -1 for an unknown name, so callers must test the result before indexing with it. FromJson
// also calls this while the table is still filling, and then it knows only the bones read so far.
std::int32_t SkeletonData::FindBone(std::string_view name) const {
    const auto it = boneIndex_.find(name);
    return it == boneIndex_.end() ? -1 : it->second;
}

std::int32_t SkeletonData::FindSlot(std::string_view name) const {
    const auto it = slotIndex_.find(name);
    return it == slotIndex_.end() ? -1 : it->second;
}

// Scans the list in order and returns null for an unknown name. The pointer leads into this
// object, so whoever keeps it must keep the data alive too.
const SkinData* SkeletonData::FindSkin(std::string_view name) const {
    for (const SkinData& s : skins_)
        if (s.name == name) return &s;
    return nullptr;
}

// Names are unique because they were keys of one JSON object, so the first match is the only one.
// The result is null for an unknown name and otherwise lives as long as this object.
const AnimationData* SkeletonData::FindAnimation(std::string_view name) const {
    for (const AnimationData& a : animations_)
        if (a.name == name) return &a;
    return nullptr;
}

}  // namespace platform::skeleton
