#pragma once
// Shared set-up of the widget tests: a fresh engine with the widget components
// registered, the log captured, and helpers to step frames.
#include <gtest/gtest.h>

#include "platform/base/Log.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/render/RenderList.h"
#include "platform/widgets/InputRouter.h"
#include "platform/widgets/Registration.h"

namespace platform::widgets::testing {

class WidgetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Engine::Reset();
        engine::Application::ResetSettings();
        render::RenderServer::Reset();
        InputRouter::Reset();
        UIEvents::ClearAll();
        RegisterComponents();
    }
    void TearDown() override {
        engine::Engine::Reset();
        engine::Application::ResetSettings();
        render::RenderServer::Reset();
        InputRouter::Reset();
        UIEvents::ClearAll();
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) engine::Engine::Frame();
    }

    engine::LogCapture log_;
};

}  // namespace platform::widgets::testing
