#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "platform/engine/Triggers.h"

namespace platform::engine::testing {
namespace {

class TriggersTest : public EngineTest {};

TEST_F(TriggersTest, UpdateAndDestroyStreamsEndWithTheirObject) {
    auto* o = Engine::CreateObject("Host");
    std::vector<std::string> seen;
    UpdateAsObservable(*o).Subscribe([&](const rx::Unit&) { seen.push_back("u"); },
                                     [&] { seen.push_back("u|"); });
    OnDestroyAsObservable(*o).Subscribe([&](const rx::Unit&) { seen.push_back("d"); },
                                        [&] { seen.push_back("d|"); });
    Engine::Frame();  // the trigger starts
    Engine::Frame();
    o->SetActive(false);
    Engine::Frame();  // inactive: no update
    o->SetActive(true);
    Engine::Frame();
    Engine::Destroy(o);
    Engine::Frame();
    EXPECT_EQ(seen, (std::vector<std::string>{"u", "u", "u", "u", "u|", "d", "d|"}));
    auto* gone = Engine::CreateObject("Gone");
    Engine::DestroyImmediate(gone);  // its memory lasts until the frame ends
    int late = 0;
    OnDestroyAsObservable(*gone).Subscribe([&](const rx::Unit&) { ++late; });
    EXPECT_EQ(late, 1);  // already destroyed: at once
}

// The sound player's is-playing stream: the value at subscription, then every
// change seen once per frame, until the owner goes.
TEST_F(TriggersTest, ObserveEveryValueChangedSamplesOncePerFrame) {
    auto* o = Engine::CreateObject("Voice");
    bool playing = true;
    int samples = 0;
    std::vector<std::string> seen;
    ObserveEveryValueChanged<bool>(*o, [&] {
        ++samples;
        return playing;
    }).Subscribe([&](bool v) { seen.push_back(v ? "on" : "off"); }, [&] { seen.push_back("|"); });
    EXPECT_EQ(seen, std::vector<std::string>{"on"});
    Engine::Frame();
    Engine::Frame();
    playing = false;
    playing = true;  // a change undone within a frame is not seen
    Engine::Frame();
    playing = false;
    Engine::Frame();
    Engine::Frame();
    Engine::DestroyImmediate(o);
    EXPECT_EQ(seen, (std::vector<std::string>{"on", "off", "|"}));
    EXPECT_GE(samples, 4);
}

}  // namespace
}  // namespace platform::engine::testing
