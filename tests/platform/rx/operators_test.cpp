// Marble tables of the ending, filtering and recovering operators. Each row
// drives two subjects by a script and reads what the subscriber saw:
//   "a1" publishes 1 on subject a, "b1" on b; "a|" / "b|" complete; "a!" / "b!"
//   fail with "boom"; "x" disposes the subscription.
#include <functional>

#include "RxFixture.h"

namespace platform::rx::testing {
namespace {

// Empty fixture: what the tests use beyond gtest, such as Log(), comes from RxTest.
class OperatorsTest : public RxTest {};

// One table row. make builds the operator chain from the sources a and b; a row that needs only
// one source leaves the second parameter unnamed. seen is the expected text: values separated by
// spaces, then "|" for completion or "E:" with the message for an error, or no ending at all when
// the subscription was disposed first.
struct Marble {
    const char* name;
    std::function<Observable<int>(Observable<int>, Observable<int>)> make;
    std::vector<std::string> script;
    std::string seen;
};

// Plays one row from start to end and returns what the recorder saw. Subscribing has to come
// before the script starts, because a subject drops values published while nobody listens. Both
// subjects and the recorder are local, so no state passes from one row to the next.
std::string RunMarble(const Marble& m) {
    Subject<int> a, b;
    Recorder<int> r;
    auto sub = r.SubscribeTo(m.make(a.AsObservable(), b.AsObservable()));
    for (const auto& step : m.script) {
        // "x" has to be handled before the step is taken apart: it has no second character, so it
        // would fall through to std::stoi with an empty string, which throws.
        if (step == "x") {
            sub->Dispose();
            continue;
        }
        // Whatever does not start with 'a' goes to b. The rest of the step is the action, so "b9"
        // calls b.OnNext(9).
        const Subject<int>& s = step[0] == 'a' ? a : b;
        const char c = step[1];
        if (c == '|')
            s.OnCompleted();
        else if (c == '!')
            s.OnError(std::runtime_error("boom"));
        else
            s.OnNext(std::stoi(step.substr(1)));
    }
    return r.Text();
}

TEST_F(OperatorsTest, MarbleTable) {
    using O = Observable<int>;
    // Shared by the three Finally rows, whose lambdas capture it by reference. It is not reset
    // between rows, so the check after the loop sees their sum.
    int finallyRuns = 0;
    // Most scripts go on after the point where the output should end or switch. In the first row
    // "b9" ends the sequence, so "a3" must leave no trace in "1 2 |". In the first Catch row "a2"
    // comes after a has failed and is lost, while 7 arrives from the fallback b.
    const std::vector<Marble> table = {
        {"TakeUntil stops at the first signal",
         [](O a, O b) { return a.TakeUntil(b); },
         {"a1", "a2", "b9", "a3"},
         "1 2 |"},
        {"TakeUntil ignores a signal that completes empty",
         [](O a, O b) { return a.TakeUntil(b); },
         {"a1", "b|", "a2", "a|"},
         "1 2 |"},
        {"TakeUntil passes the signal's error",
         [](O a, O b) { return a.TakeUntil(b); },
         {"a1", "b!", "a2"},
         "1 E:boom"},
        {"DistinctUntilChanged drops repeats",
         [](O a, O) { return a.DistinctUntilChanged(); },
         {"a1", "a1", "a2", "a1", "a1", "a|"},
         "1 2 1 |"},
        {"Catch continues with the fallback",
         [](O a, O b) { return a.Catch([b](std::exception_ptr) { return b; }); },
         {"a1", "a!", "a2", "b7", "b|"},
         "1 7 |"},
        {"Catch passes a failing handler's error",
         [](O a, O) {
             // The explicit return type is needed: the body only throws, so the lambda would
             // otherwise be deduced to return void instead of an observable.
             return a.Catch([](std::exception_ptr) -> O { throw std::runtime_error("handler"); });
         },
         {"a1", "a!"},
         "1 E:handler"},
        {"StartWith comes first", [](O a, O) { return a.StartWith(0); }, {"a1", "a|"}, "0 1 |"},
        {"Finally after completion",
         [&](O a, O) { return a.Finally([&] { ++finallyRuns; }); },
         {"a1", "a|"},
         "1 |"},
        {"Finally after an error",
         [&](O a, O) { return a.Finally([&] { ++finallyRuns; }); },
         {"a!"},
         "E:boom"},
        {"Finally after disposal",
         [&](O a, O) { return a.Finally([&] { ++finallyRuns; }); },
         {"a1", "x", "a2", "a|"},
         "1"},
    };
    for (const auto& m : table) {
        // The rows share one EXPECT_EQ, so the trace is what names the failing row.
        SCOPED_TRACE(m.name);
        EXPECT_EQ(RunMarble(m), m.seen);
    }
    // Completion, error and disposal each add one run. In the disposal row "a|" still follows "x"
    // and must not run the action again.
    EXPECT_EQ(finallyRuns, 3);
}

// Here the source fails while it is being subscribed, so the handler runs before SubscribeTo
// returns. It answers 1 only if it was given the original exception; another message would show up
// as "0 |".
TEST_F(OperatorsTest, CatchOfASourceFailingAtSubscription) {
    Recorder<int> r;
    r.SubscribeTo(Throw<int>(std::runtime_error("early")).Catch([](std::exception_ptr e) {
        return Return(DescribeException(e) == "early" ? 1 : 0);
    }));
    EXPECT_EQ(r.Text(), "1 |");
}

// WhenAll gives the last value of each source in argument order, not in order of arrival. In the
// first row b publishes 2 first and a replaces 1 with 3, yet the result is "3,2", and it comes
// only once both have completed.
TEST_F(OperatorsTest, WhenAllWaitsForEverySourceAndKeepsTheirOrder) {
    struct Row {
        const char* name;
        std::vector<std::string> script;
        std::string seen;
    };
    const std::vector<Row> rows = {
        {"both complete", {"b2", "a1", "a3", "b|", "a|"}, "3,2 |"},
        {"first error wins", {"a1", "b!", "a|"}, "E:boom"},
        {"a source without value", {"a1", "a|", "b|"}, "E:WhenAll: a source had no value"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Subject<int> a, b;
        std::vector<std::string> seen;
        // The returned subscription is not kept, and the notifications are still expected, so
        // dropping the handle does not unsubscribe.
        WhenAll(a.AsObservable(), b.AsObservable())
            .Subscribe(
                [&](const std::vector<int>& v) {
                    std::string s;
                    // The comma is added only when text is already there: 3 and 2 give "3", then
                    // "3,2".
                    for (int x : v) s += (s.empty() ? "" : ",") + std::to_string(x);
                    seen.push_back(s);
                },
                [&](std::exception_ptr e) { seen.push_back("E:" + DescribeException(e)); },
                [&] { seen.push_back("|"); });
        // Unlike RunMarble, this loop reads a single digit as the value and knows no "x" step.
        for (const auto& step : row.script) {
            const Subject<int>& s = step[0] == 'a' ? a : b;
            if (step[1] == '|')
                s.OnCompleted();
            else if (step[1] == '!')
                s.OnError(std::runtime_error("boom"));
            else
                s.OnNext(step[1] - '0');
        }
        std::string text;
        for (const auto& e : seen) text += (text.empty() ? "" : " ") + e;
        EXPECT_EQ(text, row.seen);
    }
    // Starts at -1 so that a missing notification can be told from the expected empty vector,
    // which sets it to 0. No sources means an immediate result, without any publishing.
    int empty = -1;
    WhenAll(std::vector<Observable<int>>{}).Subscribe([&](const std::vector<int>& v) {
        empty = static_cast<int>(v.size());
    });
    EXPECT_EQ(empty, 0);
}

// The handler records the value before it may throw, so seen proves that both reports reached it.
// 0.5 stays under the limit of 0.9, 1.0 exceeds it and throws; the exception must end up in the
// log and not leave Report.
TEST_F(OperatorsTest, ProgressReportsAreGuarded) {
    std::vector<float> seen;
    Progress<float> p([&](const float& v) {
        seen.push_back(v);
        if (v > 0.9f) throw std::runtime_error("bar gone");
    });
    IProgress<float>& receiver = p;
    receiver.Report(0.5f);
    receiver.Report(1.0f);
    EXPECT_EQ(seen, (std::vector<float>{0.5f, 1.0f}));
    EXPECT_EQ(Log(), std::vector<std::string>{"progress handler: bar gone"});
}

}  // namespace
}  // namespace platform::rx::testing
