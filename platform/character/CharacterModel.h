#pragma once
// The layered 2D character: a story character drawn as stacked pictures (body
// by motion, eyes by face, mouth closed or open), posed by motion and face and
// moving its lips while it speaks.
//
// A model's data is JSON of our own over an atlas (platform/skeleton):
//
//   {"pixelsPerUnit": 100,
//    "defaultMotion": "idle", "defaultFace": "normal",
//    "motions": {"idle": {"body": "org/body_idle", "length": 2, "bob": 0.02},
//                "wave": {"body": "org/body_wave", "length": 1, "loop": false}},
//    "faces": {"normal": {"eyes": "org/eyes_normal", "mouthClosed": "org/mouth_0",
//                         "mouthOpen": "org/mouth_1"}},
//    "face": {"x": 0, "y": 1.2}, "mouth": {"x": 0, "y": 1.0}}
//
// The body stands on the object's origin (bottom centre of its picture); the
// eyes and the mouth are centred on the "face" and "mouth" points. A motion
// bobs the whole character up and down by "bob" world units once per length
// (looping unless "loop" is false, when it holds its last pose). While the
// lips move the mouth opens and closes every kLipPeriod / 2 seconds of game
// time.
//
// Models are found by character code through a loader the game installs
// (SetLoader), which reads them from its assets.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "platform/render/Renderer.h"
#include "platform/skeleton/Atlas.h"

namespace platform::character {

// A pose: the character, its body motion and its facial expression.
struct CharMotion {
    std::string character;  // "" keeps the loaded character
    std::string motion;
    std::string face;
    bool operator==(const CharMotion&) const = default;
};

// Where a model is in its motion; another model can take it over.
struct MotionState {
    std::string motion;
    std::string face;
    float time = 0;  // seconds into the motion
    bool operator==(const MotionState&) const = default;
};

struct CharacterPicture {
    std::shared_ptr<engine::Texture> texture;
    engine::Rect source;  // packed rectangle, top origin
    bool rotated = false;
    float width = 0, height = 0;  // world units
};

class CharacterModelData {
  public:
    struct Motion {
        CharacterPicture body;
        float length = 1;
        float bob = 0;
        bool loop = true;
    };
    struct Face {
        CharacterPicture eyes, mouthClosed, mouthOpen;
    };

    // Bad JSON, nesting deeper than kMaxDepth, a wrong kind of value, a
    // region missing from the atlas, no motions or faces, or defaults that
    // name none of them are a FormatException.
    static std::shared_ptr<const CharacterModelData> FromJson(
        std::string_view text, const std::shared_ptr<skeleton::AtlasAsset>& atlas);
    static constexpr int kMaxDepth = 6;

    const std::map<std::string, Motion, std::less<>>& Motions() const { return motions_; }
    const std::map<std::string, Face, std::less<>>& Faces() const { return faces_; }
    const std::string& DefaultMotion() const { return defaultMotion_; }
    const std::string& DefaultFace() const { return defaultFace_; }
    engine::Vector2 FacePoint() const { return facePoint_; }
    engine::Vector2 MouthPoint() const { return mouthPoint_; }

  private:
    CharacterModelData() = default;
    std::map<std::string, Motion, std::less<>> motions_;
    std::map<std::string, Face, std::less<>> faces_;
    std::string defaultMotion_, defaultFace_;
    engine::Vector2 facePoint_, mouthPoint_;
    std::shared_ptr<skeleton::AtlasAsset> atlas_;  // keeps the pages alive
};

class CharacterModel : public render::Renderer {
  public:
    // Seconds of one open-and-close of the mouth.
    static constexpr float kLipPeriod = 0.25f;

    using Loader =
        std::function<std::shared_ptr<const CharacterModelData>(const std::string& code)>;
    // The process-wide source of models by character code.
    static void SetLoader(Loader loader);

    // Loads the character and puts it in its default motion and face. A code
    // that the loader does not know (or without a loader) is logged and
    // leaves the model empty. Loading the loaded code again keeps its pose.
    void Load(const std::string& code);
    // The loaded character's code; "" when empty.
    const std::string& LoadedCode() const { return code_; }
    bool IsLoaded() const { return data_ != nullptr; }
    // Empties the model: nothing is drawn, the lips stop.
    void Release();

    // Takes the pose (loading its character first when it names another). An
    // empty motion or face keeps the current one; an unknown one is logged
    // and kept as it was. A new motion starts from its beginning.
    void SetMotion(const CharMotion& pose);
    // Back to the default motion and face, from the beginning.
    void ResetMotion();

    MotionState GetMotionState() const;
    // Continues another model's motion (unknown names are kept as they were).
    void SetMotionState(const MotionState& state);

    void SetLipMove(bool on);
    // The lips are moving: lip movement on and a character loaded.
    bool IsLipMoving() const { return lipMove_ && data_ != nullptr; }
    // Whether the mouth follows the voice.
    void SetLipSync(bool on) { lipSync_ = on; }
    bool LipSync() const { return lipSync_; }
    // The mouth as drawn now.
    bool IsMouthOpen() const;

    // Advances the motion and the lips by delta seconds (OnUpdate does it with
    // the frame's delta time).
    void Advance(float delta);

    void Submit(render::RenderList& list) override;

    // Adds "character" (code loaded when the component is created).
    void ReadProperties(const nlohmann::json& properties) override;
    // Registers "CharacterModel" for templates (again is harmless).
    static void RegisterComponents();

  protected:
    void OnCreate() override;
    void OnUpdate() override;

  private:
    void AddPicture(render::RenderList& list, const CharacterPicture& p, engine::Vector2 centre,
                    float lift) const;

    std::shared_ptr<const CharacterModelData> data_;
    std::string code_;
    std::string pendingCode_;
    std::string motion_, face_;
    float motionTime_ = 0;
    float lipTime_ = 0;
    bool lipMove_ = false;
    bool lipSync_ = false;
};

}  // namespace platform::character
