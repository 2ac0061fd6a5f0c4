/*
 * Checks how JSON templates become object trees, from files through Templates and from inline text
 * through Template::Parse. Parsing rejects malformed documents before any object exists;
 * instantiation then builds the whole tree, reads component properties and only afterwards runs
 * creation steps. The probe journal shows which steps ran and in what order. Failure tests also
 * compare message text, so a change of wording in the loader can break them.
 */
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "platform/base/Errors.h"
#include "platform/engine/Layers.h"

namespace platform::engine::testing {
namespace {

using Steps = std::vector<std::string>;

class TemplateTest : public EngineTest {};

TEST_F(TemplateTest, InstantiateBuildsTreeThenRunsCreationSteps) {
    auto* parent = Engine::CreateObject("Screen");
    SceneObject* panel = Templates::Instantiate("templates/test/basic", parent);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Parent(), parent);
    EXPECT_EQ(panel->Name(), "Panel");
    EXPECT_EQ(panel->Layer(), 5);
    EXPECT_TRUE(panel->CompareTag("Dialog"));
    EXPECT_EQ(panel->GetTransform().LocalPosition(), (Vector3{10, 20, 0}));
    EXPECT_EQ(panel->GetTransform().LocalScale(), (Vector3{2, 2, 1}));
    auto* title = panel->Find("Title");
    EXPECT_EQ(title->GetTransform().LocalEulerAngles(), (Vector3{0, 0, 90}));
    EXPECT_EQ(title->GetComponent<Probe>()->label, "title");
    EXPECT_FALSE(panel->Find("Hidden")->ActiveSelf());
    EXPECT_FALSE(panel->Find("Hidden/Deep")->GetComponent<Probe>()->Enabled());
    // Inactive parts wait for their activation; properties were read first.
    EXPECT_EQ(TakeJournal(),
              (Steps{"panel.Create", "panel.Enable", "title.Create", "title.Enable"}));
    // The argument true includes inactive objects, so the probes of the panel, the title, "Hidden"
    // and "Hidden/Deep" are all found although only two have been created so far.
    EXPECT_EQ(panel->GetComponentsInChildren<Probe>(true).size(), 4u);

    panel->Find("Hidden")->SetActive(true);
    // Activating "Hidden" also reaches its child. The probe on "Deep" is itself disabled, so it
    // gets its creation step but no enable step.
    EXPECT_EQ(TakeJournal(), (Steps{"hidden.Create", "hidden.Enable", "deep.Create"}));
}

// Looks up a child from within its own creation step and stores what it found, so the test can
// tell afterwards how much of the tree existed at that moment.
class SiblingReader : public Component {
  public:
    std::string seen;

  protected:
    void OnCreate() override {
        // The whole tree exists when the first creation step runs.
        auto* probe =
            Object().Find("Title") ? Object().Find("Title")->GetComponent<Probe>() : nullptr;
        seen = probe ? probe->label : "missing";
    }
};

TEST_F(TemplateTest, CreationStepSeesTheWholeTree) {
    // The "type" text in a template is resolved through this registry, so the registration has to
    // come before the template is instantiated.
    ComponentRegistry::Register<SiblingReader>("SiblingReader");
    auto t = Template::Parse(R"({"name": "R", "components": [{"type": "SiblingReader"}],
        "children": [{"name": "Title", "components": [{"type": "TestProbe", "label": "t"}]}]})",
                             "inline");
    auto* root = t->Instantiate();
    // Reading "t" proves two things: the child was already there, and its properties had been
    // applied before the parent's creation step. A child without a probe would give "missing".
    EXPECT_EQ(root->GetComponent<SiblingReader>()->seen, "t");
    EXPECT_EQ(root->GetScene(), &Scenes::ActiveScene());
}

TEST_F(TemplateTest, FileRootNameDefaultsToFileNameAndLayerByName) {
    // The path is given with its extension here and without it elsewhere; both forms are accepted,
    // and the extension is left out of the default name.
    EXPECT_EQ(Templates::Instantiate("templates/test/unnamed.json")->Name(), "unnamed");
    Layers::Define(8, "Map");
    auto t = Template::Parse(R"({"name": "M", "layer": "Map"})", "inline");
    EXPECT_EQ(t->Instantiate()->Layer(), 8);
    // Layer names are resolved while parsing. After the reset "Map" is unknown, so a text that
    // names it is refused by Parse itself, before any instantiation.
    Layers::Reset();
    EXPECT_THROW(Template::Parse(R"({"layer": "Map"})", "inline"), FormatException);
}

TEST_F(TemplateTest, BadFilesGiveClearErrors) {
    struct Case {
        const char* path;
        const char* expectText;
    };
    const Case ioCases[] = {{"templates/test/missing", "not found"}};
    for (const auto& c : ioCases) {
        // The failure line is reached only if nothing was thrown. An exception of another type
        // passes the catch and fails the test as well.
        try {
            Templates::Load(c.path);
            ADD_FAILURE() << c.path;
        } catch (const IOException& e) {
            EXPECT_NE(std::string(e.what()).find(c.expectText), std::string::npos) << e.what();
        }
    }
    const Case formatCases[] = {
        {"templates/test/bad_json", "not valid JSON"},
        {"templates/test/unknown_key", "unknown key \"colour\""},
    };
    for (const auto& c : formatCases) {
        try {
            Templates::Load(c.path);
            ADD_FAILURE() << c.path;
        } catch (const FormatException& e) {
            EXPECT_NE(std::string(e.what()).find(c.expectText), std::string::npos) << e.what();
        }
    }
    // Covers an empty path, a step to the parent, an absolute path, a "." segment, a backslash and
    // an empty segment. ArgumentException instead of IOException shows that the path's form is
    // refused, not that a file was looked for and not found.
    for (const char* unsafe : {"", "../secret", "/etc/passwd", "a/./b", "a\\b", "templates//x"})
        EXPECT_THROW(Templates::Load(unsafe), ArgumentException) << unsafe;
}

TEST_F(TemplateTest, FailedInstantiationLeavesNothingBehind) {
    const struct {
        const char* path;
        const char* expectText;
    } cases[] = {
        {"templates/test/unknown_component", "NoSuchThing"},
        {"templates/test/failing_property", "bad probe property"},
    };
    for (const auto& c : cases) {
        try {
            Templates::Instantiate(c.path);
            ADD_FAILURE() << c.path;
        } catch (const FormatException& e) {
            EXPECT_NE(std::string(e.what()).find(c.expectText), std::string::npos) << e.what();
            // The message must also give the failing node's place in the tree, starting from the
            // root.
            EXPECT_NE(std::string(e.what()).find("Root/"), std::string::npos) << e.what();
        }
        // Checked before any frame runs, so the partly built tree must be gone as soon as the
        // exception arrives, not at a later cleanup.
        EXPECT_TRUE(Scenes::ActiveScene().RootObjects().empty()) << c.path;
    }
    Engine::Frame();
    EXPECT_TRUE(TakeJournal().empty());  // no step ran for the dropped tree
}

TEST_F(TemplateTest, ParseChecksNodeShapes) {
    // Each text is valid JSON with one wrong shape, such as a number where a node belongs, a
    // position with one coordinate, a component without a type, or an object in place of the child
    // list.
    for (const char* bad :
         {R"([1])", R"({"active": 1})", R"({"layer": 40})", R"({"transform": {"position": [1]}})",
          R"({"components": [{}]})", R"({"components": [{"type": "X", "enabled": "no"}]})",
          R"({"children": {}})"})
        EXPECT_THROW(Template::Parse(bad, "inline"), FormatException) << bad;
    std::string deep = R"({"name": "n")";
    for (int i = 0; i <= Template::kMaxDepth; ++i) deep = R"({"children": [)" + deep + "]}";
    EXPECT_THROW(Template::Parse(deep, "deep"), FormatException);
    // Component properties nested 100,000 deep are refused while parsing,
    // before anything walks them.
    const std::string nested = std::string(100000, '[') + std::string(100000, ']');
    const std::string props =
        R"({"components": [{"type": "X", "properties": {"p": )" + nested + "}}]}";
    EXPECT_THROW(Template::Parse(props, "props"), FormatException);
    // An array at the top level gives a template with several roots. Instantiate returns one
    // object and so refuses it, while InstantiateAll returns both.
    auto two = Template::Parse(R"([{"name": "a"}, {"name": "b"}])", "two");
    EXPECT_THROW(two->Instantiate(), InvalidOperationException);
    EXPECT_EQ(two->InstantiateAll().size(), 2u);
}

}  // namespace
}  // namespace platform::engine::testing
