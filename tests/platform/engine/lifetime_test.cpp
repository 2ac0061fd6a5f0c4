// Lifetimes across the engine's boundaries: scene changes started from inside
// a scene change, handlers bound to components, references to destroyed
// targets, calls from other threads, the deterministic worker mode and the
// template cache.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "EngineTestSupport.h"
#include "platform/base/Errors.h"
#include "platform/base/Event.h"
#include "platform/engine/EngineInternal.h"
#include "platform/engine/MainThread.h"
#include "platform/rx/Rx.h"

namespace platform::engine::testing {
namespace {

class LifetimeTest : public EngineTest {
  protected:
    void TearDown() override {
        for (const char* name : {"A", "B", "C"}) Scenes::Unregister(name);
        rx::Scheduler::WorkerPool().SetMode(rx::WorkerMode::Threads);
        EngineTest::TearDown();
    }
    static std::vector<std::string> Loaded() {
        std::vector<std::string> out;
        for (Scene* s : Scenes::LoadedScenes()) out.push_back(s->Name());
        return out;
    }
};

// A synchronous scene change from inside a single load (a destroy hook of the
// old scene, an unloaded handler, the new scene's builder) used to leave a
// scene behind whose objects kept updating but were never found or destroyed.
TEST_F(LifetimeTest, NestedSynchronousSceneChangesAreRefused) {
    Scenes::Register("B", [](Scene&) { Engine::CreateObject("BRoot"); });
    Scenes::Register("C", [](Scene&) { Engine::CreateObject("CRoot"); });
    const std::vector<std::pair<const char*, std::function<void(std::function<void()>)>>> places = {
        {"destroy hook",
         [](std::function<void()> nested) {
             Scenes::Register("A", [nested](Scene&) {
                 AddProbe(Engine::CreateObject("ARoot"), "a")->onDestroy = [nested](Probe&) {
                     nested();
                 };
             });
         }},
        {"unloaded handler",
         [](std::function<void()> nested) {
             Scenes::Register("A", [](Scene&) { Engine::CreateObject("ARoot"); });
             Scenes::SceneUnloaded().Add([nested](Scene&) { nested(); });
         }},
        {"builder",
         [](std::function<void()> nested) {
             Scenes::Register("A", [](Scene&) { Engine::CreateObject("ARoot"); });
             Scenes::Register("B", [nested](Scene&) {
                 Engine::CreateObject("BRoot");
                 nested();
             });
         }},
    };
    for (const auto& [where, install] : places) {
        SCOPED_TRACE(where);
        Engine::Reset();
        Scenes::Register("B", [](Scene&) { Engine::CreateObject("BRoot"); });
        int refused = 0;
        install([&refused] {
            try {
                Scenes::Load("C", LoadMode::Additive);
            } catch (const InvalidOperationException&) {
                ++refused;
            }
        });
        Scenes::Load("A");
        refused = 0;  // an unloaded handler also ran while "A" replaced the first scene
        std::vector<std::string> loadedEvents;
        Scenes::SceneLoaded().Add([&](Scene& s, LoadMode) { loadedEvents.push_back(s.Name()); });
        Scenes::Load("B");
        EXPECT_EQ(refused, 1);
        EXPECT_EQ(Loaded(), std::vector<std::string>{"B"});
        EXPECT_EQ(loadedEvents, std::vector<std::string>{"B"});
        EXPECT_EQ(Engine::FindObject("ARoot"), nullptr);
        EXPECT_EQ(Engine::FindObject("CRoot"), nullptr);
        EXPECT_NE(Engine::FindObject("BRoot"), nullptr);
    }
    // The asynchronous form is the way to chain a change: it runs next frame.
    Engine::Reset();
    Scenes::Register("A", [](Scene&) { Engine::CreateObject("ARoot"); });
    Scenes::Register("B", [](Scene&) { Scenes::LoadAsync("C", LoadMode::Additive); });
    Scenes::Load("A");
    Scenes::Load("B");
    Engine::Frame();
    EXPECT_EQ(Loaded(), (std::vector<std::string>{"B", "C"}));
}

TEST_F(LifetimeTest, RetiredScenesAreFreedOnceEmpty) {
    Scenes::Register("A", [](Scene&) { Engine::CreateObject("ARoot"); });
    Scenes::Register("B", [](Scene&) { Engine::CreateObject("BRoot"); });
    for (int i = 0; i < 5; ++i) {
        Scenes::Load(i % 2 ? "A" : "B");
        EXPECT_EQ(detail::State().retiredScenes.size(), 1u);  // kept until the frame ends
        Engine::Frame();
        EXPECT_TRUE(detail::State().retiredScenes.empty());
    }
}

// A handler capturing a component used to run on freed memory after the
// component was destroyed; bound to the component it is removed with it.
TEST_F(LifetimeTest, EventHandlersBoundToAComponentEndWithIt) {
    struct Counter : Component {
        int seen = 0;
    };
    auto* c = Engine::CreateObject("Holder")->AddComponent<Counter>();
    platform::Event<Scene&, LoadMode>& loaded = Scenes::SceneLoaded();
    AddTo(loaded.Add([c](Scene&, LoadMode) { ++c->seen; }), c);
    Scenes::Register("A", [](Scene&) {});
    Scenes::Load("A", LoadMode::Additive);
    EXPECT_EQ(c->seen, 1);
    Engine::DestroyImmediate(&c->Object());
    Engine::Frame();  // frees the component
    EXPECT_EQ(loaded.Count(), 0u);
    Scenes::Load("A", LoadMode::Additive);  // would touch freed memory
}

TEST_F(LifetimeTest, RemovedHandlersDoNotRunAndEachHandlerIsGuarded) {
    platform::Event<int> e;
    std::vector<std::string> calls;
    Disposable second;
    e.Add([&](int v) {
        calls.push_back("first " + std::to_string(v));
        second->Dispose();  // removed during the invocation: does not run
        throw std::runtime_error("first failed");
    });
    second = e.Add([&](int) { calls.push_back("second"); });
    e.Add([&](int) { calls.push_back("third"); });
    e.Invoke(7);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 7", "third"}));
    EXPECT_TRUE(log_.Contains(LogLevel::Error, "first failed"));
    EXPECT_TRUE(second->IsDisposed());
    EXPECT_EQ(e.Count(), 2u);

    // A registration may outlive its event.
    Disposable orphan;
    {
        platform::Event<> gone;
        orphan = gone.Add([] {});
    }
    EXPECT_TRUE(orphan->IsDisposed());
    orphan->Dispose();
}

TEST_F(LifetimeTest, ArrowOnADestroyedReferenceThrowsInsteadOfCrashing) {
    auto* o = Engine::CreateObject("Target");
    Ref<SceneObject> ref = o;
    EXPECT_EQ(ref->Name(), "Target");
    Engine::DestroyImmediate(o);
    try {
        (void)ref->Name();
        FAIL() << "expected an error";
    } catch (const InvalidOperationException& e) {
        EXPECT_STREQ(e.what(), "missing reference");
    }
    EXPECT_THROW((void)Ref<SceneObject>()->Name(), InvalidOperationException);
    // Inside a callback boundary it is logged and the frame goes on.
    auto* p = AddProbe(Engine::CreateObject("P"), "p");
    p->onUpdate = [ref](Probe&) { (void)ref->Name(); };
    Engine::Frame();
    EXPECT_TRUE(log_.Contains(LogLevel::Error, "missing reference"));
}

#ifndef NDEBUG
TEST_F(LifetimeTest, MutatorsRefuseCallsFromOtherThreadsAfterTheFirstFrame) {
    auto* o = Engine::CreateObject("Main");
    Engine::Frame();  // fixes the main thread
    std::vector<std::string> refused;
    std::thread worker([&] {
        const std::vector<std::pair<const char*, std::function<void()>>> calls = {
            {"create", [] { Engine::CreateObject("Worker"); }},
            {"destroy", [o] { Engine::Destroy(o); }},
            {"activate", [o] { o->SetActive(false); }},
            {"add component", [o] { o->AddComponent<Probe>(); }},
            {"load", [] { Scenes::Load("A"); }},
        };
        EXPECT_FALSE(IsMainThread());
        for (const auto& [what, call] : calls) {
            try {
                call();
            } catch (const InvalidOperationException&) {
                refused.push_back(what);
            }
        }
    });
    worker.join();
    EXPECT_EQ(refused.size(), 5u);
    EXPECT_TRUE(o->ActiveSelf());
    EXPECT_EQ(Engine::FindObject("Worker"), nullptr);
    EXPECT_TRUE(IsMainThread());
}
#endif

TEST_F(LifetimeTest, DeterministicWorkersRunInOrderAtAFixedPointOfTheFrame) {
    rx::Scheduler::WorkerPool().SetMode(rx::WorkerMode::Deterministic);
    std::vector<std::string> order;
    std::vector<rx::Disposable> subs;
    for (int i = 0; i < 5; ++i)
        subs.push_back(rx::RunOnWorker([i] { return i * 10; }).Subscribe([&](int v) {
            order.push_back(std::to_string(v));
        }));
    EXPECT_EQ(rx::Scheduler::WorkerPool().QueuedCount(), 5u);
    EXPECT_TRUE(order.empty());
    Engine::Frame();  // workers run first, their results reach this frame's drain
    EXPECT_EQ(order, (std::vector<std::string>{"0", "10", "20", "30", "40"}));
    // Work scheduled by worker work waits for the next frame.
    int stage = 0;
    rx::Scheduler::WorkerPool().Schedule([&] {
        stage = 1;
        rx::Scheduler::WorkerPool().Schedule([&] { stage = 2; });
    });
    Engine::Frame();
    EXPECT_EQ(stage, 1);
    Engine::Frame();
    EXPECT_EQ(stage, 2);
}

TEST_F(LifetimeTest, TemplatesAreParsedOncePerFileVersion) {
    const auto root = std::filesystem::temp_directory_path() /
                      ("tarvel-template-cache-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    Templates::SetRoot(root);
    auto write = [&](const char* text) { std::ofstream(root / "t.json") << text; };
    write(R"({"name": "One"})");
    auto first = Templates::Load("t");
    EXPECT_EQ(Templates::Load("t"), first);
    std::filesystem::last_write_time(
        root / "t.json",
        std::filesystem::last_write_time(root / "t.json") + std::chrono::seconds(2));
    write(R"({"name": "Two!"})");
    EXPECT_EQ(Templates::Load("t")->Roots().front().name, "Two!");
    std::filesystem::remove_all(root);
}

// Worker threads may log while the process ends; the log must still be there.
TEST(LogAtExit, WorkersLoggingWhileTheProcessEndsDoNotCrash) {
    // A fresh process: a forked one would not have the pool's threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            for (int i = 0; i < 8; ++i)
                rx::Scheduler::WorkerPool().Schedule([] {
                    for (int n = 0; n < 200; ++n) Log::Info("still working");
                });
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace platform::engine::testing
