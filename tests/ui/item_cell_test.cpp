// The shared item cell's fill modes over the own record.
#include <gtest/gtest.h>

#include "OwnRecord.h"
#include "foundation/Define.h"
#include "platform/engine/Engine.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Slider.h"
#include "platform/widgets/Sprite.h"
#include "ui/framework/cells/ItemCell.h"

namespace Tarvel::UI::testing {
namespace {

using platform::engine::Engine;
using platform::engine::SceneObject;

// Each test describes its cell as a short list of child specs, fills it through one of the item's
// setters and then reads back labels, tints and active flags by path. Layouts stay small because a
// cell needs just the children that its fill mode touches and the test reads.
class ItemCellTest : public OwnedScreenTest {
  protected:
    // A cell whose children are given as "path:kind" (label, sprite, bar,
    // button, empty).
    Cells::Item* Cell(std::initializer_list<const char*> children) {
        SceneObject* root = Engine::CreateObject("cell");
        root->AddComponent<platform::widgets::Button>();
        for (const char* spec : children) {
            std::string s = spec;
            const auto colon = s.find(':');
            // A spec with no colon becomes both path and kind, because npos + 1 wraps to 0; it
            // then makes a plain object, as "empty" does.
            const std::string path = s.substr(0, colon), kind = s.substr(colon + 1);
            SceneObject* at = root;
            std::size_t start = 0;
            // Walks the path one name at a time and reuses a child that already exists, so
            // "Coin/Amount" makes both objects, while "Bar/Label" after "Bar" hangs under the bar
            // made before it.
            while (true) {
                const auto slash = path.find('/', start);
                // For "UISprite/Icon" the first slash is at 8, giving "UISprite", and the next
                // start is 9. On the last name slash is npos, and substr cuts the oversized length
                // at the end of the string.
                const std::string name = path.substr(start, slash - start);
                SceneObject* next = at->Find(name);
                at = next ? next : Engine::CreateObject(name, at);
                if (slash == std::string::npos) break;
                start = slash + 1;
            }
            // A kind outside these four adds no widget and raises no error, so a misspelt kind
            // shows up later as a missing component.
            if (kind == "label") at->AddComponent<platform::widgets::Label>();
            if (kind == "sprite") at->AddComponent<platform::widgets::Sprite>();
            if (kind == "bar") at->AddComponent<platform::widgets::ProgressBar>();
            if (kind == "button") at->AddComponent<platform::widgets::Button>();
        }
        // The item component goes on last, when its button, children and widgets are all in place
        // for it to find.
        return root->AddComponent<Cells::Item>();
    }
    // The path must be part of the cell's layout, since the result of Find is used without a null
    // check.
    static bool Shown(Cells::Item* c, const char* path) {
        return c->Object().Find(path)->ActiveSelf();
    }
    static platform::engine::Color Tint(Cells::Item* c, const char* path) {
        return c->Object().Find(path)->GetComponent<platform::widgets::Sprite>()->Color();
    }
    static bool Enabled(Cells::Item* c) {
        return c->Object().GetComponent<platform::widgets::Button>()->Interactable();
    }
    // The table's row, unlocked from the start.
    static ::Data::Item Row(const char* code) {
        // This is a copy, so a test can change the row without touching the shared table. The code
        // must exist there, because the optional is dereferenced unchecked.
        auto row = *DataManager::GetItem(code);
        row.Levels = MakeArray<::Data::ItemLevel>({::Data::ItemLevel{0, 0}});
        return row;
    }
};

TEST_F(ItemCellTest, CountTextsAndTheMaterialPrice) {
    EXPECT_EQ(Cells::Item::StockText(3), "[505050FF]x3[-]");
    EXPECT_EQ(Cells::Item::OwnedOfNeeded(3, 3), "[505050FF]3/3[-]");
    // Only the owned count turns red when it is short; the needed count goes back to grey inside
    // it, which is why two closing marks follow.
    EXPECT_EQ(Cells::Item::OwnedOfNeeded(2, 3), "[F44E75]2[505050FF]/3[-][-]");
    // Short by 2, 0 and 5 at 3, 9 and 1 crystals; an unknown item adds nothing.
    std::int64_t gem = 0;
    // The gem total is passed by reference and grows over the calls: 2 x 3 + 0 x 9 + 5 x 1 = 11.
    auto* c = Cell({"UISprite/Icon:sprite", "Stock:label", "New:empty"});
    c->SetDevote("a", 5, 3, 3, gem);
    c->SetDevote("b", 4, 4, 9, gem);
    c->SetDevote("c", 5, 0, 1, gem);
    c->SetDevote("d", 5, 0, std::nullopt, gem);
    EXPECT_EQ(gem, 11);
    EXPECT_FALSE(Shown(c, "New"));
    Hold("egg", 1);
    // This overload takes the owned count and the price from the data instead of from arguments: 3
    // needed less 1 held is 2, at 2 each, so 11 becomes 15.
    c->SetDevote(::Data::Devote{"egg", 3}, gem);  // two eggs at 2 crystals
    EXPECT_EQ(gem, 15);
    EXPECT_EQ(Text(c->Object(), "Stock"), "[F44E75]1[505050FF]/3[-][-]");
    // The same cell is used again, so the empty text proves that the count of the previous fill
    // was cleared.
    c->SetItemError(NotItem{"egg", 0});
    EXPECT_EQ(Text(c->Object(), "Stock"), "");
}

TEST_F(ItemCellTest, LevelRewardsTellAGrantFromAShopItem) {
    struct Case {
        std::int32_t grant;
        bool stock;
        const char* stockText;
        const char* tag;
    };
    // A grant of 0 marks an item that the level merely opens in the shop, without a count; a grant
    // of 1 is a gift and shows "x1".
    for (const Case& k : {Case{0, false, "", "ショップ"}, Case{1, true, "x1", "ゲット！"}}) {
        auto* c = Cell({"Item/UISprite:sprite", "Stock:label", "Tag/Type:label"});
        c->SetLevelUp(Row("bench"), ::Data::ItemLevel{1, k.grant});
        EXPECT_EQ(Shown(c, "Stock"), k.stock) << k.grant;
        if (k.stock) {
            EXPECT_EQ(Text(c->Object(), "Stock"), k.stockText);
        }
        EXPECT_EQ(Text(c->Object(), "Tag/Type"), k.tag);
    }
}

TEST_F(ItemCellTest, WardrobeEntriesShowOnePriceMarkOrAHint) {
    // All three price marks are in the layout at once, so the test can also prove that the ones
    // not chosen are hidden.
    const std::initializer_list<const char*> layout = {
        "Name:label",           "Hint/Name:label",      "Coin/Amount:label",
        "Gem/Amount:label",     "Ticket/AmountA:label", "Ticket/AmountB:label",
        "Ticket/AmountC:label", "Ticket/AmountD:label", "HintLabel:label",
        "HintBtn:button",       "UISprite:sprite",      "BaseSprite:sprite"};
    auto free = Row("hat_a");
    free.Code = "hat_free";
    free.Gem = 0;
    // Priced in gems and in tickets together: the gem mark is expected to win, and the ticket mark
    // stays hidden.
    auto both = Row("hat_a");
    both.Code = "hat_both";
    both.Gem = 5;
    both.Tickets = MakeArray<std::int64_t>({1});
    struct Case {
        ::Data::Item item;
        const char* mark;  // the one price mark shown, or none
        const char* hint;  // the hint, or none
    };
    for (const Case& k : {Case{free, nullptr, "タップで着替える"}, Case{both, "Gem", nullptr}}) {
        auto* c = Cell(layout);
        c->SetAvatar(k.item);
        for (const char* m : {"Coin", "Gem", "Ticket"})
            EXPECT_EQ(Shown(c, m), k.mark && std::string(m) == k.mark) << k.item.Code.str() << m;
        EXPECT_EQ(Shown(c, "HintLabel"), k.hint != nullptr);
        if (k.hint) {
            EXPECT_EQ(Text(c->Object(), "HintLabel"), k.hint);
        }
        EXPECT_EQ(c->Object().Name(), k.item.Code.str());
    }
    // A locked "_remove" entry keeps the release hint and draws on BaseSprite.
    auto remove = TarvelTest::MakeItem("hat_remove", ::Data::ItemCategory::Hat);
    ::Data::ItemLevel at9;
    // The single level entry asks for level 9, which the fixture's player has not reached, so the
    // entry is locked and the 9 turns up in the hint.
    at9.Lv = 9;
    remove.Levels = MakeArray<::Data::ItemLevel>({at9});
    auto* c = Cell(layout);
    c->SetAvatar(remove);
    EXPECT_EQ(Text(c->Object(), "HintLabel"), "レベル9で解放");
    EXPECT_FALSE(Shown(c, "UISprite"));
    EXPECT_EQ(Tint(c, "BaseSprite"), Define::MASK);
    EXPECT_FALSE(Enabled(c));
    // The old hint surviving shows that an empty entry returns without changing the cell, rather
    // than blanking it.
    c->SetAvatar(std::nullopt);  // nothing for an empty entry
    EXPECT_EQ(Text(c->Object(), "HintLabel"), "レベル9で解放");
}

TEST_F(ItemCellTest, ToolsPresentsAndInventoryEntries) {
    Hold("wheat", 2);
    auto* tool = Cell({"New:empty", "UISprite/Icon:sprite", "Stock:label"});
    // With 2 wheat held the text is 2/2 in plain grey, since an amount that is just enough does
    // not count as short.
    tool->SetTupleItem(Row("wheat"), ::MapObjects::Tuple::SendParam{5, 1, 2});
    EXPECT_EQ(Text(tool->Object(), "Stock"), "[505050FF]2/2[-]");
    EXPECT_EQ(tool->Object().Name(), "wheat");

    ::Data::Present present;
    present.Title = "おわび";
    present.Description = "どうぞ";
    present.CreatedTime = 1714554000;  // 2024-05-01 09:00 UTC
    auto* row = Cell({"Title/A:label", "Title/B:label", "Description:label", "CreatedAt:label",
                      "Icon/Sprite:sprite"});

    row->SetPresent(present);
    EXPECT_EQ(Text(row->Object(), "Title/B"), "おわび");
    EXPECT_EQ(Text(row->Object(), "CreatedAt"), "2024/05/01");
    EXPECT_TRUE(row->Object().ActiveSelf());
    // The same row was active a moment ago, so this also proves that a refill with state 1 hides a
    // visible cell.
    present.State = 1;
    row->SetPresent(present);
    EXPECT_FALSE(row->Object().ActiveSelf());

    auto* entry = Cell({"Name:label", "Hint:label", "Coin:label", "Icon:empty",
                        "UISprite/Icon:sprite", "Stock:label"});
    entry->SetItem(Row("bench"));
    EXPECT_EQ(Text(entry->Object(), "Coin"), "100");
    // No bench is held, and this mode writes its stock text without the colour codes of the
    // material texts above.
    EXPECT_EQ(Text(entry->Object(), "Stock"), "0/0");
}

TEST_F(ItemCellTest, AChallengeRowShowsItsCollectButtonFromTheGoalValueOn) {
    ::Data::Goal first;
    first.Value = 5;
    first.Name = "はじめの一歩";
    ::Data::Goal second;
    second.Value = 10;
    second.Name = "つぎの一歩";
    ::Data::Badge badge;
    badge.Name = "収穫";
    badge.Goal = MakeArray<::Data::Goal>({first, second});
    const std::initializer_list<const char*> layout = {"Name/Label:label", "Detail:label",
                                                       "Time:label",       "Bar:bar",
                                                       "Bar/Label:label",  "Submit:button"};
    // Progress is measured against the first goal that is not yet collected: 4 gives "4/5" with no
    // button, and 5 gives "5/5" with it. Reaching 5 must not move the bar on to the second goal of
    // 10.
    for (std::int64_t progress : {4, 5}) {
        badge.Progress = progress;
        auto* c = Cell(layout);
        c->SetBadge(badge);
        EXPECT_EQ(Shown(c, "Submit"), progress >= 5) << progress;
        EXPECT_EQ(Text(c->Object(), "Name/Label"), "収穫");
        EXPECT_EQ(Text(c->Object(), "Bar/Label"), std::to_string(progress) + "/5");
    }
}

}  // namespace
}  // namespace Tarvel::UI::testing
