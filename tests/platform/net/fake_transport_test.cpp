// The scripted transport: rules, pending requests and main-thread delivery.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/net/FakeHttpTransport.h"
#include "platform/rx/Dispatcher.h"

namespace platform::net {
namespace {

// Drives the fake transport by hand. Callbacks go through the main-thread dispatcher, so nothing
// arrives until a test calls Tick(), and each test can look at the state between sending and
// delivery.
class FakeTransportTest : public ::testing::Test {
  protected:
    // The dispatcher is shared by the whole process; resetting it before and after keeps callbacks
    // left waiting by one test from running in another.
    void SetUp() override { rx::MainThreadDispatcher::Instance().Reset(); }
    void TearDown() override { rx::MainThreadDispatcher::Instance().Reset(); }
    // Passes a new, higher frame number on each call, starting with 1.
    void Tick() { rx::MainThreadDispatcher::Instance().Tick(++frame_); }

    HttpRequest Get(std::string url) {
        HttpRequest r;
        r.url = std::move(url);
        return r;
    }

    std::shared_ptr<FakeHttpTransport> fake_ = std::make_shared<FakeHttpTransport>();
    std::int64_t frame_ = 0;
};

TEST_F(FakeTransportTest, RuleAnswersAtTheNextFrameWithProgressFirst) {
    fake_->Reply(HttpMethod::Get, "https://h/a", HttpResponse::Ok(200, "hello"), 1);
    std::vector<std::string> events;
    fake_->Send(
        Get("https://h/a"),
        [&](const HttpResponse& r) { events.push_back("done " + r.BodyText()); },
        [&](std::uint64_t got, std::uint64_t total) {
            events.push_back("progress " + std::to_string(got) + "/" + std::to_string(total));
        });
    EXPECT_TRUE(events.empty());
    Tick();
    EXPECT_EQ(events, (std::vector<std::string>{"progress 5/5", "done hello"}));

    // The rule was for one request only: the next one waits for the test.
    bool done = false;
    auto call = fake_->Send(Get("https://h/a"), [&](const HttpResponse&) { done = true; });
    Tick();
    EXPECT_FALSE(done);
    ASSERT_EQ(fake_->PendingCount(), 1u);
    EXPECT_EQ(fake_->Pending(0).url, "https://h/a");
    fake_->Complete(0, HttpResponse::Failed(HttpState::TimedOut));
    // Complete only supplies the answer. The call is not done until the next tick delivers it.
    EXPECT_FALSE(call->IsDone());
    Tick();
    EXPECT_TRUE(done);
    EXPECT_TRUE(call->IsDone());
    // Counts both requests, whether a rule or the test answered them.
    EXPECT_EQ(fake_->SentCount(), 2u);
}

TEST_F(FakeTransportTest, AbortCompletesOnceAndLeavesAnsweredCallsAlone) {
    std::vector<HttpState> states;
    auto record = [&](const HttpResponse& r) { states.push_back(r.state); };
    auto pending = fake_->Send(Get("https://h/slow"), record);
    pending->Abort();
    // The second abort must have no effect: the list at the end holds a single Aborted entry for
    // this call.
    pending->Abort();
    EXPECT_EQ(fake_->PendingCount(), 0u);

    fake_->SetResponder([](const HttpRequest& r) -> std::optional<HttpResponse> {
        if (r.url == "https://h/fast") return HttpResponse::Ok(204, "");
        return std::nullopt;
    });
    auto answered = fake_->Send(Get("https://h/fast"), record);
    // The answer was already chosen when sending but is not delivered yet. The abort comes too
    // late to replace it, so the call ends as Finished.
    answered->Abort();
    Tick();
    EXPECT_EQ(states, (std::vector<HttpState>{HttpState::Aborted, HttpState::Finished}));
}

TEST_F(FakeTransportTest, ThrowingCompletionIsContained) {
    fake_->Reply(HttpMethod::Post, "https://h/p", HttpResponse::Ok(500, "{}"));
    HttpRequest post = Get("https://h/p");
    post.method = HttpMethod::Post;
    post.headers = {{"B", "2"}, {"A", "1"}};
    int calls = 0;
    fake_->Send(post, [&](const HttpResponse&) {
        ++calls;
        throw std::runtime_error("boom");
    });
    fake_->Send(post, [&](const HttpResponse&) { ++calls; });
    Tick();
    // The exception from the first callback must neither leave Tick() nor keep the second callback
    // from running.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(fake_->Sent()[0].headers, post.headers);
    // Header names are matched without regard to case, so "a" finds "A".
    EXPECT_EQ(FindHeader(post.headers, "a"), "1");
}

}  // namespace
}  // namespace platform::net
