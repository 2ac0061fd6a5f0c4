#pragma once
// The process-wide engine: it owns the object tree, the frame counter and the
// frame settings. Frame() runs exactly one frame:
//   1. game time advances by 1 / target frame rate, the frame counter by 1;
//   2. touches injected since the last frame become this frame's input;
//      in the deterministic worker mode, the queued worker work runs here;
//   3. the main-thread dispatcher ticks (queued work, due timers, frame work);
//   4. scene loads and unloads requested asynchronously are carried out;
//   5. OnStart of components that have not started yet;
//   6. the before-update hook (the 2D physics trigger pass), then OnUpdate of
//      every started, enabled, active component;
//   7. routine steps whose waits are over;
//   8. end-of-frame destruction (Destroy, and delayed destroys that are due);
//      the memory of objects destroyed during the frame is released here;
//   9. the frame-end hook (the renderer builds its render list there).
// Everything runs on the main thread (MainThread.h); tests call Frame() directly.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/rx/Disposable.h"

namespace platform::engine {

class Engine {
  public:
    // A new object, active, under the parent (null: a root of the scene being
    // built, else of the active scene).
    static SceneObject* CreateObject(std::string name = "", SceneObject* parent = nullptr);

    // Destroys at the end of the current frame (or of the next frame when called
    // between frames); until then the object is still found. Null is ignored.
    static void Destroy(SceneObject* object);
    // Destroys at the end of the first frame in which that much game time has
    // passed.
    static void Destroy(SceneObject* object, double delaySeconds);
    static void Destroy(Component* component);
    // Destroys at once: the subtree's components get OnDisable and OnDestroy,
    // children first. Calling it again, even from inside OnDestroy, does nothing.
    static void DestroyImmediate(SceneObject* object);
    static void DestroyImmediate(Component* component);

    // Keeps the object's whole tree (from its root) across scene loads.
    static void KeepAcrossSceneLoads(SceneObject* object);
    static void KeepAcrossSceneLoads(Component* component);

    static void Frame();
    // A component whose OnUpdate has nothing to do for a while: called from
    // its own OnUpdate, the update phase passes it by from the next frame on
    // without reading it, until ResumeUpdates. It keeps its place in the
    // update order. False (and nothing changes) outside its own OnUpdate.
    static bool PauseUpdates(Component& component);
    // Ends a pause; returns how many of its OnUpdate calls the update phase
    // left out meanwhile (this frame's too, once its turn has gone by), 0
    // when it was not paused.
    static std::int64_t ResumeUpdates(Component& component);
    // Runs at the end of every frame, after destruction; one hook, kept across
    // Reset. Returns the previous one.
    static std::function<void()> SetFrameEndHook(std::function<void()> hook);
    // Runs every frame after OnStart and before OnUpdate; one hook, kept across
    // Reset. Returns the previous one.
    static std::function<void()> SetBeforeUpdateHook(std::function<void()> hook);
    // Tests: destroys everything (running the destroy steps), drops pending work
    // of the dispatcher, resets game time, the frame counter, the settings, the
    // pause state and the scenes (one empty active scene named "Untitled").
    static void Reset();

    static std::int64_t FrameCount();
    // Game time in seconds (platform::Clock).
    static double Time();
    // Seconds per frame: 1 / target frame rate.
    static float DeltaTime();
    static bool InFrame();

    // Target frame rate; 0 or less means the default of 30.
    static void SetTargetFrameRate(std::int32_t fps);
    static std::int32_t TargetFrameRate();
    static void SetQualityLevel(std::int32_t level, bool applyExpensiveChanges = true);
    static std::int32_t QualityLevel();

    // Sends OnPause(true) / OnPause(false) to the created components of active
    // objects; repeated calls in the same state do nothing.
    static void Pause();
    static void Resume();
    static bool IsPaused();

    // Root objects of the loaded scenes (in load order), then the kept ones.
    static std::vector<SceneObject*> RootObjects();
    // First active object with the tag; null when none.
    static SceneObject* FindWithTag(const std::string& tag);
    static std::vector<SceneObject*> FindObjectsWithTag(const std::string& tag);
    // First active object (searched depth first from the roots) named so.
    static SceneObject* FindObject(const std::string& name);

    template <class T>
    static T* FindObjectOfType(bool includeInactive = false) {
        for (SceneObject* r : RootObjects())
            if (T* t = r->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    static std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
        std::vector<T*> out;
        for (SceneObject* r : RootObjects())
            for (T* t : r->GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
        return out;
    }
};

// Binds a subscription to a lifetime: it is disposed when the object (or the
// component) is destroyed, at once when it already is. Returns the disposable.
rx::Disposable AddTo(rx::Disposable disposable, SceneObject& object);
rx::Disposable AddTo(rx::Disposable disposable, Component& component);
rx::Disposable AddTo(rx::Disposable disposable, SceneObject* object);
rx::Disposable AddTo(rx::Disposable disposable, Component* component);

}  // namespace platform::engine
