#pragma once
// Shared helpers of the engine tests: a fixture that resets the engine and
// captures its log, and a probe component that writes its lifecycle steps to a
// journal.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/Template.h"

namespace platform::engine::testing {

inline std::vector<std::string>& Journal() {
    static std::vector<std::string> j;
    return j;
}

// Writes "<label>.<Step>" for every lifecycle step; hooks can be replaced to
// act from inside a step.
class Probe : public Component {
  public:
    std::string label = "probe";
    std::function<void(Probe&)> onCreate, onEnable, onUpdate, onDestroy;
    int updates = 0;

    void ReadProperties(const nlohmann::json& p) override {
        label = p.value("label", label);
        if (p.contains("fail")) throw std::runtime_error("bad probe property");
    }

  protected:
    void Note(const char* step) { Journal().push_back(label + "." + step); }
    void OnCreate() override {
        Note("Create");
        if (onCreate) onCreate(*this);
    }
    void OnEnable() override {
        Note("Enable");
        if (onEnable) onEnable(*this);
    }
    void OnDisable() override { Note("Disable"); }
    void OnStart() override { Note("Start"); }
    void OnUpdate() override {
        ++updates;
        Note("Update");
        if (onUpdate) onUpdate(*this);
    }
    void OnPause(bool paused) override { Note(paused ? "Pause" : "Resume"); }
    void OnDestroy() override {
        Note("Destroy");
        if (onDestroy) onDestroy(*this);
    }
};

// A probe configured before it is added (its label is known in OnCreate).
inline Probe* AddProbe(SceneObject* o, const std::string& label) {
    auto p = std::make_shared<Probe>();
    p->label = label;
    o->AddComponent(p);
    return p.get();
}

class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Engine::Reset();
        Journal().clear();
        ComponentRegistry::Register<Probe>("TestProbe");
        Templates::SetRoot(std::filesystem::path(TARVEL_SOURCE_DIR) / "resources");
    }
    void TearDown() override {
        Engine::Reset();
        Templates::ResetRoot();
        Journal().clear();
    }
    static std::vector<std::string> TakeJournal() {
        auto j = Journal();
        Journal().clear();
        return j;
    }

    LogCapture log_;
};

}  // namespace platform::engine::testing
