/*
 * Cuts the core off from the network and from real time so that a test decides when things happen.
 * A request sent through ObservableHttp is answered at once by the fake's handler, but the answer
 * is only posted to the main thread, so a test sees it after pumping frames. SetUp swaps in the
 * folders, clock, transport and screen provider, and TearDown puts the earlier transport and
 * provider back. The DataManager is a singleton that outlives each test, which is why the player
 * is reset in place.
 */
#pragma once
// Test fixture of the application core: fresh private and cache folders, a
// manual clock, a fake HTTPS transport that records every call and answers
// from a handler (on the main thread, like the real one), and a pump that
// steps the engine frame by frame while the worker pool drains.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/DataManager.h"
#include "core/Screens.h"
#include "core/net/NetworkManager.h"
#include "core/net/ObservableHttp.h"
#include "platform/base/Clock.h"
#include "platform/base/Files.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/rx/Dispatcher.h"
#include "platform/rx/Scheduler.h"
#include "serialization/Serializer.h"

namespace coretest {

namespace fs = std::filesystem;
using Tarvel::HttpCall;
using Tarvel::HttpOutcome;

inline HttpOutcome Ok(platform::codec::Bytes body = {}) {
    return {HttpOutcome::State::Finished, 200, std::move(body)};
}
inline HttpOutcome Status(std::int32_t status, const std::string& body) {
    return {HttpOutcome::State::Finished, status, platform::codec::Bytes(body.begin(), body.end())};
}
inline HttpOutcome Broken(HttpOutcome::State s = HttpOutcome::State::Error) {
    return {s, 0, {}};
}

class FakeTransport {
  public:
    using Handler = std::function<HttpOutcome(const HttpCall&)>;
    Handler respond = [](const HttpCall&) { return Ok(); };
    // While held, calls wait until Release().
    bool hold = false;

    std::vector<HttpCall> Calls() const {
        std::lock_guard lock(mu_);
        return calls_;
    }
    std::vector<std::string> Paths() const {
        std::vector<std::string> out;
        for (const auto& c : Calls()) {
            const auto at = c.url.find("/api/1.0/");
            out.push_back(at == std::string::npos ? c.url : c.url.substr(at + 9));
        }
        return out;
    }
    void Clear() {
        std::lock_guard lock(mu_);
        calls_.clear();
        held_.clear();
    }
    // Swaps the waiting answers out under the lock and posts them after it, in the order the calls
    // were made. It leaves hold as it is, so calls made later still wait until hold is cleared or
    // Release() runs again.
    void Release() {
        std::vector<std::function<void()>> held;
        {
            std::lock_guard lock(mu_);
            held.swap(held_);
        }
        for (auto& h : held) platform::rx::MainThreadDispatcher::Instance().Post(h);
    }
    Tarvel::ObservableHttp::Transport AsTransport() {
        return [this](HttpCall call, Tarvel::ObservableHttp::DoneFn done,
                      Tarvel::ObservableHttp::ProgressFn) {
            // The handler runs before the lock is taken, so it may itself call Calls() or Paths()
            // without a deadlock; the current call is not in the list yet. The outcome is fixed
            // here, and changing respond later does not alter an answer already held.
            HttpOutcome outcome = respond(call);
            std::lock_guard lock(mu_);
            calls_.push_back(std::move(call));
            auto deliver = [done, outcome] { done(outcome); };
            if (hold)
                held_.push_back(deliver);
            else
                platform::rx::MainThreadDispatcher::Instance().Post(deliver);
        };
    }

  private:
    mutable std::mutex mu_;
    std::vector<HttpCall> calls_;
    std::vector<std::function<void()>> held_;
};

class CoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the real name over the X characters, so it needs a writable buffer and
        // root_ is read from it afterwards.
        std::string pattern = (fs::temp_directory_path() / "tarvel-corenet-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "private");
        fs::create_directories(root_ / "cache");
        platform::engine::Application::SetPrivateFilesFolder((root_ / "private").string());
        platform::engine::Application::SetTemporaryCacheFolder((root_ / "cache").string());
        platform::Clock::Instance().SetUnixSeconds(1700000000.0);
        previous_ = Tarvel::ObservableHttp::SetTransport(transport_.AsTransport());
        dm_ = &Tarvel::DataManager::Instance();
        platform::engine::Files::EnsureFolder(Tarvel::DataManager::updatePath());
        ResetOwner();
        Pump(2);
        previousScreens_ = Tarvel::Screens::SetCurrentProvider(nullptr);
    }
    void TearDown() override {
        // Answers still queued are delivered while the fake transport and the folders are in
        // place.
        Pump(3);
        // No snapshot write may outlive the folders.
        dm_->WaitForSnapshots();
        Tarvel::Screens::SetCurrentProvider(previousScreens_);
        Tarvel::ObservableHttp::SetTransport(previous_);
        platform::engine::Application::SetPrivateFilesFolder("");
        platform::engine::Application::SetTemporaryCacheFolder("");
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // A registered player with a UUID and nothing else, taken over in place.
    void ResetOwner(std::int64_t id = 7) {
        Tarvel::DataManager::isLoad = true;
        ::Data::User fresh;
        dm_->Owner->Copy(fresh);
        dm_->Owner->SetId(id);
        dm_->Owner->SetUUID(Tarvel::String("uuid-1"));
        Tarvel::DataManager::isLoad = false;
        // Keys left marked by an earlier test would otherwise stay with the shared manager.
        for (const auto& k : dm_->ProcessedKeys()) dm_->Release(k);
    }

    // Steps frames, letting the worker pool finish between them.
    void Pump(int frames = 10) {
        for (int i = 0; i < frames; ++i) {
            // The first wait lets results from the workers be ready for this frame, the second
            // lets work started by the frame finish.
            platform::rx::Scheduler::WorkerPool().WaitIdle(std::chrono::seconds(5));
            platform::engine::Engine::Frame();
            platform::rx::Scheduler::WorkerPool().WaitIdle(std::chrono::seconds(5));
        }
    }

    // The snapshot files, once every snapshot named so far is on the disk.
    std::vector<fs::path> Snapshots() const {
        dm_->WaitForSnapshots();
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(Tarvel::DataManager::updatePath()))
            out.push_back(e.path());
        // Directory order is unspecified. Names begin with the stamp, so sorting gives time order
        // and makes two listings comparable.
        std::sort(out.begin(), out.end());
        return out;
    }
    void PutSnapshot(const std::string& stamp, const std::string& topic,
                     const platform::codec::Bytes& bytes) {
        platform::engine::Files::WriteAtomically(
            Tarvel::DataManager::updatePath() + "/" + stamp + "_" + topic + ".bin", bytes);
    }

    fs::path root_;
    FakeTransport transport_;
    Tarvel::ObservableHttp::Transport previous_;
    Tarvel::Screens::Provider previousScreens_;
    Tarvel::DataManager* dm_ = nullptr;
};

// Records what a subscription saw.
struct Outcome {
    int values = 0;
    bool completed = false;
    std::exception_ptr error;
    template <class T>
    platform::rx::Disposable Watch(const platform::rx::Observable<T>& o) {
        // The callbacks keep a pointer to this object, so it must stay alive until the
        // subscription ends.
        return o.Subscribe([this](const T&) { ++values; },
                           [this](std::exception_ptr e) { error = e; },
                           [this] { completed = true; });
    }
    bool Silent() const { return values == 0 && !completed && !error; }
};

// Tells whether the stored exception is an E or derived from it. A null pointer or any other type
// gives false, and nothing escapes.
template <class E>
bool Is(std::exception_ptr e) {
    try {
        if (e) std::rethrow_exception(e);
    } catch (const E&) {
        return true;
    } catch (...) {
    }
    return false;
}

}  // namespace coretest
