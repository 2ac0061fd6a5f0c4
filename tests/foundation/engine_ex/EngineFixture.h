#pragma once
// A fresh engine for the foundation's engine-facing tests: widget components
// registered, settings at their defaults, the log captured.
#include <gtest/gtest.h>

#include "platform/base/Log.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/widgets/Registration.h"

namespace Tarvel::testing {

class EngineFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::engine::Engine::Reset();
        platform::engine::Application::ResetSettings();
        platform::widgets::RegisterComponents();
    }
    void TearDown() override {
        platform::engine::Engine::Reset();
        platform::engine::Application::ResetSettings();
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) platform::engine::Engine::Frame();
    }

    platform::engine::LogCapture log_;
};

}  // namespace Tarvel::testing
