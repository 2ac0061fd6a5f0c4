/*
 * Turns a JSON description and an atlas into immutable character data, and poses and draws a
 * character from it. FromJson checks everything up front, so the drawing code can rely on positive
 * lengths and existing defaults. Load fetches the data by code through the process-wide loader and
 * sets the default pose; SetMotion and SetMotionState then change it by name. Advance moves two
 * separate clocks, one for the motion and one for the lips, and Submit turns them into a lift and
 * a choice of mouth picture. Without data_, posing, advancing and drawing do nothing.
 */
#include "platform/character/CharacterModel.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/base/Errors.h"
#include "platform/base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Template.h"
#include "platform/skeleton/Json.h"

namespace platform::character {

namespace {

using nlohmann::json;
namespace jsonio = skeleton::jsonio;

[[noreturn]] void Fail(const std::string& what) {
    throw FormatException("character model: " + what);
}

// A function-local static is built on first use, so SetLoader works however early it is called.
// Until then the function is empty, which Load tests for.
CharacterModel::Loader& TheLoader() {
    static CharacterModel::Loader loader;
    return loader;
}

// Looks up the region named under key and converts it for drawing. The source rectangle uses the
// packed size, as the pixels lie on the page, while width and height use the region's own size in
// world units: 250 pixels at 100 per unit give 2.5.
CharacterPicture Picture(const json& object, const char* key, const skeleton::AtlasAsset& atlas,
                         float ppu, const std::string& where) {
    const std::string name = jsonio::Text(object, key, "", "character model: " + where);
    if (name.empty()) Fail(where + " has no \"" + key + "\"");
    const skeleton::AtlasRegion* r = atlas.GetAtlas().FindRegion(name);
    if (!r) Fail(where + ": no atlas region \"" + name + "\"");
    CharacterPicture p;
    p.texture = atlas.Materials()[static_cast<std::size_t>(r->page)].mainTexture;
    p.source = {static_cast<float>(r->x), static_cast<float>(r->y),
                static_cast<float>(r->PackedWidth()), static_cast<float>(r->PackedHeight())};
    p.rotated = r->rotate;
    p.width = static_cast<float>(r->width) / ppu;
    p.height = static_cast<float>(r->height) / ppu;
    return p;
}

engine::Vector2 Point(const json& root, const char* key) {
    const auto it = root.find(key);
    // A point may be left out, but one of the wrong type is an error.
    if (it == root.end()) return {};
    if (!it->is_object()) Fail(std::string("\"") + key + "\" is not an object");
    const std::string where = std::string("character model: \"") + key + "\"";
    return {jsonio::Number(*it, "x", 0, where), jsonio::Number(*it, "y", 0, where)};
}

}  // namespace

// ---- data ----------------------------------------------------------------------

std::shared_ptr<const CharacterModelData> CharacterModelData::FromJson(
    std::string_view text, const std::shared_ptr<skeleton::AtlasAsset>& atlas) {
    if (!atlas) throw ArgumentNullException("atlas");
    const json root = jsonio::ParseBounded(text, "character model", kMaxDepth);
    if (!root.is_object()) Fail("the file is not an object");
    // The constructor is private, so std::make_shared could not reach it.
    std::shared_ptr<CharacterModelData> d(new CharacterModelData());
    d->atlas_ = atlas;
    const float ppu = jsonio::Number(root, "pixelsPerUnit", 100, "character model");
    // Picture divides by this value. The negated test also refuses NaN, which "ppu <= 0" would let
    // through.
    if (!(ppu > 0)) Fail("\"pixelsPerUnit\" must be above 0");

    const auto motions = root.find("motions");
    if (motions == root.end() || !motions->is_object() || motions->empty())
        Fail("\"motions\" must be an object with at least one motion");
    for (const auto& [name, m] : motions->items()) {
        const std::string where = "motion \"" + name + "\"";
        if (!m.is_object()) Fail(where + " is not an object");
        Motion motion;
        motion.body = Picture(m, "body", *atlas, ppu, where);
        motion.length = jsonio::Number(m, "length", 1, "character model: " + where);
        motion.bob = jsonio::Number(m, "bob", 0, "character model: " + where);
        motion.loop = jsonio::Flag(m, "loop", true, "character model: " + where);
        // Submit divides by the length and takes fmod with it, so zero must not get in.
        if (!(motion.length > 0)) Fail(where + ": \"length\" must be above 0");
        d->motions_.emplace(name, std::move(motion));
    }
    const auto faces = root.find("faces");
    if (faces == root.end() || !faces->is_object() || faces->empty())
        Fail("\"faces\" must be an object with at least one face");
    for (const auto& [name, f] : faces->items()) {
        const std::string where = "face \"" + name + "\"";
        if (!f.is_object()) Fail(where + " is not an object");
        Face face;
        face.eyes = Picture(f, "eyes", *atlas, ppu, where);
        face.mouthClosed = Picture(f, "mouthClosed", *atlas, ppu, where);
        face.mouthOpen = Picture(f, "mouthOpen", *atlas, ppu, where);
        d->faces_.emplace(name, std::move(face));
    }
    // Without an explicit default the first name in map order is used, so "idle" comes before
    // "wave" wherever they stand in the file. The maps were checked above, so begin() is valid.
    d->defaultMotion_ =
        jsonio::Text(root, "defaultMotion", d->motions_.begin()->first, "character model");
    d->defaultFace_ =
        jsonio::Text(root, "defaultFace", d->faces_.begin()->first, "character model");
    // An explicit default can still name something that does not exist. Refusing it here means
    // ResetMotion can take the defaults without a lookup.
    if (!d->motions_.contains(d->defaultMotion_))
        Fail("no motion \"" + d->defaultMotion_ + "\" for \"defaultMotion\"");
    if (!d->faces_.contains(d->defaultFace_))
        Fail("no face \"" + d->defaultFace_ + "\" for \"defaultFace\"");
    d->facePoint_ = Point(root, "face");
    d->mouthPoint_ = Point(root, "mouth");
    return d;
}

// ---- model -------------------------------------------------------------------------

void CharacterModel::SetLoader(Loader loader) {
    TheLoader() = std::move(loader);
}

// Replaces the character only once its data is in hand, but a failed load does not keep the old
// one: an empty code, no loader, an exception or a null result all end in Release.
void CharacterModel::Load(const std::string& code) {
    if (data_ && code == code_) return;
    std::shared_ptr<const CharacterModelData> data;
    if (!code.empty() && TheLoader()) {
        // Exceptions derived from std::exception stop here, so one bad model file is logged
        // instead of breaking the caller.
        try {
            data = TheLoader()(code);
        } catch (const std::exception& e) {
            engine::Log::Error("Character model \"" + code + "\" could not be read: " + e.what());
        }
    }
    if (!data) {
        engine::Log::Warning("No character model \"" + code + "\"");
        Release();
        return;
    }
    data_ = std::move(data);
    code_ = code;
    // Must follow the assignment of data_, since ResetMotion returns early without it. The lip
    // fields are left alone, so a character swapped in while speaking goes on moving its lips.
    ResetMotion();
}

void CharacterModel::Release() {
    data_.reset();
    code_.clear();
    motion_.clear();
    face_.clear();
    motionTime_ = 0;
    lipTime_ = 0;
    lipMove_ = false;
}

void CharacterModel::SetMotion(const CharMotion& pose) {
    if (!pose.character.empty() && pose.character != code_) Load(pose.character);
    // Also reached when the load just above failed and emptied the model; the rest of the pose is
    // then dropped.
    if (!data_) return;
    if (!pose.motion.empty()) {
        if (data_->Motions().contains(pose.motion)) {
            motion_ = pose.motion;
            // Naming the motion that is already playing restarts it too; only an empty name lets
            // it run on.
            motionTime_ = 0;
        } else {
            engine::Log::Warning("Character \"" + code_ + "\" has no motion \"" + pose.motion +
                                 "\"");
        }
    }
    if (!pose.face.empty()) {
        if (data_->Faces().contains(pose.face))
            face_ = pose.face;
        else
            engine::Log::Warning("Character \"" + code_ + "\" has no face \"" + pose.face + "\"");
    }
}

void CharacterModel::ResetMotion() {
    if (!data_) return;
    motion_ = data_->DefaultMotion();
    face_ = data_->DefaultFace();
    motionTime_ = 0;
}

MotionState CharacterModel::GetMotionState() const {
    return {motion_, face_, motionTime_};
}

// Takes over motion and face independently and without logging: an unknown motion keeps the
// current one together with its time, while a known face is still applied. A negative, infinite or
// NaN time becomes 0, so it cannot reach the clock that Submit reads.
void CharacterModel::SetMotionState(const MotionState& state) {
    if (!data_) return;
    if (data_->Motions().contains(state.motion)) {
        motion_ = state.motion;
        motionTime_ = std::isfinite(state.time) && state.time > 0 ? state.time : 0;
    }
    if (data_->Faces().contains(state.face)) face_ = state.face;
}

void CharacterModel::SetLipMove(bool on) {
    // Only the change from off to on restarts the clock, so repeated calls with true do not hold
    // the mouth open.
    if (on && !lipMove_) lipTime_ = 0;  // the mouth opens first
    lipMove_ = on;
}

bool CharacterModel::IsMouthOpen() const {
    if (!IsLipMoving()) return false;
    // With a period of 0.25 the mouth is open from 0 up to 0.125 seconds and closed for the rest.
    return std::fmod(lipTime_, kLipPeriod) < kLipPeriod / 2;
}

void CharacterModel::Advance(float delta) {
    // The negated comparison refuses NaN as well as zero and negative steps. An infinite step
    // would make fmod return NaN and leave the lip clock stuck there.
    if (!data_ || !(delta > 0) || !std::isfinite(delta)) return;
    // Left unwrapped, because whether and where to wrap depends on the motion; Submit decides that
    // for each draw.
    motionTime_ += delta;
    if (lipMove_) lipTime_ = std::fmod(lipTime_ + delta, kLipPeriod);
}

void CharacterModel::OnCreate() {
    // The exchange empties pendingCode_ before loading, so a code is used for one creation only.
    if (!pendingCode_.empty()) Load(std::exchange(pendingCode_, {}));
}

void CharacterModel::OnUpdate() {
    Advance(engine::Engine::DeltaTime());
}

// Adds one picture as a quad centred on the given point and raised by lift. The rectangle is laid
// out around zero, so turning it does not shift its centre. A rotated picture 2 wide and 3 high
// gets a rectangle 3 wide and 2 high, matching its packed pixels, and the quarter turn makes it 2
// by 3 again.
void CharacterModel::AddPicture(render::RenderList& list, const CharacterPicture& p,
                                engine::Vector2 centre, float lift) const {
    // A picture without a texture is left out, and the others are still drawn.
    if (!p.texture) return;
    render::QuadShape q;
    q.texture = p.texture;
    q.source = p.source;
    render::Affine2D place = render::Affine2D::Translation(centre.x, centre.y + lift);
    if (p.rotated) {
        // Stored turned clockwise: drawn turned back a quarter turn.
        q.rect = {-p.height / 2, -p.width / 2, p.height, p.width};
        place = place * render::Affine2D::Rotation(90);
    } else {
        q.rect = {-p.width / 2, -p.height / 2, p.width, p.height};
    }
    render::DrawItem item = MakeItem(std::move(q));
    item.transform = item.transform * place;
    list.Add(std::move(item));
}

void CharacterModel::Submit(render::RenderList& list) {
    if (!data_) return;
    const auto m = data_->Motions().find(motion_);
    const auto f = data_->Faces().find(face_);
    if (m == data_->Motions().end() || f == data_->Faces().end()) return;
    const CharacterModelData::Motion& motion = m->second;
    // At 5 seconds into a motion of length 2, a looping one is at 1 and a non-looping one stays at
    // 2.
    float t =
        motion.loop ? std::fmod(motionTime_, motion.length) : std::min(motionTime_, motion.length);
    constexpr float kTwoPi = 6.28318530717958647692f;
    // One smooth rise and fall per length. With bob 0.02 and length 2 the lift is 0 at the start,
    // 0.01 at 0.5 seconds, 0.02 at 1 second and 0 again at 2, so a loop joins without a jump and a
    // finished motion rests at its base height.
    const float lift = motion.bob * 0.5f * (1 - std::cos(kTwoPi * t / motion.length));
    // Half the height as centre puts the bottom edge on the origin. The same lift goes to all
    // three pictures, which keeps the face in place on the body.
    AddPicture(list, motion.body, {0, motion.body.height / 2}, lift);
    AddPicture(list, f->second.eyes, data_->FacePoint(), lift);
    AddPicture(list, IsMouthOpen() ? f->second.mouthOpen : f->second.mouthClosed,
               data_->MouthPoint(), lift);
}

void CharacterModel::ReadProperties(const nlohmann::json& p) {
    Renderer::ReadProperties(p);
    // Passing the present value as the default keeps an earlier code when the key is absent.
    // Nothing is loaded here; OnCreate does that.
    pendingCode_ = jsonio::Text(p, "character", pendingCode_, "CharacterModel");
}

void CharacterModel::RegisterComponents() {
    engine::ComponentRegistry::Register<CharacterModel>("CharacterModel");
}

}  // namespace platform::character
