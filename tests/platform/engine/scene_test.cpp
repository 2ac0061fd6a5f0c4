/*
 * Exercises loading, unloading and switching scenes through the static Scenes interface, with
 * builders that place probe objects in the scene being built. The probes write their creation,
 * enabling, disabling and destruction into a journal, and the tests compare it with the exact
 * order expected. Synchronous calls act at once, while asynchronous ones wait for Engine::Frame(),
 * so tests of the latter check the state on both sides of a frame. Registrations outlive a single
 * test, which is why the fixture takes them back at the end.
 */
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "platform/base/Errors.h"
#include "platform/engine/DecodedPictures.h"

namespace platform::engine::testing {
namespace {

class SceneTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Each builder makes one root named after its scene and a probe with the scene's name as
        // label, so loading "Map" gives the object "MapRoot" and the journal entries "Map.Create"
        // and "Map.Enable".
        for (const char* name : {"Top", "Map", "Gacha"})
            Scenes::Register(name, [name = std::string(name)](Scene&) {
                AddProbe(Engine::CreateObject(name + "Root"), name);
            });
    }
    void TearDown() override {
        // The list also covers names that only single tests register, so it runs over names the
        // current test never added. The "Farm" builder holds references to locals of its test and
        // must not stay registered once they are gone.
        for (const char* name : {"Top", "Map", "Gacha", "FromTemplate", "Broken", "Farm"})
            Scenes::Unregister(name);
        EngineTest::TearDown();
    }
    static std::vector<std::string> Names() {
        std::vector<std::string> out;
        for (Scene* s : Scenes::LoadedScenes()) out.push_back(s->Name());
        return out;
    }
};

TEST_F(SceneTest, ASceneLoadedAgainFindsThePicturesItTookWarmed) {
    // The farm takes a picture while it is built and lets it go; its next
    // load has the pixels unpacked ahead, the same bytes as the first time.
    Texture art(32, 32);
    for (std::int32_t i = 0; i < 32; ++i) art.SetPixel32(i, i, {255, 0, 0, 255});
    const auto png = art.EncodeToPNG();
    std::vector<std::uint64_t> warmAtStart;
    std::vector<std::vector<std::uint8_t>> seen;
    Scenes::Register("Farm", [&](Scene&) {
        // The warm size has to be read before Get, because taking the picture can use up the
        // warmed copy.
        warmAtStart.push_back(DecodedPictures::Shared().WarmBytes());
        seen.push_back(DecodedPictures::Shared().Get(png)->Data());
    });
    for (int load = 0; load < 3; ++load) {
        Scenes::Load("Farm");
        Engine::Frame();
        Engine::Frame();  // the frame after the build's ends the noting
        // Loading "Top" replaces the farm, so the next pass builds it anew instead of finding it
        // still loaded.
        Scenes::Load("Top");
    }
    ASSERT_EQ(warmAtStart.size(), 3u);
    EXPECT_EQ(warmAtStart[0], 0u);
    // 32 x 32 pixels of 4 bytes make 4096 bytes. The first load had nothing noted yet and so
    // starts at 0.
    EXPECT_GE(warmAtStart[1], 32u * 32 * 4);
    EXPECT_GE(warmAtStart[2], 32u * 32 * 4);
    EXPECT_EQ(seen[1], art.Data());
    EXPECT_EQ(seen[2], art.Data());
    EXPECT_EQ(DecodedPictures::Shared().WarmBytes(), 0u);  // dropped or taken
}

TEST_F(SceneTest, SingleLoadReplacesEverythingButKeptObjects) {
    Scenes::Load("Top");
    auto* kept = Engine::CreateObject("Manager");
    auto* keptChild = Engine::CreateObject("Part", kept);
    AddProbe(keptChild, "kept");
    Engine::KeepAcrossSceneLoads(keptChild);  // keeps the whole tree from its root
    auto* lost = Engine::CreateObject("Lost");
    Ref<SceneObject> lostRef = lost;
    // Empties the journal of the entries made while "Top" and the kept probe were set up, so the
    // comparison below sees only what the next load causes.
    TakeJournal();

    Scene& map = Scenes::Load("Map");
    EXPECT_EQ(&Scenes::ActiveScene(), &map);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Map"}));
    // The old scene is torn down completely before the builder of the new one runs. The kept probe
    // adds no entry, which shows that moving it to the kept scene neither disables nor recreates
    // it.
    EXPECT_EQ(TakeJournal(),
              (std::vector<std::string>{"Top.Disable", "Top.Destroy", "Map.Create", "Map.Enable"}));
    EXPECT_FALSE(lostRef);
    EXPECT_FALSE(kept->IsDestroyed());
    EXPECT_EQ(kept->GetScene(), &Scenes::KeptScene());
    EXPECT_EQ(keptChild->GetScene(), &Scenes::KeptScene());
    EXPECT_EQ(map.RootObjects().size(), 1u);
    EXPECT_EQ(map.RootObjects()[0]->Name(), "MapRoot");
    EXPECT_EQ(Engine::FindObject("Part"), keptChild);
}

TEST_F(SceneTest, AdditiveLoadAndUnload) {
    Scenes::Load("Map");
    std::vector<std::string> loaded, unloaded;
    // The handlers are added after "Map" has loaded, so they record only what happens to "Gacha".
    // The "+" marks an additive load.
    Scenes::SceneLoaded().Add([&](Scene& s, LoadMode m) {
        loaded.push_back(s.Name() + (m == LoadMode::Additive ? "+" : ""));
    });
    Scenes::SceneUnloaded().Add([&](Scene& s) { unloaded.push_back(s.Name()); });

    Scenes::Load("Gacha", LoadMode::Additive);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Map", "Gacha"}));
    EXPECT_EQ(Scenes::ActiveScene().Name(), "Map");
    // Objects created meanwhile go to the active scene.
    EXPECT_EQ(Engine::CreateObject("Loose")->GetScene()->Name(), "Map");

    Scenes::Unload("Gacha");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Map"}));
    EXPECT_EQ(loaded, (std::vector<std::string>{"Gacha+"}));
    EXPECT_EQ(unloaded, (std::vector<std::string>{"Gacha"}));
    EXPECT_EQ(Engine::FindObject("GachaRoot"), nullptr);
    // Three different refusals: a scene no longer loaded, the only scene left, and a name that was
    // never registered.
    EXPECT_THROW(Scenes::Unload("Gacha"), ArgumentException);
    EXPECT_THROW(Scenes::Unload("Map"), InvalidOperationException);  // the last one
    EXPECT_THROW(Scenes::Load("Nowhere"), ArgumentException);
}

TEST_F(SceneTest, UnloadingTheActiveSceneActivatesAnother) {
    Scenes::Load("Map");
    Scenes::Load("Gacha", LoadMode::Additive);
    EXPECT_TRUE(Scenes::SetActiveScene("Gacha"));
    // "Top" is registered but not loaded, and that is answered with false rather than an
    // exception.
    EXPECT_FALSE(Scenes::SetActiveScene("Top"));
    Scenes::Unload("Gacha");
    EXPECT_EQ(Scenes::ActiveScene().Name(), "Map");
}

TEST_F(SceneTest, AsyncOperationsCompleteInTheNextFrame) {
    Scenes::Load("Top");
    auto op = Scenes::LoadAsync("Map", LoadMode::Additive);
    int completed = 0;
    // Adding the handler after the call is early enough, since the operation cannot complete
    // before the next frame.
    op->Completed.Add([&] { ++completed; });
    EXPECT_FALSE(op->IsDone());
    EXPECT_EQ(Names(), (std::vector<std::string>{"Top"}));
    Engine::Frame();
    EXPECT_TRUE(op->IsDone());
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Top", "Map"}));
    // The new scene's components start in that same frame.
    EXPECT_EQ(Engine::FindObject("MapRoot")->GetComponent<Probe>()->updates, 1);

    auto un = Scenes::UnloadAsync("Map");
    Engine::Frame();
    EXPECT_TRUE(un->IsDone());
    EXPECT_FALSE(un->Error());
    EXPECT_EQ(Names(), (std::vector<std::string>{"Top"}));
    // Names are checked when the call is made, so a bad one throws here and never becomes an
    // operation carrying an error. "Map" counts as bad because it was unloaded just above.
    EXPECT_THROW(Scenes::LoadAsync("Nowhere"), ArgumentException);
    EXPECT_THROW(Scenes::UnloadAsync("Map"), ArgumentException);
}

TEST_F(SceneTest, SceneFromTemplateFile) {
    Scenes::RegisterTemplate("FromTemplate", "templates/test/scene");
    Scene& s = Scenes::Load("FromTemplate");
    // Stops the test here if a root is missing, since the next lines index into the list.
    ASSERT_EQ(s.RootCount(), 2u);
    EXPECT_EQ(s.RootObjects()[0]->Name(), "Camera");
    EXPECT_EQ(Engine::FindWithTag("MapCamera"), s.RootObjects()[0]);
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"world.Create", "world.Enable"}));
}

TEST_F(SceneTest, BuilderErrorPropagatesOrIsReported) {
    Scenes::Register("Broken", [](Scene&) {
        Engine::CreateObject("Partial");
        throw std::runtime_error("builder broke");
    });
    EXPECT_THROW(Scenes::Load("Broken"), std::runtime_error);
    // A failed build is not rolled back: the scene stays active and keeps the objects made before
    // the throw.
    EXPECT_EQ(Scenes::ActiveScene().Name(), "Broken");
    EXPECT_NE(Engine::FindObject("Partial"), nullptr);

    // The same failure in an asynchronous load does not escape from Engine::Frame(). The operation
    // still finishes, carries the error, and the message goes to the log.
    auto op = Scenes::LoadAsync("Broken");
    Engine::Frame();
    EXPECT_TRUE(op->IsDone());
    EXPECT_TRUE(op->Error());
    EXPECT_TRUE(log_.Contains(LogLevel::Error, "builder broke"));
}

}  // namespace
}  // namespace platform::engine::testing
