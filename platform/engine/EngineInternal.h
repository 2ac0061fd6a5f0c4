#pragma once
// Engine internals shared by the engine's own sources. Not for game code.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/ErrorSink.h"
#include "platform/base/Log.h"
#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"

namespace platform::engine::detail {

struct RoutineState {
    Routine routine;
    Component* host = nullptr;
    RoutineStep wait = RoutineStep::NextFrame();
    double waitStartTime = 0;
    std::int64_t waitStartFrame = 0;
    bool executing = false;
    bool stopped = false;
};

struct PendingDestroy {
    std::weak_ptr<SceneObject> object;
    std::weak_ptr<Component> component;
    double dueTime = -1;  // < 0: at the end of the frame
};

struct SceneEntry {
    Scenes::Builder builder;
    std::string templatePath;
    const void* owner = nullptr;
};

struct EngineState {
    EngineState();

    std::int64_t frame = 0;
    std::int32_t targetFrameRate = 30;
    std::int32_t qualityLevel = 0;
    bool paused = false;
    bool inFrame = false;
    std::function<void()> frameEndHook;      // kept across Reset
    std::function<void()> beforeUpdateHook;  // kept across Reset
    // Entry points run once after loading (AfterLoad.h); dropped by Reset.
    struct AfterLoad {
        std::string name;
        std::function<void()> entryPoint;
        bool ran = false;
    };
    std::vector<AfterLoad> afterLoad;

    // Every live component in creation order (compacted at frame ends).
    std::vector<std::weak_ptr<Component>> components;
    // The same order: those not started yet, and those whose type updates
    // (Component::updates_); the frame's phases walk these alone.
    std::vector<std::weak_ptr<Component>> starting;
    struct Updater {
        std::weak_ptr<Component> component;
        std::uint64_t order = 0;  // Component::updateOrder_, ascending
        // The frame of its last OnUpdate while paused (Engine::PauseUpdates);
        // -1 when not paused.
        std::int64_t pausedAfter = -1;
    };
    std::vector<Updater> updaters;
    std::uint64_t nextUpdateOrder = 0;
    // Where the update phase is: the frame it last ran in, the entry it is at,
    // and whether it has finished for that frame.
    std::int64_t updateFrame = -1;
    std::size_t updateAt = 0;
    bool updateDone = false;
    // Counts what may let a waiting component start (one added, created,
    // enabled or made active): a start phase with the count where the last
    // one began has nothing to start, so it does not walk the list.
    std::uint64_t startChanges = 0;
    std::uint64_t startChangesSeen = ~std::uint64_t{0};
    std::vector<std::shared_ptr<RoutineState>> routines;
    std::vector<PendingDestroy> pendingDestroy;
    // Destroyed objects and components, freed at the end of the frame.
    std::vector<std::shared_ptr<void>> graveyard;

    // Template building: hooks wait until the whole tree is built.
    int buildDepth = 0;
    std::vector<std::weak_ptr<Component>> buildPending;

    std::unordered_map<std::string, SceneEntry> sceneRegistry;
    std::vector<std::shared_ptr<Scene>> loadedScenes;
    std::vector<std::shared_ptr<Scene>> retiredScenes;  // kept so references stay valid
    std::shared_ptr<Scene> keptScene;
    Scene* activeScene = nullptr;
    Scene* buildingScene = nullptr;
    std::vector<std::function<void()>> sceneWork;
    // Set while a synchronous load or unload runs; a nested one is refused.
    int sceneChangeDepth = 0;
    platform::Event<Scene&, LoadMode> sceneLoaded;
    platform::Event<Scene&> sceneUnloaded;
};

EngineState& State();

struct Core {
    // Runs one lifecycle step of a component inside the callback boundary.
    template <class F>
    static void Guard(const Component& c, const char* step, F&& fn);
    static void GuardAny(const std::string& where, const std::function<void()>& fn);

    static void Create(Component& c);
    static void Enable(Component& c);
    static void MayStart() { ++State().startChanges; }
    static void Disable(Component& c);
    // Brings a component up to date with its object's activity (create and
    // enable when active).
    static void Activate(Component& c);
    // Recomputes active-in-hierarchy below a changed object and runs the hooks.
    static void Propagate(SceneObject& o, bool parentActive);
    static bool ComputeParentActive(const SceneObject& o);

    static void DestroyObjectNow(SceneObject& o);
    static void DestroyComponentNow(Component& c);
    static void StopRoutines(Component& c);

    static std::shared_ptr<SceneObject> NewObject(std::string name);
    static void AttachRoot(Scene& scene, std::shared_ptr<SceneObject> o);
    // Removes the object from its parent's children or its scene's roots and
    // returns the owning pointer.
    static std::shared_ptr<SceneObject> Detach(SceneObject& o);
    static Scene& TargetScene();

    static void BeginBuild();
    static void EndBuild();

    static void AddDisposable(std::vector<rx::Disposable>& list, std::size_t& pruneAt,
                              rx::Disposable d);
    static void DisposeAll(std::vector<rx::Disposable>& list);

    // Scenes.
    static Scene& DoLoad(const std::string& name, LoadMode mode, std::exception_ptr* error);
    static void DoUnload(Scene& scene);
    static void DestroySceneObjects(Scene& scene);
    static void RunSceneWork();
    static void ResetScenes();

    // Frame phases.
    static std::vector<std::shared_ptr<Component>> LiveComponents();
    static std::vector<std::shared_ptr<Component>> Live(
        const std::vector<std::weak_ptr<Component>>& list);
    static void StartPhase();
    static void UpdatePhase();
    // The updaters' entry of a component (null for none).
    static EngineState::Updater* UpdaterOf(const Component& c);
    static void RunRoutines();
    static void RunRoutineStep(RoutineState& r);
    static bool WaitOver(const RoutineState& r);
    static void EndOfFrame();
    static void Cleanup();
    static void SendPause(bool paused);

    static rx::Disposable Bind(SceneObject& o, rx::Disposable d);
    static rx::Disposable Bind(Component& c, rx::Disposable d);

    static std::string Describe(const Component& c);
};

template <class F>
void Core::Guard(const Component& c, const char* step, F&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        Log::Error(std::string(step) + " of " + Describe(c) + " failed: " + e.what());
        NotifyFailure(std::current_exception());
    } catch (...) {
        Log::Error(std::string(step) + " of " + Describe(c) + " failed: unknown error");
        NotifyFailure(std::current_exception());
    }
}

}  // namespace platform::engine::detail
