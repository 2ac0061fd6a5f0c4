#pragma once
// The skeleton component: a skeleton and its animation state on a scene
// object, advanced every frame by game time and drawn as a world renderer
// (sorting layer and order, materials and property blocks as every renderer).
//
// Drawing: every slot with an attachment, in draw order, is one textured quad
// placed by its bone, tinted by skeleton colour x slot colour x attachment
// colour x the material's "_Color"; with the two-colour tint shader
// (render::Shaders::kSkeletonTintBlack) "_Black" fills the dark parts.
// Sprites attached at run time keep the default skeleton shader: they take
// the skeleton and slot colours but not the material's tint.
//
// The animation advances only while the component is enabled on an active
// object, so a disabled skeleton holds its pose. An animation whose every key
// stands at time 0 (a still picture) poses the skeleton once: later frames
// only advance its time and report its events and loops.
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "platform/render/Renderer.h"
#include "platform/skeleton/Skeleton.h"

namespace platform::skeleton {

class SkeletonAnimation : public render::Renderer {
  public:
    // Sets up the skeleton (setup pose, default skin) and an empty animation
    // state; the material becomes a default-skeleton-shader material whose
    // "_MainTex" is the first atlas page. Null clears it.
    void SetSkeletonData(std::shared_ptr<const SkeletonData> data);
    const std::shared_ptr<const SkeletonData>& GetSkeletonData() const { return data_; }
    // Null until skeleton data is set. The caller may change the skeleton: the
    // next frame poses it again.
    Skeleton* GetSkeleton() {
        Wake();
        poseHeld_ = false;
        return skeleton_.get();
    }
    // The state, its track up to date. A skeleton whose state has been handed
    // out updates every frame from then on (its listeners hear each report).
    AnimationState* State() {
        CatchUp();
        stateShared_ = true;
        return state_.get();
    }

    // The loop flag the next AnimationName change uses.
    bool Loop() const { return loop_; }
    void SetLoop(bool loop) { loop_ = loop; }
    // The current animation's name; "" for none.
    std::string AnimationName() const;
    // Starts the animation with the loop flag. Setting the name that already
    // plays with the same loop flag changes nothing; "" stops the animation.
    // An unknown name is an ArgumentException.
    void SetAnimationName(std::string_view name);

    // Chooses the skin by name (see Skeleton::SetSkin).
    void SetSkin(std::string_view name);

    // Shows the picture in the named slot, centred on the slot's bone at its
    // pivot, its pixel size over the sprite's pixels per unit, named `name`.
    // An unknown slot, or no skeleton data, is an ArgumentException.
    void AttachSprite(std::string_view slot, const render::SpriteFrame& sprite,
                      std::string name = {});

    // Scales the game time the animation advances by. A template's
    // "timeScale" beyond +-kMaxTimeScale is a FormatException.
    static constexpr float kMaxTimeScale = 100;
    float TimeScale() const { return timeScale_; }
    void SetTimeScale(float s) {
        CatchUp();
        timeScale_ = s;
    }

    // Advances by delta seconds and poses the skeleton (what OnUpdate does with
    // the frame's delta time).
    void Advance(float delta);

    void Submit(render::RenderList& list) override;

    // Adds "skeletonData" (the name of the data, found through the data
    // resolver), "skin", "animation", "loop", "timeScale" to the renderer's.
    // Data that cannot be found is logged and leaves the skeleton empty.
    void ReadProperties(const nlohmann::json& properties) override;

    // Finds skeleton data by the name a template gives; null for none. The
    // default loads the SkeletonData asset of that name from the resources.
    using DataResolver = std::function<std::shared_ptr<const SkeletonData>(const std::string&)>;
    static void SetDataResolver(DataResolver resolver);

    // Registers "SkeletonAnimation" for templates (again is harmless).
    static void RegisterComponents();

  protected:
    void OnCreate() override;
    void OnUpdate() override;
    void OnDisable() override;

  private:
    void ApplyPending();
    // Poses the skeleton for the track at delta seconds further on.
    void Step(float delta);
    // A held pose whose state nobody else has: the engine passes it by
    // (Engine::PauseUpdates) and the track advances when next read. Wake
    // ends the pause, counting the frames left out; CatchUp also advances
    // the track over them as their updates would have (the frame's delta
    // time is the same for all frames: the frame rate is set once, at start).
    void Wake();
    void CatchUp();

    std::shared_ptr<const SkeletonData> data_;
    std::unique_ptr<Skeleton> skeleton_;
    std::unique_ptr<AnimationState> state_;
    bool loop_ = false;
    float timeScale_ = 1;
    // Template values wait for the data.
    std::string pendingSkin_, pendingAnimation_;
    // The pose of a still animation is in place for the track of this serial.
    bool poseHeld_ = false;
    std::uint64_t heldSerial_ = 0;
    bool stateShared_ = false;
    bool paused_ = false;
    std::int64_t framesBehind_ = 0;  // frames whose update the track has not had
};

}  // namespace platform::skeleton
