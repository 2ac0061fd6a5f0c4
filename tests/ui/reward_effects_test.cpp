// Reward effects of a screen: header targets by item code, the cost label's
// sound and amount, flying icons handed to the header's manager.
#include <gtest/gtest.h>

#include "ScreenFixture.h"
#include "platform/engine/Transform.h"
#include "ui/effects/ItemParticles.h"

namespace Tarvel::UI::testing {
namespace {

using platform::engine::Engine;
using platform::engine::SceneObject;

// The "ticket_" prefix alone does not decide: ticket_c has the ticket counter, while ticket_e goes
// to the warehouse like an ordinary item such as egg.
TEST(RewardTargetTest, ItemCodesChooseTheirCounter) {
    const struct {
        const char* code;
        GetAnimation target;
    } cases[] = {{"exp", GetAnimation::EXP},
                 {"coin", GetAnimation::COIN},
                 {"gem", GetAnimation::GEM},
                 {"ticket_c", GetAnimation::TICKET},
                 {"ticket_e", GetAnimation::WAREHOUSE},
                 {"egg", GetAnimation::WAREHOUSE}};
    for (const auto& c : cases) EXPECT_EQ(BaseUI::TargetOf(c.code), c.target) << c.code;
}

TEST_F(ScreenTest, CostLabelPlaysItsSoundAndShowsTheNegativeAmount) {
    auto* screen = MakeScreen();
    ScreenServices::Get().PlaySE = [this](const std::string& n) { calls.push_back(n); };
    // A cost of 0 makes no label and no sound, which is why the list below holds two sounds for
    // three calls.
    screen->createCostUI({::Cost::COIN, 0, 0}, {0, 0, 0});
    EXPECT_EQ(screen->Object().Find("CostUi"), nullptr);
    screen->createCostUI({::Cost::TICKET, 3, 0}, {0, 0, 0});
    screen->createCostUI({::Cost::GEM, 200, 0}, {0, 0, 0});
    // Checked before any frame runs, so the sounds must come from the call itself. Tickets share
    // the coin sound.
    EXPECT_EQ(calls, (std::vector<std::string>{"se_coin_use", "se_crystal_use"}));
    Frames(2);
    std::vector<std::string> sums;
    // Every label is a child with the same name, so they are gathered in child order, which is the
    // order of the calls: 3 becomes "-3", then 200 becomes "-200".
    for (SceneObject* c : screen->Object().Children())
        if (c->Name() == "CostUi") sums.push_back(Text(*c, "Icon/Sum"));
    EXPECT_EQ(sums, (std::vector<std::string>{"-3", "-200"}));
}

TEST_F(ScreenTest, RewardIconsFlyToTheHeader) {
    auto* o = Engine::CreateObject("Screen");
    auto* header = Engine::CreateObject("HeaderNav", o);
    // The header is built by hand and in full before the screen component is added, so the "Lv"
    // icon and the manager are there to be found as the target of "exp".
    auto* exp = Engine::CreateObject("Icon", Engine::CreateObject("Lv", header));
    exp->AddComponent<ItemInAnimation>();
    Engine::CreateObject("ItemParticleManager", header)->AddComponent<ItemParticleManager>();
    auto* screen = o->AddComponent<TestScreen>();
    Frames(1);
    ScreenServices::Get().PlaySE = [this](const std::string& n) { calls.push_back(n); };
    screen->createItemParticleManagerLocal("exp", {10, 10, 0});
    screen->createItemParticleManagerLocal("", {10, 10, 0});
    EXPECT_EQ(calls, (std::vector<std::string>{"se_suck_exp"}));
    EXPECT_EQ(screen->particlePanel()->ChildCount(), 1u);
    // Sixty frames are enough for the flight to end, after which the icon has removed itself from
    // the panel.
    Frames(60);
    EXPECT_EQ(screen->particlePanel()->ChildCount(), 0u);
    EXPECT_TRUE(log_.Contains(platform::engine::LogLevel::Info, "itemCode GoTarget"));
}

}  // namespace
}  // namespace Tarvel::UI::testing
