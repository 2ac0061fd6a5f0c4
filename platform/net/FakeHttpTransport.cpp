/*
 * Answers HTTP requests from a script instead of a socket. Send records the request, then asks the
 * rules and after them the responder. An answer is posted at once through Deliver, while an
 * unanswered call waits in pending_ until Complete, Abort or Clear takes it out. The mutex guards
 * the rules, the responder and both lists, but responders run and completions are posted after it
 * is released.
 */
#include "platform/net/FakeHttpTransport.h"

#include <atomic>

#include "platform/base/Errors.h"
#include "platform/rx/Dispatcher.h"
#include "platform/rx/ErrorSink.h"

namespace platform::net {

// Holds its transport weakly because pending_ holds the call strongly, so neither keeps the other
// alive, and Abort still posts its completion when the transport is gone.
class FakeHttpTransport::Call final : public HttpCall, public std::enable_shared_from_this<Call> {
  public:
    Call(std::weak_ptr<FakeHttpTransport> owner, HttpRequest request, HttpCompletion onComplete,
         HttpProgress onProgress)
        : owner_(std::move(owner)),
          request_(std::move(request)),
          onComplete_(std::move(onComplete)),
          onProgress_(std::move(onProgress)) {}

    void Abort() override {
        if (auto owner = owner_.lock()) {
            owner->DropPending(this);
        }
        // Deliver checks the completed flag, so an answered call stays answered.
        Finish(HttpResponse::Failed(HttpState::Aborted, "aborted"));
    }
    bool IsDone() const override { return done_.load(); }

    // Posts the completion once; later calls are ignored.
    void Finish(HttpResponse response) {
        // The exchange lets exactly one of several racing callers through, such as Complete
        // against Abort; the first response wins.
        if (completed_.exchange(true)) return;
        auto self = shared_from_this();
        rx::MainThreadDispatcher::Instance().Post([self, response = std::move(response)]() mutable {
            // Moved out so that whatever the callback captured is released after it runs, even if
            // the caller keeps the handle. done_ is set first, so IsDone is already true inside
            // the callback.
            auto done = std::move(self->onComplete_);
            self->done_.store(true);
            if (done) rx::RunGuarded("http completion", [&] { done(std::move(response)); });
        });
    }
    void PostProgress(std::uint64_t received, std::uint64_t total) {
        if (!onProgress_ || completed_.load()) return;
        auto self = shared_from_this();
        rx::MainThreadDispatcher::Instance().Post([self, received, total] {
            // Checked again on delivery, since the call may have completed after this was queued.
            if (self->onProgress_ && !self->done_.load()) {
                rx::RunGuarded("http progress", [&] { self->onProgress_(received, total); });
            }
        });
    }

    const HttpRequest& Request() const { return request_; }
    bool WantsProgress() const { return static_cast<bool>(onProgress_); }

  private:
    std::weak_ptr<FakeHttpTransport> owner_;
    HttpRequest request_;
    HttpCompletion onComplete_;
    HttpProgress onProgress_;
    // completed_ is set when a response is chosen, done_ only when the main thread delivers it;
    // between the two, IsDone is still false.
    std::atomic<bool> completed_{false};
    std::atomic<bool> done_{false};
};

void FakeHttpTransport::Reply(HttpMethod method, std::string url, HttpResponse response,
                              int times) {
    std::lock_guard lock(mu_);
    rules_.push_back(Rule{method, std::move(url), std::move(response), times});
}

void FakeHttpTransport::SetResponder(Responder responder) {
    std::lock_guard lock(mu_);
    responder_ = std::move(responder);
}

std::shared_ptr<HttpCall> FakeHttpTransport::Send(HttpRequest request, HttpCompletion onComplete,
                                                  HttpProgress onProgress) {
    // The weak pointer is empty unless a shared_ptr owns the transport, and Abort could then not
    // take the call out of pending_.
    auto call = std::make_shared<Call>(weak_from_this(), request, std::move(onComplete),
                                       std::move(onProgress));
    std::optional<HttpResponse> answer;
    Responder responder;
    {
        std::lock_guard lock(mu_);
        sent_.push_back(request);
        for (auto it = rules_.begin(); it != rules_.end(); ++it) {
            if (it->method != request.method || it->url != request.url) continue;
            answer = it->response;
            // With times = 2 the first match leaves 1 and the second reaches 0 and erases the
            // rule; a negative count never enters this branch. Erasing invalidates the iterator,
            // so the loop must end here.
            if (it->remaining > 0 && --it->remaining == 0) rules_.erase(it);
            break;
        }
        // Copied so that it can run without the lock; a responder may then call Reply or SentCount
        // on this transport without deadlocking.
        if (!answer) responder = responder_;
    }
    if (!answer && responder) answer = responder(request);
    if (answer) {
        Deliver(call, std::move(*answer));
    } else {
        std::lock_guard lock(mu_);
        pending_.push_back(call);
    }
    return call;
}

// Progress must go first, because PostProgress ignores a call that Finish has completed. A 5-byte
// body reports 5 of 5 once.
void FakeHttpTransport::Deliver(const std::shared_ptr<Call>& call, HttpResponse response) {
    if (response.state == HttpState::Finished && call->WantsProgress()) {
        call->PostProgress(response.body.size(), response.body.size());
    }
    call->Finish(std::move(response));
}

void FakeHttpTransport::DropPending(const Call* call) {
    // Declared before the lock, so it is destroyed after the unlock: freeing a call can run
    // destructors of captured objects that use this transport. Finding no match is normal for a
    // call already answered.
    std::shared_ptr<Call> dropped;
    std::lock_guard lock(mu_);
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        if (it->get() == call) {
            dropped = std::move(*it);
            pending_.erase(it);
            return;
        }
    }
}

std::vector<HttpRequest> FakeHttpTransport::Sent() const {
    std::lock_guard lock(mu_);
    return sent_;
}

std::size_t FakeHttpTransport::SentCount() const {
    std::lock_guard lock(mu_);
    return sent_.size();
}

std::size_t FakeHttpTransport::PendingCount() const {
    std::lock_guard lock(mu_);
    return pending_.size();
}

HttpRequest FakeHttpTransport::Pending(std::size_t index) const {
    std::lock_guard lock(mu_);
    if (index >= pending_.size()) throw ArgumentOutOfRangeException("index");
    return pending_[index]->Request();
}

void FakeHttpTransport::Progress(std::size_t index, std::uint64_t received, std::uint64_t total) {
    std::shared_ptr<Call> call;
    {
        std::lock_guard lock(mu_);
        if (index >= pending_.size()) throw ArgumentOutOfRangeException("index");
        call = pending_[index];
    }
    call->PostProgress(received, total);
}

// Later calls move down one place: after completing index 0, the former index 1 is index 0. This
// bypasses Deliver, so no progress is posted on its own.
void FakeHttpTransport::Complete(std::size_t index, HttpResponse response) {
    std::shared_ptr<Call> call;
    {
        std::lock_guard lock(mu_);
        if (index >= pending_.size()) throw ArgumentOutOfRangeException("index");
        call = std::move(pending_[index]);
        pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(index));
    }
    call->Finish(std::move(response));
}

void FakeHttpTransport::Clear() {
    // These locals take the old contents and outlive the lock, so captured objects are destroyed
    // with the mutex free.
    std::deque<Rule> rules;
    std::vector<std::shared_ptr<Call>> pending;
    Responder responder;
    std::lock_guard lock(mu_);
    rules.swap(rules_);
    pending.swap(pending_);
    responder.swap(responder_);
    sent_.clear();
}

}  // namespace platform::net
