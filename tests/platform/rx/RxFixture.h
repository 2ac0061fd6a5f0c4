#pragma once
// Shared set-up for the reactive-layer tests: a manual clock, an empty
// dispatcher, a captured error sink and a frame stepper like the engine's.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/rx/Rx.h"

namespace platform::rx::testing {

class RxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Clock::Instance().SetUnixSeconds(1714554000.0);  // 2024-05-01 09:00 UTC
        Clock::Instance().ResetGameTime();
        MainThreadDispatcher::Instance().Reset();
        SetErrorSink([this](const std::string& m) {
            std::lock_guard lock(logMu_);
            log_.push_back(m);
        });
    }
    void TearDown() override {
        MainThreadDispatcher::Instance().Reset();
        SetErrorSink(nullptr);
        Clock::Instance().UseSystemTime();
        Clock::Instance().ResetGameTime();
    }

    // One engine frame: game time moves on, then the dispatcher ticks.
    void Frame(double seconds = 1.0 / 30.0) {
        Clock::Instance().AdvanceGameTime(seconds);
        MainThreadDispatcher::Instance().Tick(++frame_);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    std::int64_t frame() const { return frame_; }

    std::vector<std::string> Log() {
        std::lock_guard lock(logMu_);
        return log_;
    }

  private:
    std::int64_t frame_ = 0;
    std::mutex logMu_;
    std::vector<std::string> log_;
};

// Records the notifications of one subscription as text: values, then "|" for
// completion or "E:<message>" for an error.
template <class T>
struct Recorder {
    std::vector<std::string> events;

    Disposable SubscribeTo(const Observable<T>& o) {
        return o.Subscribe(
            [this](const T& v) { events.push_back(ToText(v)); },
            [this](std::exception_ptr e) { events.push_back("E:" + DescribeException(e)); },
            [this] { events.push_back("|"); });
    }
    std::string Text() const {
        std::string s;
        for (const auto& e : events) s += (s.empty() ? "" : " ") + e;
        return s;
    }

  private:
    template <class V>
    static std::string ToText(const V& v) {
        if constexpr (std::is_same_v<V, Unit>)
            return "u";
        else if constexpr (std::is_same_v<V, std::string>)
            return v;
        else
            return std::to_string(v);
    }
};

}  // namespace platform::rx::testing
