/*
 * Pins down how the observable dictionary behaves: when it reports a change, in which order it
 * enumerates, and what it shares with a dictionary it wraps. Most tests fill a small dictionary,
 * attach a counter to Changed, run operations and compare both the count and the key order.
 * Entries live in numbered positions that removals free for reuse, and the order checks rest on
 * this rule. A longer random run compares it with a simple model, and the last test covers the
 * read-only wrapper.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "foundation/Selectable.h"

using namespace Tarvel;

namespace {

using Dict = SelectableDictionary<String, int>;
using Pair = KeyValuePair<String, int>;

// Joins the keys in enumeration order. It takes the interface, so it serves the observable
// dictionary and the read-only view alike, and one-letter keys keep the result unambiguous.
std::string Order(const IDictionary<String, int>& d) {
    std::string s;
    for (const auto& p : d) s += p.Key.str();
    return s;
}

// One operation on a dictionary that starts as a, b, c, with the number of reports it must cause
// and the keys left afterwards, in order.
struct DictCase {
    const char* name;
    std::function<void(Dict&)> op;
    int reports;
    std::string after;
};

}  // namespace

// Forward iterators allow several passes and standard algorithms. A change to an iterator type
// that loses this stops the build here.
static_assert(std::forward_iterator<Dict::iterator>);
static_assert(std::forward_iterator<KeyCollection<String, int>::iterator>);

TEST(SelectableDictionary, ReportsExactlyAsEachOperationPrescribes) {
    const std::vector<DictCase> cases = {
        {"Set equal value", [](auto& d) { d.Set("b", 2); }, 0, "abc"},
        {"Set other value", [](auto& d) { d.Set("b", 9); }, 1, "abc"},
        {"Add new key", [](auto& d) { d.Add("d", 4); }, 1, "abcd"},
        {"Add pair",
         [](auto& d) {
             d.Add(Pair{"d", 4});
         },
         1, "abcd"},
        {"Remove key", [](auto& d) { EXPECT_TRUE(d.Remove(String("a"))); }, 1, "bc"},
        {"Remove absent key", [](auto& d) { EXPECT_FALSE(d.Remove(String("z"))); }, 0, "abc"},
        {"Remove pair with other value",
         [](auto& d) {
             // Removing a pair looks at the key alone: b holds 2, yet the pair with 99 removes it.
             // Contains compares the value as well, as the reads case shows.
             EXPECT_TRUE(d.Remove(Pair{"b", 99}));
         },
         1, "ac"},
        {"Remove pair of absent key",
         [](auto& d) {
             EXPECT_FALSE(d.Remove(Pair{"z", 1}));
         },
         0, "abc"},
        {"Clear", [](auto& d) { d.Clear(); }, 1, ""},
        {"ClearWithoutCallback", [](auto& d) { d.ClearWithoutCallback(); }, 0, ""},
        {"reads",
         [](auto& d) {
             EXPECT_EQ(d.Get("a"), 1);
             EXPECT_EQ(d["c"], 3);
             int v = -1;
             EXPECT_TRUE(d.TryGetValue("b", v));
             EXPECT_EQ(v, 2);
             EXPECT_FALSE(d.TryGetValue("z", v));
             // A failed lookup overwrites the output with the default value, so the 2 from the
             // previous call must not survive.
             EXPECT_EQ(v, 0);
             EXPECT_TRUE(d.Contains(Pair{"a", 1}));
             EXPECT_FALSE(d.Contains(Pair{"a", 2}));
             EXPECT_TRUE(d.ContainsKey("a"));
             EXPECT_TRUE(d.ContainsValue(3));
             EXPECT_FALSE(d.ContainsValue(4));
             EXPECT_EQ(d.Count(), 3);
             EXPECT_FALSE(d.IsReadOnly());
         },
         0, "abc"},
    };
    for (const auto& c : cases) {
        // Each operation also runs with Changed left empty, where the dictionary must do the same
        // work without calling it.
        for (bool observed : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (observed ? "" : " (no action)"));
            Dict d;
            // Filling comes before the counter is attached, so these three additions are not
            // counted.
            d.Add("a", 1), d.Add("b", 2), d.Add("c", 3);
            int reports = 0;
            if (observed) d.Changed = [&] { ++reports; };
            c.op(d);
            EXPECT_EQ(reports, observed ? c.reports : 0);
            EXPECT_EQ(Order(d), c.after);
        }
    }
}

TEST(SelectableDictionary, KeyErrorsChangeNothingAndReportNothing) {
    Dict d;
    d.Add("a", 1);
    int reports = 0;
    d.Changed = [&] { ++reports; };

    // Set changes existing keys only and does not add one. The plain dictionary differs, as its
    // Set adds a missing key.
    EXPECT_THROW(d.Set("z", 1), platform::KeyNotFoundException);
    EXPECT_FALSE(d.ContainsKey("z"));
    EXPECT_THROW((void)d.Get("z"), platform::KeyNotFoundException);
    // Adding a key twice is an error and leaves the first value, 1, in place.
    EXPECT_THROW(d.Add("a", 5), platform::ArgumentException);
    EXPECT_EQ(d.Get("a"), 1);

    // A default String is null, which is refused as a key even by the calls that only read.
    const String absent;
    const std::vector<std::pair<const char*, std::function<void()>>> nullKey = {
        {"Add", [&] { d.Add(absent, 1); }},
        {"Get", [&] { (void)d.Get(absent); }},
        {"Set", [&] { d.Set(absent, 1); }},
        {"Remove", [&] { d.Remove(absent); }},
        {"ContainsKey", [&] { (void)d.ContainsKey(absent); }},
        {"TryGetValue",
         [&] {
             int v;
             (void)d.TryGetValue(absent, v);
         }},
    };
    for (const auto& [name, op] : nullKey) {
        SCOPED_TRACE(name);
        EXPECT_THROW(op(), platform::ArgumentNullException);
    }
    // The empty text is an ordinary key.
    d.Add("", 2);
    EXPECT_EQ(d.Get(""), 2);
    // The one report comes from adding the empty key. None of the failed calls above has reported.
    EXPECT_EQ(reports, 1);
}

TEST(SelectableDictionary, EnumerationFollowsPositionsReusingLastFreedFirst) {
    Dict d;
    d.Add("a", 1), d.Add("b", 2), d.Add("c", 3);
    // Removing b frees the middle position and the next added key takes it, so d appears between a
    // and c and not at the end.
    d.Remove(String("b"));
    d.Add("d", 4);
    EXPECT_EQ(Order(d), "adc");

    std::string keys;
    for (const auto& k : d.Keys()) keys += k.str();
    EXPECT_EQ(keys, "adc");
    EXPECT_EQ(d.Values().ToList(), (std::vector<int>{1, 4, 3}));
    // Four slots with start index 1 leave slot 0 alone and are filled exactly to the end.
    auto out = MakeArray<Pair>(std::vector<Pair>(4));
    d.CopyTo(out, 1);
    EXPECT_EQ((*out)[1], (Pair{"a", 1}));
    EXPECT_EQ((*out)[2], (Pair{"d", 4}));
    EXPECT_EQ((*out)[3], (Pair{"c", 3}));

    // Two freed positions: the later one is reused first.
    d.Add("e", 5);                                 // a d c e
    d.Remove(String("d")), d.Remove(String("e"));  // a _ c _
    // Position 1 was freed first and position 3 last, so f goes to 3 and g to 1, giving a g c f.
    d.Add("f", 6), d.Add("g", 7);
    EXPECT_EQ(Order(d), "agcf");

    d.Clear();
    // After Clear, positions are handed out from the start again and the order is that of
    // insertion.
    d.Add("z", 1), d.Add("y", 2);
    EXPECT_EQ(Order(d), "zy");

    // Clear also resets positions freed by removals when nothing is left.
    d.Remove(String("z")), d.Remove(String("y"));
    d.Clear();
    d.Add("p", 1), d.Add("q", 2);
    EXPECT_EQ(Order(d), "pq");
}

TEST(SelectableDictionary, MatchesAModelOfPositionsUnderRandomChanges) {
    // Many int64 keys with removals: checks the hash index across growth and the
    // position order against a direct model of the slot table.
    std::mt19937 rng(7);
    SelectableDictionary<std::int64_t, int> d;
    // The model: the index is the position and an empty optional is a freed one. freed works as a
    // stack, so the last freed position is reused first, and where maps each live key to its
    // position.
    std::vector<std::optional<std::pair<std::int64_t, int>>> slots;
    std::vector<std::size_t> freed;
    std::map<std::int64_t, std::size_t> where;
    for (int step = 0; step < 20000; ++step) {
        // With just 600 different keys in 20000 steps, keys are added, overwritten and removed
        // many times over.
        const std::int64_t key = static_cast<std::int64_t>(rng() % 600) * 1000003;
        // Two of three operations write and one removes, so the dictionary grows while freed
        // positions keep appearing.
        const int op = static_cast<int>(rng() % 3);
        const auto it = where.find(key);
        if (op < 2 && it == where.end()) {
            d.Add(key, step);
            std::size_t pos;
            if (!freed.empty()) {
                pos = freed.back();
                freed.pop_back();
            } else {
                pos = slots.size();
                slots.emplace_back();
            }
            slots[pos] = {key, step};
            where[key] = pos;
        } else if (op < 2) {
            d.Set(key, step);
            slots[it->second]->second = step;
        } else {
            // The result of Remove is compared with the model on every removal, including those of
            // absent keys.
            ASSERT_EQ(d.Remove(key), it != where.end());
            if (it != where.end()) {
                slots[it->second].reset();
                freed.push_back(it->second);
                where.erase(it);
            }
        }
    }
    std::vector<std::pair<std::int64_t, int>> expected, actual;
    // Walking the positions and passing over the freed ones gives the order the dictionary must
    // enumerate in.
    for (const auto& s : slots)
        if (s) expected.push_back(*s);
    for (const auto& p : d) actual.emplace_back(p.Key, p.Value);
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(d.Count(), static_cast<std::int32_t>(expected.size()));
    // The lookup by key is checked apart from the order, since enumeration alone would not show a
    // wrong hash index.
    for (const auto& [k, pos] : where) EXPECT_EQ(d.Get(k), slots[pos]->second);
}

TEST(SelectableDictionary, EnumerationFailsAtItsNextStepAfterAChange) {
    Dict d;
    d.Add("a", 1), d.Add("b", 2);
    // The change itself succeeds and the exception comes when the loop moves on. The blocks build
    // on each other: this one adds c, the next sets b to 7 and the third removes c.
    EXPECT_THROW(
        {
            for (const auto& p : d)
                if (p.Key == "a") d.Add("c", 3);
        },
        platform::InvalidOperationException);
    EXPECT_THROW(
        {
            for (const auto& k : d.Keys())
                if (k == "a") d.Set("b", 7);
        },
        platform::InvalidOperationException);
    EXPECT_THROW(
        {
            for (int v : d.Values())
                if (v == 1) d.Remove(String("c"));
        },
        platform::InvalidOperationException);
    // An equal write is no change.
    int sum = 0;
    for (const auto& p : d) {
        // Writing back the same value does not invalidate the loop, so it reaches both entries.
        d.Set(p.Key, p.Value);
        sum += p.Value;
    }
    // The 8 is 1 for a plus the 7 that b received in the second block, although that loop ended in
    // an exception.
    EXPECT_EQ(sum, 8);
}

TEST(SelectableDictionary, AdoptedDictionaryIsSharedAndItsDirectChangesAreNotReported) {
    auto plain = std::make_shared<Dictionary<String, int>>();
    plain->Add("a", 1);
    // Wraps the given dictionary instead of copying it, so writes through either one are seen by
    // both. Only those made through the wrapper are reported.
    Dict d(plain);
    int reports = 0;
    d.Changed = [&] { ++reports; };

    const auto keys = d.Keys();  // live view
    plain->Set("b", 2);          // the plain dictionary's write adds
    EXPECT_EQ(d.Count(), 2);
    EXPECT_EQ(Order(d), "ab");
    EXPECT_EQ(keys.Count(), 2);
    EXPECT_TRUE(keys.Contains("b"));
    EXPECT_EQ(reports, 0);

    d.Add("c", 3);
    EXPECT_TRUE(plain->ContainsKey("c"));
    EXPECT_EQ(reports, 1);

    // A direct change also invalidates an enumeration of the observable view.
    EXPECT_THROW(
        {
            for (const auto& p : d)
                if (p.Key == "a") plain->Remove(String("c"));
        },
        platform::InvalidOperationException);

    EXPECT_THROW(Dict(std::shared_ptr<Dictionary<String, int>>()), platform::ArgumentNullException);
}

TEST(SelectableDictionary, CopyingConstructorTakesPairsInEnumerationOrder) {
    Dictionary<String, int> plain{{"x", 1}, {"y", 2}, {"z", 3}};
    plain.Remove(String("x"));
    plain.Add("w", 4);  // takes x's position
    // The cast selects the constructor that copies from the interface. The copy is independent, so
    // v, added to the source afterwards, does not appear in it.
    Dict copy(static_cast<const IDictionary<String, int>&>(plain));
    plain.Add("v", 5);
    EXPECT_EQ(Order(copy), "wyz");
    EXPECT_FALSE(copy.Changed);

    copy.Changed = [] {};
    Dict again(copy);
    // Copying takes the entries but not the action, so changes to a copy do not call the observer
    // of its source.
    EXPECT_FALSE(again.Changed);
    EXPECT_EQ(Order(again), "wyz");
    EXPECT_THROW(Dict(-1), platform::ArgumentOutOfRangeException);
}

TEST(SelectableDictionary, CopyToChecksItsArgumentsBeforeWriting) {
    Dict d;
    d.Add("a", 1), d.Add("b", 2);
    const std::vector<Pair> untouched(3);
    EXPECT_THROW(d.CopyTo(Array<Pair>(), 0), platform::ArgumentNullException);
    auto out = MakeArray(untouched);
    EXPECT_THROW(d.CopyTo(out, -1), platform::ArgumentOutOfRangeException);
    EXPECT_THROW(d.CopyTo(out, 4), platform::ArgumentException);
    // Index 2 is valid in an array of three but leaves one slot for two pairs. The space is
    // checked before the first write, so not even one pair is copied.
    EXPECT_THROW(d.CopyTo(out, 2), platform::ArgumentException);
    EXPECT_EQ(*out, untouched);
}

TEST(ReadOnlyDictionary, ReadsPassThroughAndEveryMutatorIsNotSupported) {
    EXPECT_THROW((ReadOnlyDictionary<String, int>(nullptr)), platform::ArgumentNullException);
    // Running with an empty dictionary too shows that mutators throw even where they would have
    // had nothing to do, such as Clear or removing an absent key.
    for (bool filled : {false, true}) {
        SCOPED_TRACE(filled ? "filled" : "empty");
        auto inner = std::make_shared<Dict>();
        if (filled) inner->Add("a", 1);
        int reports = 0;
        inner->Changed = [&] { ++reports; };
        ReadOnlyDictionary<String, int> view(inner);
        EXPECT_TRUE(view.IsReadOnly());

        const std::vector<std::pair<const char*, std::function<void()>>> mutators = {
            {"Add", [&] { view.Add("b", 2); }},
            {"Add pair",
             [&] {
                 view.Add(Pair{"b", 2});
             }},
            {"Set", [&] { view.Set("a", 5); }},
            {"Remove", [&] { view.Remove(String("a")); }},
            {"Remove pair",
             [&] {
                 view.Remove(Pair{"a", 1});
             }},
            {"Clear", [&] { view.Clear(); }},
        };
        for (const auto& [name, op] : mutators) {
            SCOPED_TRACE(name);
            EXPECT_THROW(op(), platform::NotSupportedException);
        }
        // The count and the reports are read from the inner dictionary, to show that no refused
        // call got through to it.
        EXPECT_EQ(inner->Count(), filled ? 1 : 0);
        EXPECT_EQ(reports, 0);

        // Changes still go in through the inner dictionary, and the view must show them at once.
        inner->Add("c", 3);  // the view is live
        EXPECT_EQ(Order(view), filled ? "ac" : "c");
        EXPECT_EQ(view.Get("c"), 3);
        EXPECT_TRUE(view.ContainsKey("c"));
        EXPECT_TRUE(view.Contains(Pair{"c", 3}));
        EXPECT_EQ(view.Keys().Count(), view.Count());
    }
}
