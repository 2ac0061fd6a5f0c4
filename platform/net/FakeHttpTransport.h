#pragma once
// A scripted transport for tests of callers: no socket is opened. Every request is
// recorded; a canned reply (a rule or the responder) answers it, or it stays
// pending until the test completes it. Completions and progress are posted to the
// main-thread dispatcher like the real client's, so they arrive at the next frame.
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/Http.h"

namespace platform::net {

class FakeHttpTransport final : public IHttpTransport,
                                public std::enable_shared_from_this<FakeHttpTransport> {
  public:
    // Answers a request, or returns nothing to leave it to the next rule or pending.
    using Responder = std::function<std::optional<HttpResponse>(const HttpRequest&)>;

    // Replies `response` to requests with this method and exactly this URL;
    // `times` < 0 answers every such request, otherwise that many (oldest rule first).
    void Reply(HttpMethod method, std::string url, HttpResponse response, int times = -1);
    // Consulted after the rules.
    void SetResponder(Responder responder);

    std::shared_ptr<HttpCall> Send(HttpRequest request, HttpCompletion onComplete,
                                   HttpProgress onProgress = {}) override;

    // Every request sent so far, in order.
    std::vector<HttpRequest> Sent() const;
    std::size_t SentCount() const;

    // Requests that no rule answered, oldest first, until completed or aborted.
    std::size_t PendingCount() const;
    HttpRequest Pending(std::size_t index) const;
    // Posts progress for a pending request (when it asked for progress).
    void Progress(std::size_t index, std::uint64_t received, std::uint64_t total);
    // Posts the completion of a pending request and drops it from the pending list.
    void Complete(std::size_t index, HttpResponse response);

    // Forgets rules, responder, recorded and pending requests (pending ones are
    // dropped without a completion).
    void Clear();

  private:
    class Call;
    struct Rule {
        HttpMethod method;
        std::string url;
        HttpResponse response;
        int remaining;
    };
    void Deliver(const std::shared_ptr<Call>& call, HttpResponse response);
    void DropPending(const Call* call);

    mutable std::mutex mu_;
    std::deque<Rule> rules_;
    Responder responder_;
    std::vector<HttpRequest> sent_;
    std::vector<std::shared_ptr<Call>> pending_;
};

}  // namespace platform::net
