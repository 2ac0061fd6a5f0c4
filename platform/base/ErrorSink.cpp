/*
 * Routes errors through two replaceable callbacks, a sink for text and a hook for the exception
 * itself, kept in one holder behind a mutex. ReportException feeds both: it turns the exception
 * into text for the sink first, then passes it to the hook.
 */
#include "platform/base/ErrorSink.h"

#include <cstdio>
#include <mutex>

namespace platform {

namespace {

struct SinkHolder {
    std::mutex mu;
    ErrorSink sink;
    FailureHook hook;
};

// Never destroyed: errors may be reported from static destructors and worker
// threads that outlive other statics.
SinkHolder& Holder() {
    static SinkHolder* holder = new SinkHolder;
    return *holder;
}

void WriteStderr(const std::string& message) {
    std::fprintf(stderr, "[error] %s\n", message.c_str());
}

}  // namespace

void SetErrorSink(ErrorSink sink) {
    auto& h = Holder();
    std::lock_guard lock(h.mu);
    h.sink = std::move(sink);
}

void ReportError(const std::string& message) {
    ErrorSink sink;
    {
        auto& h = Holder();
        std::lock_guard lock(h.mu);
        // Copied under the lock and called after it is released, so a sink can call SetErrorSink
        // without deadlock and a replaced one stays alive until its call ends.
        sink = h.sink;
    }
    if (!sink) {
        WriteStderr(message);
        return;
    }
    try {
        sink(message);
    } catch (...) {
        WriteStderr(message);
    }
}

void SetFailureHook(FailureHook hook) {
    auto& h = Holder();
    std::lock_guard lock(h.mu);
    h.hook = std::move(hook);
}

void NotifyFailure(std::exception_ptr error) noexcept {
    if (!error) return;
    FailureHook hook;
    {
        auto& h = Holder();
        std::lock_guard lock(h.mu);
        hook = h.hook;
    }
    if (!hook) return;
    try {
        hook(error);
    } catch (...) {
        // ReportError rather than ReportException, which would call the throwing hook again and
        // could recurse without end.
        ReportError("failure hook: " + DescribeException(std::current_exception()));
    }
}

void ReportException(const std::string& where, std::exception_ptr error) {
    ReportError(where + ": " + DescribeException(error));
    NotifyFailure(error);
}

std::string DescribeException(std::exception_ptr error) {
    if (!error) return "no error";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace platform
