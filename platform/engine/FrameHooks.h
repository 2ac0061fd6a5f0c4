#pragma once
// Fixed points of Engine::Frame at which back-ends of higher layers run their
// per-frame pass (the 2D physics trigger pass, the render list). A hook is
// installed once at start-up and survives Engine::Reset; what escapes a hook is
// logged and the frame goes on. Hooks of one point run in installation order.
#include <cstdint>
#include <functional>
#include <string>

namespace platform::engine {

enum class FramePoint {
    // After OnStart of new components, before OnUpdate.
    BeforeUpdate,
    // After end-of-frame destruction: the object tree as the frame leaves it.
    EndOfFrame,
};

class FrameHooks {
  public:
    using Hook = std::function<void()>;

    // Installs a hook under a name; installing that name again replaces it (in
    // its place). Returns nothing: hooks live for the process.
    static void Install(FramePoint point, const std::string& name, Hook hook);
    static void Uninstall(const std::string& name);
    static bool IsInstalled(const std::string& name);

    // Engine use: runs the hooks of one point.
    static void Run(FramePoint point);
};

}  // namespace platform::engine
