/*
 * Supplies the parts that transports and their callers share: printable names for the enums,
 * header lookup, ready-made responses and the process-wide transport slot. The slot is reached
 * only through its mutex.
 */
#include "platform/net/Http.h"

#include <mutex>

namespace platform::net {

const char* MethodName(HttpMethod method) {
    switch (method) {
        case HttpMethod::Get:
            return "GET";
        case HttpMethod::Post:
            return "POST";
        case HttpMethod::Put:
            return "PUT";
        case HttpMethod::Delete:
            return "DELETE";
        case HttpMethod::Head:
            return "HEAD";
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return "GET";
}

const char* StateName(HttpState state) {
    switch (state) {
        case HttpState::Finished:
            return "finished";
        case HttpState::Error:
            return "error";
        case HttpState::Aborted:
            return "aborted";
        case HttpState::ConnectionTimedOut:
            return "connection timed out";
        case HttpState::TimedOut:
            return "timed out";
    }
    return "error";
}

// Folds only A to Z, so the result does not depend on the locale; 'C' (67) becomes 67 - 65 + 97 =
// 99, 'c'.
static bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// A header present with an empty value gives an empty string, not nullopt.
std::optional<std::string> FindHeader(const HttpHeaders& headers, std::string_view name) {
    for (const auto& [key, value] : headers) {
        if (EqualsIgnoreCase(key, name)) return value;
    }
    return std::nullopt;
}

// Ok means a complete reply, not success: Ok(404, "") is Finished, yet IsSuccess is false.
HttpResponse HttpResponse::Ok(int status, std::string_view body, HttpHeaders headers) {
    HttpResponse r;
    r.state = HttpState::Finished;
    r.status = status;
    r.headers = std::move(headers);
    r.body.assign(body.begin(), body.end());
    return r;
}

HttpResponse HttpResponse::Failed(HttpState state, std::string error) {
    HttpResponse r;
    r.state = state;
    r.error = std::move(error);
    return r;
}

namespace {
// Built on first use, so the slot and its mutex work even when called during static
// initialization.
std::mutex& TransportMutex() {
    static std::mutex mu;
    return mu;
}
std::shared_ptr<IHttpTransport>& TransportSlot() {
    static std::shared_ptr<IHttpTransport> slot;
    return slot;
}
}  // namespace

// The returned copy keeps the transport alive for the caller even if another is installed
// meanwhile.
std::shared_ptr<IHttpTransport> CurrentTransport() {
    std::lock_guard lock(TransportMutex());
    return TransportSlot();
}

void InstallTransport(std::shared_ptr<IHttpTransport> transport) {
    // Declared before the lock so that the old transport is released after the unlock; its
    // destructor may take long (HttpClient joins a thread) or call CurrentTransport, which would
    // deadlock here.
    std::shared_ptr<IHttpTransport> previous;
    std::lock_guard lock(TransportMutex());
    previous = std::move(TransportSlot());
    TransportSlot() = std::move(transport);
}

}  // namespace platform::net
