/*
 * Loads, unloads and looks up scenes, all over the shared state that State() returns. The
 * immediate calls check the name and refuse nesting, then go to Core::DoLoad or Core::DoUnload;
 * the async calls queue closures that Core::RunSceneWork later runs. Loaded scenes are owned by
 * loadedScenes, while activeScene and buildingScene are plain pointers, so both must be moved on
 * when a scene goes. Each load also opens a short window that notes the pictures used, to warm
 * them on the next load of the same name.
 */
#include "platform/engine/Scene.h"

#include <algorithm>
#include <map>

#include "platform/base/Errors.h"
#include "platform/base/Log.h"
#include "platform/engine/DecodedPictures.h"
#include "platform/engine/EngineInternal.h"
#include "platform/engine/MainThread.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Template.h"

namespace platform::engine {

using detail::Core;
using detail::State;

std::vector<SceneObject*> Scene::RootObjects() const {
    std::vector<SceneObject*> out;
    out.reserve(roots_.size());
    for (const auto& r : roots_) out.push_back(r.get());
    return out;
}

namespace detail {

namespace {
constexpr int kMaxRootSweeps = 64;
}

void Core::DestroySceneObjects(Scene& scene) {
    // Destroy steps may create objects; sweep a bounded number of times.
    for (int sweep = 0; sweep < kMaxRootSweeps && !scene.roots_.empty(); ++sweep) {
        // A copy, because destroying a root changes the list; it also keeps each object alive
        // until its turn is over. Roots created meanwhile are taken by the next sweep, and after
        // 64 sweeps any still left stay.
        const auto roots = scene.roots_;
        for (const auto& r : roots) DestroyObjectNow(*r);
    }
}

// Marks a scene change in progress for its whole extent.
struct SceneChange {
    // A depth and not a flag: a single load holds 1 and each old scene it unloads raises that to
    // 2, and the outer change must still count when the inner one ends. The destructor lowers it
    // on an exception too.
    SceneChange() { ++State().sceneChangeDepth; }
    ~SceneChange() { --State().sceneChangeDepth; }
};

// Throws while a DoLoad or DoUnload is on the stack, which covers builders, destroy steps and the
// scene events. Completed handlers of an operation run after DoLoad has returned, so they may load
// at once.
void RefuseNested(const std::string& what) {
    if (State().sceneChangeDepth > 0)
        throw InvalidOperationException(
            what + " was called while another scene load or unload runs; use the async form");
}

// Takes the scene off the list and marks it unloaded before destroying its objects, so code run by
// their destroy steps no longer finds it by name.
void Core::DoUnload(Scene& scene) {
    auto& s = State();
    SceneChange change;
    auto it = std::find_if(s.loadedScenes.begin(), s.loadedScenes.end(),
                           [&](const auto& p) { return p.get() == &scene; });
    if (it == s.loadedScenes.end()) return;
    // Shares ownership across the erase, which could otherwise free the scene that the rest of
    // this function uses.
    auto keep = *it;
    s.loadedScenes.erase(it);
    scene.loaded_ = false;
    if (s.activeScene == &scene)
        s.activeScene = s.loadedScenes.empty() ? nullptr : s.loadedScenes.front().get();
    DestroySceneObjects(scene);
    // Keeps the Scene itself alive after the unload, so references to it held by handlers or
    // callers do not dangle at once.
    s.retiredScenes.push_back(keep);
    GuardAny("scene unloaded handler", [&] { s.sceneUnloaded.Invoke(scene); });
}

namespace {

// The pictures a scene took while it was built and in its first frames, by
// scene name: a later load of that scene warms them (DecodedPictures::Warm)
// while it builds. Only which pixels are unpacked ahead depends on it, never
// what any load gives.
struct PictureWindow {
    std::map<std::string, std::vector<DecodedPictures::Key>> byScene;
    std::string scene;  // the scene being recorded; empty: none
    // Counted down once per RunSceneWork; the window closes when it reaches 0.
    int framesLeft = 0;
};

PictureWindow& Pictures() {
    static PictureWindow w;
    return w;
}

// Frames after the load's own during which the scene's pictures are noted.
constexpr int kPictureFrames = 1;

// Stores the recorded keys under the scene's name, replacing the list of its previous load. Does
// nothing when no window is open.
void ClosePictureWindow() {
    auto& w = Pictures();
    if (w.scene.empty()) return;
    w.byScene[w.scene] = DecodedPictures::Shared().StopRecording();
    DecodedPictures::Shared().DropWarm();
    w.scene.clear();
}

// Closes a window that is still open first, so a second load soon after the first cuts the first
// one's recording short but still stores it.
void OpenPictureWindow(const std::string& name) {
    auto& w = Pictures();
    ClosePictureWindow();
    if (auto it = w.byScene.find(name); it != w.byScene.end())
        DecodedPictures::Shared().Warm(it->second);
    DecodedPictures::Shared().StartRecording();
    w.scene = name;
    // With kPictureFrames at 1 this is 2: the next RunSceneWork lowers it to 1 and the one after
    // that to 0, which closes the window.
    w.framesLeft = kPictureFrames + 1;
}

}  // namespace

// A builder error is handed out through the pointer instead of thrown, so the scene stays in the
// list and the loaded event still runs. The name must be registered.
Scene& Core::DoLoad(const std::string& name, LoadMode mode, std::exception_ptr* error) {
    auto& s = State();
    SceneChange change;
    // A copy, so a builder that registers or unregisters its own name does not destroy the
    // function that is running.
    const SceneEntry entry = s.sceneRegistry.at(name);
    auto scene = std::make_shared<Scene>();
    scene->name_ = name;
    scene->loaded_ = true;
    s.loadedScenes.push_back(scene);
    if (mode == LoadMode::Single) {
        // The new scene is active first, so that anything the old scenes' destroy
        // steps create lands in it.
        s.activeScene = scene.get();
        // DoUnload erases from loadedScenes, so the loop walks a copy.
        const auto old = s.loadedScenes;
        for (const auto& o : old)
            if (o != scene) DoUnload(*o);
    }
    // The old scenes have let their pictures go by now.
    OpenPictureWindow(name);
    Scene* previous = s.buildingScene;
    s.buildingScene = scene.get();
    try {
        if (entry.builder)
            entry.builder(*scene);
        else
            Templates::Load(entry.templatePath)->InstantiateAll(nullptr);
    } catch (...) {
        if (error) *error = std::current_exception();
    }
    // Reached after a failed build too, since the catch above swallows the error.
    s.buildingScene = previous;
    if (scene->loaded_)
        GuardAny("scene loaded handler", [&] { s.sceneLoaded.Invoke(*scene, mode); });
    return *scene;
}

// Counts the picture window down before running the work, so a load done here does not use up a
// frame of its own window.
void Core::RunSceneWork() {
    if (auto& w = Pictures(); !w.scene.empty() && --w.framesLeft <= 0) ClosePictureWindow();
    // Taken out of the state first: work that queues more work appends to a fresh list, which runs
    // at the next call instead of growing the one being walked.
    auto work = std::move(State().sceneWork);
    State().sceneWork.clear();
    for (auto& w : work) GuardAny("scene operation", w);
}

// Drops every scene without sending unload events and leaves one empty scene, because ActiveScene
// needs one to refer to. Registrations are kept.
void Core::ResetScenes() {
    auto& s = State();
    s.loadedScenes.clear();
    s.retiredScenes.clear();
    s.sceneChangeDepth = 0;
    auto first = std::make_shared<Scene>();
    first->name_ = "Untitled";
    first->loaded_ = true;
    s.loadedScenes.push_back(first);
    s.activeScene = first.get();
    s.keptScene->roots_.clear();
    s.buildingScene = nullptr;
    s.sceneWork.clear();
    s.sceneLoaded.Clear();
    s.sceneUnloaded.Clear();
    // Closing writes into byScene, so it has to come before the clear or the last recording would
    // survive the reset.
    ClosePictureWindow();
    Pictures().byScene.clear();
}

}  // namespace detail

namespace {

// Checked ahead of DoLoad, whose at() would otherwise fail with a std::out_of_range.
void RequireRegistered(const std::string& name) {
    if (!State().sceneRegistry.count(name))
        throw ArgumentException("Scene '" + name + "' is not registered", "name");
}

// The same name can be loaded additively more than once; the earliest loaded wins.
Scene* FindLoaded(const std::string& name) {
    for (const auto& s : State().loadedScenes)
        if (s->Name() == name) return s.get();
    return nullptr;
}

// Rethrowing is how the content of an exception_ptr is read; it must not be null.
std::string Describe(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return x.what();
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace

void Scenes::Register(const std::string& name, Builder builder) {
    if (!builder) throw ArgumentNullException("builder");
    State().sceneRegistry[name] = {std::move(builder), {}};
}

void Scenes::Register(const std::string& name, Builder builder, const void* owner) {
    if (!builder) throw ArgumentNullException("builder");
    State().sceneRegistry[name] = {std::move(builder), {}, owner};
}

// If one owner registers a name and a second replaces it, the first owner's call finds a different
// owner and leaves the entry alone.
void Scenes::UnregisterOwned(const std::string& name, const void* owner) {
    auto& reg = State().sceneRegistry;
    auto it = reg.find(name);
    if (it != reg.end() && it->second.owner == owner) reg.erase(it);
}

void Scenes::RegisterTemplate(const std::string& name, const std::string& templatePath) {
    // The null builder is what makes DoLoad take the template branch.
    State().sceneRegistry[name] = {nullptr, templatePath};
}

bool Scenes::IsRegistered(const std::string& name) {
    return State().sceneRegistry.count(name) != 0;
}

void Scenes::Unregister(const std::string& name) {
    State().sceneRegistry.erase(name);
}

Scene& Scenes::Load(const std::string& name, LoadMode mode) {
    AssertMainThread("Scenes::Load");
    detail::RefuseNested("Scenes::Load");
    RequireRegistered(name);
    std::exception_ptr error;
    Scene& scene = Core::DoLoad(name, mode, &error);
    // Thrown only now, when the scene has been added and its handlers have run.
    if (error) std::rethrow_exception(error);
    return scene;
}

std::shared_ptr<SceneOperation> Scenes::LoadAsync(const std::string& name, LoadMode mode) {
    AssertMainThread("Scenes::LoadAsync");
    RequireRegistered(name);
    auto op = std::make_shared<SceneOperation>();
    op->sceneName_ = name;
    State().sceneWork.push_back([op, name, mode] {
        std::exception_ptr error;
        // Checked again, since the name may have been unregistered between the request and this
        // frame.
        if (!IsRegistered(name))
            error = std::make_exception_ptr(
                ArgumentException("Scene '" + name + "' is not registered", "name"));
        else
            Core::DoLoad(name, mode, &error);
        if (error) Log::Error("Loading scene '" + name + "' failed: " + Describe(error));
        // Result and flag are set before Completed runs, so handlers can read them and a WhenDone
        // call made inside one acts at once.
        op->error_ = error;
        op->done_ = true;
        Core::GuardAny("scene load completion", [&] { op->Completed.Invoke(); });
        // Completion runs once; dropping the handlers also frees those that
        // hold the operation itself.
        op->Completed.Clear();
    });
    return op;
}

void Scenes::Unload(const std::string& name) {
    AssertMainThread("Scenes::Unload");
    detail::RefuseNested("Scenes::Unload");
    Scene* scene = FindLoaded(name);
    if (!scene) throw ArgumentException("Scene '" + name + "' is not loaded", "name");
    // Keeps at least one scene loaded, so that activeScene always has a scene to move to.
    if (State().loadedScenes.size() == 1)
        throw InvalidOperationException("The last loaded scene cannot be unloaded");
    Core::DoUnload(*scene);
}

std::shared_ptr<SceneOperation> Scenes::UnloadAsync(const std::string& name) {
    AssertMainThread("Scenes::UnloadAsync");
    if (!FindLoaded(name)) throw ArgumentException("Scene '" + name + "' is not loaded", "name");
    auto op = std::make_shared<SceneOperation>();
    op->sceneName_ = name;
    // Unload repeats its checks when the work runs; being the last loaded scene is found only then
    // and ends up in the operation's error.
    State().sceneWork.push_back([op, name] {
        std::exception_ptr error;
        try {
            Unload(name);
        } catch (...) {
            error = std::current_exception();
            Log::Error("Unloading scene '" + name + "' failed: " + Describe(error));
        }
        op->error_ = error;
        op->done_ = true;
        Core::GuardAny("scene unload completion", [&] { op->Completed.Invoke(); });
        // Completion runs once; dropping the handlers also frees those that
        // hold the operation itself.
        op->Completed.Clear();
    });
    return op;
}

Scene& Scenes::ActiveScene() {
    return *State().activeScene;
}

bool Scenes::SetActiveScene(const std::string& name) {
    Scene* scene = FindLoaded(name);
    if (!scene) return false;
    State().activeScene = scene;
    return true;
}

Scene* Scenes::GetLoadedScene(const std::string& name) {
    return FindLoaded(name);
}

std::vector<Scene*> Scenes::LoadedScenes() {
    std::vector<Scene*> out;
    for (const auto& s : State().loadedScenes) out.push_back(s.get());
    return out;
}

Scene& Scenes::KeptScene() {
    return *State().keptScene;
}

platform::Event<Scene&, LoadMode>& Scenes::SceneLoaded() {
    return State().sceneLoaded;
}
platform::Event<Scene&>& Scenes::SceneUnloaded() {
    return State().sceneUnloaded;
}

}  // namespace platform::engine
