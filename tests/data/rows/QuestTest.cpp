/*
 * Checks how a Quest turns its present into ticket counts and what Equal() takes into account.
 * Ticket counts come from the present alone, never from the offered goods. The equality tests
 * start from Base() and change one aspect at a time, apart from the case that gathers the ignored
 * fields.
 */
#include <gtest/gtest.h>

#include "data/records/Quest.h"
#include "platform/base/Errors.h"

namespace {

using Data::Gift;
using Data::Quest;

TEST(QuestTickets, ReadFromPresentByExactCode) {
    struct Case {
        Tarvel::String code;
        std::int64_t a, b, c, d;
    } cases[] = {
        {"ticket_a", 3, 0, 0, 0},       {"ticket_b", 0, 3, 0, 0}, {"ticket_c", 0, 0, 3, 0},
        {"ticket_d", 0, 0, 0, 3},       {"ticket_B", 0, 0, 0, 0}, {"", 0, 0, 0, 0},
        {Tarvel::String(), 0, 0, 0, 0},
    };
    // The present's amount, 3, appears under the ticket whose code matches exactly. "ticket_B",
    // empty and null codes count nowhere, so the total is 0.
    for (const auto& c : cases) {
        Quest q;
        q.Present = Gift{c.code, 3, 0, 0};
        EXPECT_EQ(q.TicketA(), c.a) << c.code;
        EXPECT_EQ(q.TicketB(), c.b) << c.code;
        EXPECT_EQ(q.TicketC(), c.c) << c.code;
        EXPECT_EQ(q.TicketD(), c.d) << c.code;
        EXPECT_EQ(q.Ticket(), c.a + c.b + c.c + c.d) << c.code;
    }
}

TEST(QuestTickets, OfferedGoodsNeverCount) {
    Quest q;
    q.Offer = Tarvel::MakeArray<Gift>({{"ticket_a", 5, 0, 0}});
    EXPECT_EQ(q.Ticket(), 0);
}

Quest Base() {
    Quest q;
    q.Lv = 3;
    q.Client = "mad";
    q.Title = "りんごがほしい";
    q.Coin = 100;
    q.Exp = 20;
    q.Love = 5;
    q.Offer = Tarvel::MakeArray<Gift>({{"apple", 2, 0, 0}});
    return q;
}

TEST(QuestEqual, ComparesClientTitleRewardsAndOfferCount) {
    const Quest a = Base();

    Quest otherGoods = Base();
    // Only the number of offer lines matters: one line of milk equals one line of apple. Level,
    // present and points are ignored too.
    otherGoods.Offer = Tarvel::MakeArray<Gift>({{"milk", 9, 0, 0}});
    otherGoods.Lv = 9;
    otherGoods.Present = {"ticket_a", 1, 0, 0};
    otherGoods.Point = 50;
    EXPECT_TRUE(a.Equal(otherGoods));

    Quest moreLines = Base();
    moreLines.Offer->push_back({"egg", 1, 0, 0});
    EXPECT_FALSE(a.Equal(moreLines));

    Quest noClient = Base();
    noClient.Client = Tarvel::String();
    EXPECT_FALSE(a.Equal(noClient));
    // Two null clients compare equal, while null against "mad" does not.
    EXPECT_TRUE(noClient.Equal(noClient));

    // The unary plus turns each lambda into a plain function pointer, giving the braced list a
    // single element type.
    for (auto change : {+[](Quest& q) { q.Title = "x"; }, +[](Quest& q) { q.Coin++; },
                        +[](Quest& q) { q.Exp++; }, +[](Quest& q) { q.Love++; }}) {
        Quest b = Base();
        change(b);
        EXPECT_FALSE(a.Equal(b));
    }
}

TEST(QuestEqual, MissingOfferIsAnError) {
    Quest a = Base();
    Quest b = Base();
    // A null offer has no count to compare, so Equal() throws instead of returning false.
    b.Offer = nullptr;
    EXPECT_THROW(a.Equal(b), platform::ArgumentNullException);
}

}  // namespace
