/*
 * Exercises SelectableList through its public operations, checking the contents left behind and
 * how often the Changed action runs. Two table-driven tests apply a small lambda to a fresh list
 * of 1, 2, 3; the others build their own lists for nested records, iteration, copying and the
 * action itself. An operation finishes its change before it runs Changed, and a call rejected for
 * its index or argument neither changes the list nor reports. Iterators notice changes
 * independently of reporting.
 */
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/Selectable.h"

using namespace Tarvel;

namespace {

// A record with a nested list, compared member-wise (the nested list by identity).
struct Rec {
    String Code;
    std::int32_t Count = 0;
    // Array is a shared handle, so the defaulted comparison looks at which list object it refers
    // to, not at the numbers in it.
    Array<std::int32_t> Craftings;
    bool operator==(const Rec&) const = default;
};

// The braces pick the vector's iterator-range constructor, because a list iterator does not
// convert to int.
std::vector<int> Contents(const SelectableList<int>& l) {
    return {l.begin(), l.end()};
}

// One table row. The expected contents hold with and without an action set, while reports counts
// only the run where one is set.
struct ListCase {
    const char* name;
    std::function<void(SelectableList<int>&)> op;
    int reports;
    std::vector<int> after;
};

}  // namespace

// Checked at compile time: a change that costs the iterator its multi-pass guarantee, default
// construction or comparison stops the build rather than failing a test.
static_assert(std::forward_iterator<SelectableList<int>::iterator>);

TEST(SelectableList, ReportsExactlyAsEachOperationPrescribes) {
    const std::vector<ListCase> cases = {
        {"Set equal value", [](auto& l) { l.Set(1, 2); }, 0, {1, 2, 3}},
        {"Set other value", [](auto& l) { l.Set(1, 9); }, 1, {1, 9, 3}},
        {"Insert at Count appends", [](auto& l) { l.Insert(3, 4); }, 1, {1, 2, 3, 4}},
        {"Insert at 0", [](auto& l) { l.Insert(0, 0); }, 1, {0, 1, 2, 3}},
        {"RemoveAt", [](auto& l) { l.RemoveAt(0); }, 1, {2, 3}},
        {"Add", [](auto& l) { l.Add(4); }, 1, {1, 2, 3, 4}},
        {"Clear", [](auto& l) { l.Clear(); }, 1, {}},
        {"Clear twice", [](auto& l) { l.Clear(), l.Clear(); }, 2, {}},
        {"ClearWithoutCallback", [](auto& l) { l.ClearWithoutCallback(); }, 0, {}},
        {"Remove present", [](auto& l) { EXPECT_TRUE(l.Remove(2)); }, 1, {1, 3}},
        {"Remove absent", [](auto& l) { EXPECT_FALSE(l.Remove(9)); }, 0, {1, 2, 3}},
        {"RemoveAll three",
         [](auto& l) { EXPECT_EQ(l.RemoveAll([](int) { return true; }), 3); },
         1,
         {}},
        {"RemoveAll some",
         [](auto& l) { EXPECT_EQ(l.RemoveAll([](int v) { return v != 2; }), 2); },
         1,
         {2}},
        {"RemoveAll none",
         [](auto& l) { EXPECT_EQ(l.RemoveAll([](int v) { return v > 9; }), 0); },
         0,
         {1, 2, 3}},
        {"AddOrRemove present", [](auto& l) { l.AddOrRemove(2); }, 1, {1, 3}},
        {"AddOrRemove absent", [](auto& l) { l.AddOrRemove(9); }, 1, {1, 2, 3, 9}},
        {"AddOrRemove twice", [](auto& l) { l.AddOrRemove(9), l.AddOrRemove(9); }, 2, {1, 2, 3}},
        {"reads",
         [](auto& l) {
             EXPECT_EQ(l.Get(2), 3);
             EXPECT_EQ(l[0], 1);
             EXPECT_EQ(l.IndexOf(3), 2);
             EXPECT_EQ(l.IndexOf(7), -1);
             EXPECT_TRUE(l.Contains(1));
             EXPECT_EQ(*l.ToArray(), (std::vector<int>{1, 2, 3}));
             EXPECT_EQ(l.ToList(), (std::vector<int>{1, 2, 3}));
             EXPECT_EQ(l.Count(), 3);
             EXPECT_FALSE(l.IsReadOnly());
         },
         0,
         {1, 2, 3}},
    };
    for (const auto& c : cases) {
        // The second pass leaves Changed empty, so the same operation must give the same contents
        // with nobody listening and must not try to call the missing action.
        for (bool observed : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (observed ? "" : " (no action)"));
            SelectableList<int> list{1, 2, 3};
            int reports = 0;
            if (observed) list.Changed = [&] { ++reports; };
            c.op(list);
            EXPECT_EQ(reports, observed ? c.reports : 0);
            EXPECT_EQ(Contents(list), c.after);
        }
    }
}

// Clear reports even when there was nothing to remove, unlike a RemoveAll that matches nothing.
// The count of 1 comes from Clear alone, since ClearWithoutCallback adds none.
TEST(SelectableList, ClearOnEmptyListStillReportsOnce) {
    SelectableList<int> list;
    int reports = 0;
    list.Changed = [&] { ++reports; };
    list.Clear();
    list.ClearWithoutCallback();
    EXPECT_EQ(reports, 1);
}

// With three items, Get, Set and RemoveAt take 0 to 2, but Insert also takes 3, which appends.
// That is why Insert is tried with 4 where the others are tried with 3.
TEST(SelectableList, IndexOutsideTheListFailsAndChangesNothing) {
    const std::vector<std::pair<const char*, std::function<void(SelectableList<int>&)>>> cases = {
        {"Get -1", [](auto& l) { (void)l.Get(-1); }},
        {"Get Count", [](auto& l) { (void)l.Get(3); }},
        {"Set Count", [](auto& l) { l.Set(3, 1); }},
        {"RemoveAt Count", [](auto& l) { l.RemoveAt(3); }},
        {"Insert past Count", [](auto& l) { l.Insert(4, 1); }},
        {"Insert -1", [](auto& l) { l.Insert(-1, 1); }},
    };
    for (const auto& [name, op] : cases) {
        SCOPED_TRACE(name);
        SelectableList<int> list{1, 2, 3};
        int reports = 0;
        list.Changed = [&] { ++reports; };
        EXPECT_THROW(op(list), platform::ArgumentOutOfRangeException);
        EXPECT_EQ(reports, 0);
        EXPECT_EQ(Contents(list), (std::vector<int>{1, 2, 3}));
    }
}

TEST(SelectableList, RecordsCompareMemberwiseWithNestedListsByIdentity) {
    SelectableList<Rec> list;
    list.Add(Rec{"field", 1, MakeArray<std::int32_t>({})});
    int reports = 0;
    list.Changed = [&] { ++reports; };

    // A changed copy of the nested list is the same list object: writing it back
    // reports nothing, and the stored record already sees the change.
    Rec copy = list.Get(0);
    copy.Craftings->push_back(5);
    list.Set(0, copy);
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(list.Get(0).Craftings->size(), 1u);

    // Another list object with the same contents is a different record.
    copy.Craftings = MakeArray<std::int32_t>({5});
    list.Set(0, copy);
    EXPECT_EQ(reports, 1);

    // A copy read out is independent until written back.
    Rec other = list.Get(0);
    other.Count = 7;
    EXPECT_EQ(list.Get(0).Count, 1);
    list.Set(0, other);
    EXPECT_EQ(reports, 2);
    EXPECT_EQ(list.Get(0).Count, 7);
}

TEST(SelectableList, EnumerationFailsAtItsNextStepAfterAChange) {
    SelectableList<int> list{1, 2, 3};
    EXPECT_THROW(
        {
            for (int v : list)
                if (v == 1) list.Add(4);
        },
        platform::InvalidOperationException);
    // The Add made during the loop took effect; the exception came when the loop moved on from 1.
    EXPECT_EQ(list.Count(), 4);

    // Writing an equal value is no change.
    int seen = 0;
    for (int v : list) {
        list.Set(0, list.Get(0));
        seen += v;
    }
    // 1 + 2 + 3 + 4: the loop ran to its end over the item added above.
    EXPECT_EQ(seen, 10);

    // Replacing a value in place stops the loop too, although the count stays at 4.
    EXPECT_THROW(
        {
            for (int v : list)
                if (v == 2) list.Set(0, 8);
        },
        platform::InvalidOperationException);
    // The list is now 8, 2, 3, 4. ClearWithoutCallback skips the report but still invalidates
    // iterators, so the loop throws instead of ending quietly on an empty list.
    EXPECT_THROW(
        {
            for (int v : list)
                if (v == 8) list.ClearWithoutCallback();
        },
        platform::InvalidOperationException);
}

TEST(SelectableList, CopyToChecksItsArgumentsBeforeWriting) {
    SelectableList<int> list{1, 2, 3};
    const std::vector<int> untouched{0, 0, 0, 0};
    struct Case {
        const char* name;
        Array<int> array;
        std::int32_t index;
    };
    // Four slots and three items: index 5 lies beyond the array, and index 2 leaves only two
    // slots.
    const std::vector<Case> argumentErrors = {
        {"past the end", MakeArray(untouched), 5},
        {"no room", MakeArray(untouched), 2},
    };
    EXPECT_THROW(list.CopyTo(Array<int>(), 0), platform::ArgumentNullException);
    auto a = MakeArray(untouched);
    EXPECT_THROW(list.CopyTo(a, -1), platform::ArgumentOutOfRangeException);
    EXPECT_EQ(*a, untouched);
    for (const auto& c : argumentErrors) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(list.CopyTo(c.array, c.index), platform::ArgumentException);
        EXPECT_EQ(*c.array, untouched);
    }
    // Index 1 is the last that fits, since 1 + 3 fills the four slots exactly; slot 0 keeps its
    // value.
    list.CopyTo(a, 1);
    EXPECT_EQ(*a, (std::vector<int>{0, 1, 2, 3}));

    SelectableList<int> empty;
    auto e = MakeArray<int>({9});
    empty.CopyTo(e, 1);  // index at the very end: nothing to write
    EXPECT_EQ(*e, std::vector<int>{9});
}

TEST(SelectableList, CopyingConstructorsCopyTheSource) {
    std::vector<int> v{1, 2};
    auto a = MakeArray<int>({3, 4});
    SelectableList<int> fromVector(v), fromArray(a);
    v.push_back(9);
    a->push_back(9);
    EXPECT_EQ(Contents(fromVector), (std::vector<int>{1, 2}));
    EXPECT_EQ(Contents(fromArray), (std::vector<int>{3, 4}));

    fromVector.Changed = [] {};
    SelectableList<int> copy(fromVector);
    // The contents are copied but the action is not, so a copy does not report to the source's
    // listener.
    EXPECT_FALSE(copy.Changed);
    EXPECT_EQ(Contents(copy), (std::vector<int>{1, 2}));

    EXPECT_THROW(SelectableList<int>(Array<int>()), platform::ArgumentNullException);
    EXPECT_THROW(SelectableList<int>(-1), platform::ArgumentOutOfRangeException);
    EXPECT_EQ(SelectableList<int>(10).Count(), 0);
}

TEST(SelectableList, ChangedIsOneReplaceableActionRunAfterTheChange) {
    SelectableList<int> list;
    int first = 0, second = 0;
    list.Changed = [&] { ++first; };
    list.Changed = [&] {
        ++second;
        EXPECT_EQ(list.Count(), 1);  // the change is made before the report
    };
    list.Add(1);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);

    // An action that fails reaches the caller; the change stays made.
    list.Changed = [] { throw std::runtime_error("observer"); };
    EXPECT_THROW(list.Add(2), std::runtime_error);
    EXPECT_EQ(list.Count(), 2);

    // An action may replace itself while it runs, and still use what it holds.
    std::string seen;
    // The assignment replaces the function stored in Changed while that function runs, so the list
    // has to keep the one it is calling alive until it returns.
    list.Changed = [&, held = std::string(64, 'h')] {
        list.Changed = nullptr;
        seen = held;
    };
    list.Add(3);
    list.Add(4);
    EXPECT_EQ(seen, std::string(64, 'h'));

    // An empty std::function is no action.
    list.Changed = std::function<void()>();
    EXPECT_FALSE(list.Changed);
    // Calling an empty std::function would throw std::bad_function_call and fail the test here.
    list.Add(5);
}

TEST(SelectableList, RemoveAllWithAFailingPredicateLeavesTheList) {
    SelectableList<int> list{1, 2, 3};
    int reports = 0;
    list.Changed = [&] { ++reports; };
    // The predicate accepts 1 and 2 before it throws on 3, so removing items as they match would
    // leave a shortened list.
    EXPECT_THROW(list.RemoveAll([](int v) {
        if (v == 3) throw std::runtime_error("predicate");
        return true;
    }),
                 std::runtime_error);
    EXPECT_EQ(Contents(list), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(reports, 0);
}
