#pragma once
// Entry points the engine runs once when it has finished loading, as an
// engine calls a program's start-up methods: in the next frame, after that
// frame's scene loads and before the components' first steps (step 5 of
// Engine::Frame), in the order added. What one throws is logged. A name added
// again is not added twice, so starting the client a second time runs
// nothing more. Engine::Reset drops the list: a new run adds its own.
#include <functional>
#include <string>

namespace platform::engine {

class AfterLoad {
  public:
    static void Add(const std::string& name, std::function<void()> entryPoint);
    // True when an entry point of that name was added and has run.
    static bool HasRun(const std::string& name);
};

}  // namespace platform::engine
