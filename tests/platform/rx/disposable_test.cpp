/*
 * Checks the handles that end subscriptions: single actions, a group of them and a slot that holds
 * one at a time. Each test passes lambdas that raise local counters, then reads the counters to
 * see when an action ran and that it ran only once. Actions may call back into the handle or group
 * that is disposing them, and what they throw ends up in the log that the fixture captures.
 */
#include <gtest/gtest.h>

#include "platform/rx/Disposable.h"
#include "tests/platform/rx/RxFixture.h"

namespace platform::rx {
namespace {

class RxDisposable : public testing::RxTest {};

TEST_F(RxDisposable, ActionRunsOnceAndMayDisposeItselfInside) {
    int runs = 0;
    // Declared before it is assigned, because the action captures it by reference to reach its own
    // handle.
    Disposable d;
    d = MakeDisposable([&] {
        ++runs;
        d->Dispose();  // re-entrant: no second run
    });
    EXPECT_FALSE(d->IsDisposed());
    d->Dispose();
    d->Dispose();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(d->IsDisposed());

    auto empty = EmptyDisposable();
    empty->Dispose();
    EXPECT_TRUE(empty->IsDisposed());
}

TEST_F(RxDisposable, CompositeAddRemoveClearDispose) {
    CompositeDisposable group;
    int a = 0, b = 0, c = 0;
    auto da = MakeDisposable([&] { ++a; });
    auto db = MakeDisposable([&] { ++b; });
    group.Add(da);
    AddTo(db, group);
    EXPECT_EQ(group.Count(), 2u);

    EXPECT_TRUE(group.Remove(da));  // removing disposes the item
    EXPECT_FALSE(group.Remove(da));
    EXPECT_EQ(a, 1);

    group.Clear();  // disposes, but the group stays usable
    EXPECT_EQ(b, 1);
    EXPECT_FALSE(group.IsDisposed());
    group.Add(MakeDisposable([&] { ++c; }));
    EXPECT_EQ(c, 0);

    group.Dispose();
    EXPECT_EQ(c, 1);
    EXPECT_TRUE(group.IsDisposed());
    group.Add(MakeDisposable([&] { ++c; }));  // added after disposal: disposed at once
    EXPECT_EQ(c, 2);
    EXPECT_EQ(group.Count(), 0u);
}

TEST_F(RxDisposable, CompositeItemMayTouchTheGroupWhileItIsDisposed) {
    CompositeDisposable group;
    int later = 0;
    // The action both adds an item to the group and clears the group, yet the added item must be
    // disposed exactly once.
    group.Add(MakeDisposable([&] {
        group.Add(MakeDisposable([&] { ++later; }));  // no deadlock, disposed at once
        group.Clear();
    }));
    group.Dispose();
    EXPECT_EQ(later, 1);
}

TEST_F(RxDisposable, SerialDisposesThePreviousAndLaterOnes) {
    SerialDisposable serial;
    int first = 0, second = 0, third = 0;
    serial.Set(MakeDisposable([&] { ++first; }));
    serial.Set(MakeDisposable([&] { ++second; }));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    serial.Dispose();
    EXPECT_EQ(second, 1);
    // A disposed slot keeps nothing: the new item is disposed at once and Get returns null.
    serial.Set(MakeDisposable([&] { ++third; }));
    EXPECT_EQ(third, 1);
    EXPECT_EQ(serial.Get(), nullptr);
}

TEST_F(RxDisposable, ThrowingDisposeActionIsLogged) {
    auto d = MakeDisposable([] { throw std::runtime_error("boom"); });
    EXPECT_NO_THROW(d->Dispose());
    ASSERT_EQ(Log().size(), 1u);
    EXPECT_EQ(Log()[0], "dispose action: boom");
}

}  // namespace
}  // namespace platform::rx
