/*
 * Follows a Singleton from its first read to its destruction. The first Instance call makes an
 * engine object, adds the component, which runs OnCreate, and then names the object; later calls
 * return the same component or repeat the same failure. This state is static and stays when the
 * fixture resets the engine, so no singleton type is shared between tests.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "EngineFixture.h"
#include "foundation/Singleton.h"
#include "platform/base/Errors.h"
#include "platform/engine/Scene.h"

// Named types live in the game's namespace so that their default object name
// is the plain dotted one.
namespace Tarvel {

class SingletonNamedByType : public Singleton<SingletonNamedByType> {};

}  // namespace Tarvel

namespace Tarvel::testing {
namespace {

using platform::engine::Application;
using platform::engine::Engine;
using platform::engine::LogLevel;
using platform::engine::Scenes;

class SingletonTest : public EngineFixture {};

std::vector<std::string>& Journal() {
    // Records the order in which creation hooks run. It lives as long as the process, so tests
    // that compare it clear it first.
    static std::vector<std::string> j;
    return j;
}

class AudioLike : public Singleton<AudioLike> {
  public:
    // Declaring TypeName replaces the object name that would otherwise be derived from the C++
    // type.
    static constexpr const char* TypeName = "Tarvel.AudioManager";
    std::string nameSeenAtCreation = "unset";
    int creations = 0;

  protected:
    void OnCreate() override {
        ++creations;
        nameSeenAtCreation = Object().Name();
        Journal().push_back("audio created");
    }
};

TEST_F(SingletonTest, FirstReadMakesANamedRootObjectAndRunsTheCreationHookInside) {
    Journal().clear();
    EXPECT_EQ(Engine::FindObject("Tarvel.AudioManager"), nullptr);
    AudioLike& a = AudioLike::Instance();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"audio created"}));
    // OnCreate therefore cannot rely on the object's name, for instance to look itself up.
    EXPECT_EQ(a.nameSeenAtCreation, "");  // named after the component is added
    EXPECT_EQ(a.Object().Name(), "Tarvel.AudioManager");
    EXPECT_EQ(a.Object().Parent(), nullptr);
    EXPECT_EQ(&AudioLike::Instance(), &a);
    EXPECT_EQ(a.creations, 1);
    // The name can be asked for before an instance exists.
    EXPECT_EQ(SingletonNamedByType::ObjectName(), "Tarvel.SingletonNamedByType");
    EXPECT_EQ(SingletonNamedByType::Instance().Object().Name(), "Tarvel.SingletonNamedByType");
}

class KeptSingleton : public Singleton<KeptSingleton> {};
class UnkeptSingleton : public Singleton<UnkeptSingleton> {};

TEST_F(SingletonTest, PlayingKeepsItAcrossSceneLoadsOtherwiseItGoesWithTheScene) {
    Scenes::Register("Next", [](platform::engine::Scene&) { Engine::CreateObject("Thing"); });
    KeptSingleton& kept = KeptSingleton::Instance();
    // The flag changes between the two first reads, so the first singleton is created while
    // playing and the second is not. What counts is the state at creation, as both see the same
    // scene load. TearDown restores the setting.
    Application::SetPlaying(false);
    UnkeptSingleton& unkept = UnkeptSingleton::Instance();
    Scenes::Load("Next");
    Engine::Frame();
    EXPECT_FALSE(kept.IsDestroyed());
    EXPECT_EQ(&KeptSingleton::Instance(), &kept);
    EXPECT_NE(Engine::FindObject(KeptSingleton::ObjectName()), nullptr);
    // Nothing makes a second one: the destroyed component is still returned.
    EXPECT_TRUE(unkept.IsDestroyed());
    EXPECT_EQ(&UnkeptSingleton::Instance(), &unkept);
    EXPECT_EQ(Engine::FindObject(UnkeptSingleton::ObjectName()), nullptr);
    // Scene registrations are undone here by hand, as the fixture has no step for them.
    Scenes::Unregister("Next");
}

struct CreationFailed : std::runtime_error {
    CreationFailed() : std::runtime_error("cannot make it") {}
};

class FailingSingleton : public Singleton<FailingSingleton> {
  public:
    static inline int attempts = 0;
    FailingSingleton() {
        ++attempts;
        throw CreationFailed();
    }
};

TEST_F(SingletonTest, AFailedCreationIsRememberedAndNeverRetried) {
    const CreationFailed* first = nullptr;
    try {
        FailingSingleton::Instance();
        FAIL() << "no error";
    } catch (const CreationFailed& e) {
        // Only the address is kept, to be compared below; the object is not read through it after
        // the handler ends.
        first = &e;
    }
    // Counted after the first failure, so a later attempt that leaves an object behind would raise
    // it. The search by name below covers the first attempt.
    const std::size_t roots = Engine::RootObjects().size();
    for (int i = 0; i < 3; ++i) {
        try {
            FailingSingleton::Instance();
            FAIL() << "no error";
        } catch (const CreationFailed& e) {
            EXPECT_EQ(&e, first);  // the same error object every time
        }
    }
    EXPECT_EQ(FailingSingleton::attempts, 1);
    EXPECT_EQ(Engine::RootObjects().size(), roots);
    std::size_t named = 0;
    for (auto* root : Engine::RootObjects())
        if (root->Name() == FailingSingleton::ObjectName()) ++named;
    EXPECT_EQ(named, 0u);
}

class InnerSingleton : public Singleton<InnerSingleton> {
  protected:
    void OnCreate() override { Journal().push_back("inner created"); }
};

class OuterSingleton : public Singleton<OuterSingleton> {
  public:
    std::string nestedError;
    InnerSingleton* inner = nullptr;

  protected:
    void OnCreate() override {
        try {
            // A read of the instance from within its own creation cannot be answered and throws
            // instead of recursing or blocking. Catching the error here lets the outer creation
            // finish normally.
            OuterSingleton::Instance();
        } catch (const platform::InvalidOperationException& e) {
            nestedError = e.what();
        }
        // Reading a different singleton during creation is allowed; it is completed inside this
        // call, which is why its journal entry comes first.
        inner = &InnerSingleton::Instance();
        Journal().push_back("outer created");
    }
};

TEST_F(SingletonTest, NestedReadOfTheSameInstanceFailsAnotherOneIsMadeFirst) {
    Journal().clear();
    OuterSingleton& outer = OuterSingleton::Instance();
    EXPECT_NE(outer.nestedError.find("being created"), std::string::npos) << outer.nestedError;
    EXPECT_EQ(outer.inner, &InnerSingleton::Instance());
    EXPECT_EQ(Journal(), (std::vector<std::string>{"inner created", "outer created"}));
    EXPECT_EQ(&OuterSingleton::Instance(), &outer);
}

class SlowSingleton : public Singleton<SlowSingleton> {
  public:
    static inline std::atomic<int> creations{0};
    // Static, because the thread must be joined after Instance has returned. Joining inside
    // OnCreate would deadlock: the reader waits for the creation, and the creation would wait for
    // the reader.
    static inline std::thread reader;
    static inline std::atomic<SlowSingleton*> seenByReader{nullptr};

  protected:
    void OnCreate() override {
        ++creations;
        // The thread refers to this local, so OnCreate must not return before the flag is set; the
        // loop below ensures that, and the thread does not touch it again.
        std::atomic<bool> started{false};
        reader = std::thread([&started] {
            started = true;
            seenByReader = &SlowSingleton::Instance();
        });
        while (!started) std::this_thread::yield();
        // Gives the reader time to reach Instance while the creation is still running; otherwise
        // it might arrive late and never have to wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
};

TEST_F(SingletonTest, AReaderOnAnotherThreadWaitsForTheCreationAndGetsTheSameComponent) {
    SlowSingleton& s = SlowSingleton::Instance();
    // The join makes the reader's result final before it is compared, and destroying a thread that
    // is still joinable would terminate the program.
    SlowSingleton::reader.join();
    EXPECT_EQ(SlowSingleton::seenByReader.load(), &s);
    EXPECT_EQ(SlowSingleton::creations.load(), 1);
}

class SavingSingleton : public Singleton<SavingSingleton> {
  public:
    void Teardown() override {
        platform::engine::Log::Info("saved the player file");
        // The base writes the log line, so calling it last puts the subclass's work ahead of that
        // line.
        Singleton::Teardown();
    }
};

TEST_F(SingletonTest, DestroyingWritesTheLogLineOnceAfterTheSubclassWork) {
    SavingSingleton& s = SavingSingleton::Instance();
    Engine::Destroy(&s.Object());
    // Destroy is deferred, so a frame has to pass before the teardown lines are in the log.
    Engine::Frame();
    EXPECT_EQ(log_.Lines(LogLevel::Info),
              (std::vector<std::string>{"saved the player file", "Singloton OnDestroy"}));
    EXPECT_TRUE(s.IsDestroyed());
    EXPECT_EQ(&SavingSingleton::Instance(), &s);
    Engine::Frame();  // the memory stays: reading the destroyed component is safe
    EXPECT_TRUE(SavingSingleton::Instance().IsDestroyed());
    // Neither the extra frame nor the repeated reads ran the teardown again.
    EXPECT_EQ(log_.Count(LogLevel::Info), 2u);
}

}  // namespace
}  // namespace Tarvel::testing
