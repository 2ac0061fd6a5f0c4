#pragma once
// Scenes: named groups of root objects. A scene's content comes from a
// registered builder function or a template. Loading singly destroys every
// object of the loaded scenes except those kept across loads, then builds the
// new scene and makes it active; loading additively adds it beside the others.
// Load/Unload act at once; LoadAsync/UnloadAsync act in the next frame and
// report through their operation.
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Event.h"

namespace platform::engine {

class SceneObject;

namespace detail {
struct Core;
struct EngineState;
}  // namespace detail

enum class LoadMode { Single, Additive };

class Scene {
  public:
    const std::string& Name() const { return name_; }
    bool IsLoaded() const { return loaded_; }
    std::vector<SceneObject*> RootObjects() const;
    std::size_t RootCount() const { return roots_.size(); }

  private:
    friend struct detail::Core;
    friend class Engine;
    friend class Scenes;
    friend class SceneObject;
    friend struct detail::EngineState;

    std::string name_;
    bool loaded_ = false;
    std::vector<std::shared_ptr<SceneObject>> roots_;
};

// An asynchronous load or unload. Completed runs once, when the work is done
// (inside the frame that does it); handlers added after that never run, so
// check IsDone first.
class SceneOperation {
  public:
    bool IsDone() const { return done_; }
    // The error of the scene's builder, when it failed (the scene stays loaded
    // with what was built).
    std::exception_ptr Error() const { return error_; }
    const std::string& SceneName() const { return sceneName_; }
    platform::Event<> Completed;
    // Runs the action when the operation is done: at once when it already is.
    void WhenDone(std::function<void()> action) {
        if (done_)
            action();
        else
            Completed.Add(std::move(action));
    }

  private:
    friend class Scenes;
    friend struct detail::Core;
    std::string sceneName_;
    bool done_ = false;
    std::exception_ptr error_;
};

class Scenes {
  public:
    using Builder = std::function<void(Scene&)>;

    // Scene content by builder: objects it creates without a parent land in the
    // scene. Registering a name again replaces its content.
    static void Register(const std::string& name, Builder builder);
    // The same, remembering who registered it (a bundle), so that the owner
    // withdraws only its own registration (UnregisterOwned).
    static void Register(const std::string& name, Builder builder, const void* owner);
    static void UnregisterOwned(const std::string& name, const void* owner);
    // Scene content from a template file (one root object or an array of them).
    static void RegisterTemplate(const std::string& name, const std::string& templatePath);
    static bool IsRegistered(const std::string& name);
    static void Unregister(const std::string& name);

    // Loads at once. An unregistered name is an ArgumentException; an error of
    // the builder propagates after the scene has been added.
    static Scene& Load(const std::string& name, LoadMode mode = LoadMode::Single);
    // Loads in the next frame (the name is checked at once).
    static std::shared_ptr<SceneOperation> LoadAsync(const std::string& name,
                                                     LoadMode mode = LoadMode::Single);
    // Unloads the first loaded scene of that name, destroying its objects. A
    // name that is not loaded is an ArgumentException; the last loaded scene
    // cannot be unloaded (InvalidOperationException).
    static void Unload(const std::string& name);
    static std::shared_ptr<SceneOperation> UnloadAsync(const std::string& name);

    static Scene& ActiveScene();
    // Makes a loaded scene active; false when none of that name is loaded.
    static bool SetActiveScene(const std::string& name);
    static Scene* GetLoadedScene(const std::string& name);
    static std::vector<Scene*> LoadedScenes();
    // The scene holding the objects kept across loads (not among the loaded).
    static Scene& KeptScene();

    static platform::Event<Scene&, LoadMode>& SceneLoaded();
    static platform::Event<Scene&>& SceneUnloaded();
};

}  // namespace platform::engine
