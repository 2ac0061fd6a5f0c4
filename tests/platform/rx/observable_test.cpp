/*
 * Checks how sequences are built, combined, ended and retried, by comparing what a subscriber
 * receives with an expected text such as "1 2 |". Synchronous sources are checked mostly through
 * one table, since they have run to their end when the subscription call returns. Where timing or
 * release matters, a Subject is driven by hand and HasObservers shows whether the operators let go
 * of it. Exceptions thrown inside operators arrive as error events, while those thrown by final
 * handlers go to the fixture's log.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/base/Errors.h"
#include "platform/rx/Observable.h"
#include "platform/rx/Subject.h"
#include "tests/platform/rx/RxFixture.h"

namespace platform::rx {
namespace {

class RxObservable : public testing::RxTest {};
using testing::Recorder;

// Emits count consecutive integers and completes, so Range(4, 3) gives 4 5 6. The IsStopped check
// ends the loop early once an operator downstream has had enough, as Take(2) has after two values;
// the OnCompleted that follows then has no effect.
Observable<int> Range(int from, int count) {
    return Create<int>([from, count](const Observer<int>& o) {
        for (int i = 0; i < count && !o.IsStopped(); ++i) o.OnNext(from + i);
        o.OnCompleted();
    });
}

// Wraps the text in a runtime_error, so that a recorder shows it as "E:" followed by that text.
std::exception_ptr Error(const char* what) {
    return std::make_exception_ptr(std::runtime_error(what));
}

struct OperatorCase {
    const char* name;
    // A factory rather than a ready sequence, so each pipeline is built only when the loop reaches
    // its case.
    std::function<Observable<int>()> build;
    const char* expected;
};

TEST_F(RxObservable, OperatorTable) {
    const std::vector<OperatorCase> cases = {
        {"return", [] { return Return(7); }, "7 |"},
        {"empty", [] { return Empty<int>(); }, "|"},
        {"never", [] { return Never<int>(); }, ""},
        {"throw", [] { return Throw<int>(std::runtime_error("x")); }, "E:x"},
        {"where", [] { return Range(1, 6).Where([](int v) { return v % 2 == 0; }); }, "2 4 6 |"},
        {"select", [] { return Range(1, 3).Select([](int v) { return v * 10; }); }, "10 20 30 |"},
        {"select to text and back",
         [] {
             // The value type changes midway: 1 becomes the text "10" and then the number 10.
             return Range(1, 2)
                 .Select([](int v) { return std::to_string(v) + "0"; })
                 .Select([](const std::string& s) { return std::stoi(s); });
         },
         "10 20 |"},
        {"take", [] { return Range(1, 5).Take(2); }, "1 2 |"},
        {"take zero", [] { return Never<int>().Take(0); }, "|"},
        {"skip", [] { return Range(1, 4).Skip(2); }, "3 4 |"},
        {"first", [] { return Range(4, 3).First(); }, "4 |"},
        {"first matching", [] { return Range(1, 9).First([](int v) { return v > 5; }); }, "6 |"},
        {"first of empty", [] { return Empty<int>().First(); }, "E:Sequence contains no elements"},
        {"first of never stays silent", [] { return Never<int>().First(); }, ""},
        {"concat", [] { return Range(1, 2).Concat(Range(5, 2)); }, "1 2 5 6 |"},
        {"concat stops at error",
         [] { return Concat(Range(1, 1), Throw<int>(Error("c")), Range(9, 1)); }, "1 E:c"},
        {"concat of none", [] { return Concat(std::vector<Observable<int>>{}); }, "|"},
        {"merge", [] { return Merge(Range(1, 2), Range(7, 1)); }, "1 2 7 |"},
        {"merge of none", [] { return Merge(std::vector<Observable<int>>{}); }, "|"},
        {"merge error", [] { return Range(1, 1).Merge(Throw<int>(Error("m"))); }, "1 E:m"},
        {"select many",
         [] { return Range(1, 3).SelectMany([](int v) { return Range(v * 10, v); }); },
         "10 20 21 30 31 32 |"},
        {"defer", [] { return Defer([] { return Return(3); }); }, "3 |"},
        {"defer factory throws",
         [] { return Defer([]() -> Observable<int> { throw std::runtime_error("factory"); }); },
         "E:factory"},
        {"create throws",
         [] {
             // An exception that leaves the subscribe function becomes an error event. The value
             // sent before it has already been delivered and stays in the record.
             return Create<int>([](const Observer<int>& o) {
                 o.OnNext(1);
                 throw std::runtime_error("subscribe");
             });
         },
         "1 E:subscribe"},
        {"where predicate throws",
         [] {
             // The 1 passes, the 2 throws and ends the sequence with an error, so the 3 has no
             // effect.
             return Range(1, 3).Where([](int v) {
                 if (v == 2) throw std::runtime_error("pred");
                 return true;
             });
         },
         "1 E:pred"},
        {"select throws",
         [] {
             return Range(1, 3).Select([](int v) {
                 if (v == 3) throw std::runtime_error("sel");
                 return v;
             });
         },
         "1 2 E:sel"},
        {"do sees everything",
         [] {
             // Shared ownership is needed because the lambdas run after this builder has returned.
             // The sum is 1 + 2 + 3 = 6 by the time the completion handler checks it.
             auto seen = std::make_shared<int>(0);
             return Range(1, 3).Do([seen](const int& v) { *seen += v; }, nullptr,
                                   [seen] { EXPECT_EQ(*seen, 6); });
         },
         "1 2 3 |"},
        {"nothing after completion",
         [] {
             // Completion is final: the later value and the later error are both dropped, and the
             // error is not logged either.
             return Create<int>([](const Observer<int>& o) {
                 o.OnNext(1);
                 o.OnCompleted();
                 o.OnNext(2);
                 o.OnError(Error("late"));
             });
         },
         "1 |"},
    };
    for (const auto& c : cases) {
        Recorder<int> r;
        r.SubscribeTo(c.build());
        EXPECT_EQ(r.Text(), c.expected) << c.name;
    }
    // The exceptions thrown in the cases above travelled as error events to a recorder that
    // handles them, so none may reach the error sink.
    EXPECT_TRUE(Log().empty());
}

TEST_F(RxObservable, ColdSequenceRunsAgainForEverySubscription) {
    int subscriptions = 0;
    auto o = Create<int>([&](const Observer<int>& obs) {
        // The counter is raised inside the subscribe function, so the value tells which run
        // produced it: 1 for the first subscriber, 2 for the second.
        obs.OnNext(++subscriptions);
        obs.OnCompleted();
    });
    Recorder<int> a, b;
    a.SubscribeTo(o);
    b.SubscribeTo(o);
    EXPECT_EQ(a.Text(), "1 |");
    EXPECT_EQ(b.Text(), "2 |");
}

TEST_F(RxObservable, DisposingEndsDeliveryAndReleasesTheSource) {
    Subject<int> s;
    Recorder<int> r;
    // Disposal has to travel back through both operators to the subject. The first value arrives
    // as 1 + 1 = 2; the one sent after disposal is lost.
    auto d = r.SubscribeTo(
        s.AsObservable().Where([](int) { return true; }).Select([](int v) { return v + 1; }));
    s.OnNext(1);
    EXPECT_TRUE(s.HasObservers());
    d->Dispose();
    s.OnNext(2);
    EXPECT_EQ(r.Text(), "2");
    EXPECT_FALSE(s.HasObservers());
}

TEST_F(RxObservable, SubscriptionHandleReadsDisposedOnceTheSubscriptionEnded) {
    Subject<int> s;
    // No error handler is given here, so the OnError at the end goes to the log as well as ending
    // the subscription.
    auto active = s.Subscribe([](int) {});
    auto taken = s.AsObservable().Take(1).Subscribe([](int) {});
    auto done = Return(1).Subscribe([](int) {});
    EXPECT_TRUE(done->IsDisposed());  // completed at once
    EXPECT_FALSE(active->IsDisposed());
    EXPECT_FALSE(taken->IsDisposed());
    s.OnNext(1);
    EXPECT_TRUE(taken->IsDisposed());
    EXPECT_FALSE(active->IsDisposed());
    s.OnError(Error("end"));
    EXPECT_TRUE(active->IsDisposed());
    EXPECT_EQ(Log().size(), 1u);  // the unhandled error
}

TEST_F(RxObservable, TakeAndFirstUnsubscribeFromTheSource) {
    Subject<int> s;
    Recorder<int> take, first;
    take.SubscribeTo(s.AsObservable().Take(2));
    first.SubscribeTo(s.AsObservable().First());
    // The 1 completes First, the 2 completes Take(2), and the 3 finds no observer left.
    s.OnNext(1);
    s.OnNext(2);
    s.OnNext(3);
    EXPECT_EQ(take.Text(), "1 2 |");
    EXPECT_EQ(first.Text(), "1 |");
    EXPECT_FALSE(s.HasObservers());
}

TEST_F(RxObservable, RetryResubscribesUntilTheAttemptsAreUsed) {
    int subscriptions = 0;
    // Builds a source whose first subscriptions, as many as failures says, emit 0 and then fail;
    // the next one emits its own number and completes. The counter is shared by reference across
    // attempts, while failures is copied because the parameter is gone once this lambda returns.
    auto flaky = [&](int failures) {
        return Create<int>([&subscriptions, failures](const Observer<int>& o) {
            ++subscriptions;
            if (subscriptions <= failures) {
                o.OnNext(0);
                o.OnError(Error(("fail " + std::to_string(subscriptions)).c_str()));
            } else {
                o.OnNext(subscriptions);
                o.OnCompleted();
            }
        });
    };
    struct Case {
        const char* name;
        int failures;
        int attempts;  // -1: forever
        const char* expected;
        int subscriptions;
    };
    // The attempt count includes the first subscription. With 2 failures and 3 attempts the record
    // is 0, 0, then 3 and completion; with 5 failures the third error is passed on. Zero attempts
    // completes without subscribing at all.
    for (const Case& c : {
             Case{"one attempt is no retry", 1, 1, "0 E:fail 1", 1},
             Case{"succeeds on the third", 2, 3, "0 0 3 |", 3},
             Case{"last error passed on", 5, 3, "0 0 0 E:fail 3", 3},
             Case{"forever until success", 4, -1, "0 0 0 0 5 |", 5},
             Case{"zero attempts", 1, 0, "|", 0},
         }) {
        // The source decides by this counter whether to fail, so each case must start from zero.
        subscriptions = 0;
        Recorder<int> r;
        // The -1 is only this table's mark for the overload without a count; passed as a count it
        // throws, as checked below.
        auto o = c.attempts < 0 ? flaky(c.failures).Retry() : flaky(c.failures).Retry(c.attempts);
        r.SubscribeTo(o);
        EXPECT_EQ(r.Text(), c.expected) << c.name;
        EXPECT_EQ(subscriptions, c.subscriptions) << c.name;
    }
    EXPECT_THROW(Never<int>().Retry(-1), ArgumentOutOfRangeException);
}

TEST_F(RxObservable, RetryOfAnAsynchronousSourceWaitsForEachFailure) {
    // Each subscription is kept for later, like a pending request.
    std::vector<Observer<int>> pending;
    // Storing the observer without calling it leaves the attempt open, so the test can fail it
    // later and see that a new subscription appears only then.
    auto request = Create<int>([&](const Observer<int>& o) { pending.push_back(o); });
    Recorder<int> r;
    r.SubscribeTo(request.Retry(3));
    ASSERT_EQ(pending.size(), 1u);
    pending[0].OnError(Error("first"));
    ASSERT_EQ(pending.size(), 2u);
    pending[1].OnNext(7);
    pending[1].OnError(Error("second"));
    ASSERT_EQ(pending.size(), 3u);
    pending[0].OnNext(99);  // an ended attempt delivers nothing
    // The third failure uses up the attempts: no fourth observer is stored and this error reaches
    // the recorder. The 7 from the second attempt was passed on although that attempt failed
    // later.
    pending[2].OnError(Error("third"));
    EXPECT_EQ(pending.size(), 3u);
    EXPECT_EQ(r.Text(), "7 E:third");
}

TEST_F(RxObservable, LongSynchronousChainsDoNotNest) {
    // A retry or concat that loops through synchronous sources must not grow the
    // stack with each step.
    int subscriptions = 0;
    auto failing = Create<int>([&](const Observer<int>& o) {
        ++subscriptions;
        o.OnError(Error("again"));
    });
    Recorder<int> retry;
    retry.SubscribeTo(failing.Retry(50000));
    EXPECT_EQ(subscriptions, 50000);
    EXPECT_EQ(retry.Text(), "E:again");

    // The vector holds 50000 copies of one single-value sequence, so the sum equals the number of
    // sequences that ran.
    std::vector<Observable<int>> many(50000, Return(1));
    int sum = 0;
    bool completed = false;
    Concat(many).Subscribe([&](int v) { sum += v; }, [&] { completed = true; });
    EXPECT_EQ(sum, 50000);
    EXPECT_TRUE(completed);
}

TEST_F(RxObservable, ConcatSubscribesTheNextOnlyAfterTheFirstCompletes) {
    Subject<int> a, b;
    Recorder<int> r;
    r.SubscribeTo(Concat(a.AsObservable(), b.AsObservable()));
    EXPECT_FALSE(b.HasObservers());
    b.OnNext(99);  // not yet subscribed: lost
    a.OnNext(1);
    a.OnCompleted();
    EXPECT_TRUE(b.HasObservers());
    b.OnNext(2);
    b.OnCompleted();
    EXPECT_EQ(r.Text(), "1 2 |");
}

TEST_F(RxObservable, MergeInterleavesAndTheFirstErrorDropsTheOthers) {
    Subject<int> a, b;
    Recorder<int> r;
    r.SubscribeTo(Merge(a.AsObservable(), b.AsObservable()));
    a.OnNext(1);
    b.OnNext(2);
    a.OnNext(3);
    a.OnCompleted();
    // One source has completed, but the merged sequence goes on until the other completes too.
    b.OnNext(4);
    EXPECT_EQ(r.Text(), "1 2 3 4");
    b.OnCompleted();
    EXPECT_EQ(r.Text(), "1 2 3 4 |");

    Subject<int> c, d;
    Recorder<int> failed;
    failed.SubscribeTo(Merge(c.AsObservable(), d.AsObservable()));
    c.OnNext(1);
    // An error from one source ends the merged sequence at once and unsubscribes from the other,
    // so the 2 sent next is lost.
    d.OnError(Error("d failed"));
    c.OnNext(2);
    EXPECT_EQ(failed.Text(), "1 E:d failed");
    EXPECT_FALSE(c.HasObservers());
}

TEST_F(RxObservable, DisposingAMergeOrSelectManyEndsEveryInnerSubscription) {
    Subject<int> outer, inner;
    Recorder<int> r;
    auto d =
        r.SubscribeTo(outer.AsObservable().SelectMany([&](int) { return inner.AsObservable(); }));
    // This value makes SelectMany subscribe to inner. That subscription outlives the completion of
    // outer, and only disposing the whole releases it.
    outer.OnNext(1);
    inner.OnNext(5);
    outer.OnCompleted();  // the inner one still runs
    inner.OnNext(6);
    d->Dispose();
    inner.OnNext(7);
    EXPECT_EQ(r.Text(), "5 6");
    EXPECT_FALSE(inner.HasObservers());
}

TEST_F(RxObservable, ThrowingHandlersAreLoggedAndNotPropagated) {
    Subject<int> s;
    s.AsObservable().Subscribe([](int) { throw std::runtime_error("on next"); },
                               [](std::exception_ptr) { throw std::runtime_error("on error"); });
    // Return runs at once, so its failure is the first log entry although the subject was
    // subscribed earlier. An int carries no message, hence "unknown error".
    Return(1).Subscribe([](int) {}, [] { throw 42; });
    EXPECT_NO_THROW(s.OnNext(1));
    EXPECT_NO_THROW(s.OnError(Error("x")));
    EXPECT_EQ(Log(),
              (std::vector<std::string>{"OnCompleted handler: unknown error",
                                        "OnNext handler: on next", "OnError handler: on error"}));
}

TEST_F(RxObservable, FireAndForgetSubscriptionsRunToTheirEnd) {
    // The returned Disposable is dropped at once; the subscription still runs,
    // because the subject keeps its observers.
    Subject<int> s;
    std::vector<int> seen;
    // Dropping the handle does not cancel anything, so code that wants to stop a subscription
    // early has to keep it.
    s.AsObservable().Select([](int v) { return v * 2; }).Subscribe([&](int v) {
        seen.push_back(v);
    });
    s.OnNext(1);
    s.OnNext(2);
    EXPECT_EQ(seen, (std::vector<int>{2, 4}));
}

}  // namespace
}  // namespace platform::rx
