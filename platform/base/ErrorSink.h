#pragma once
// Where errors that escape a callback boundary of the lower layers go (event
// handlers, subscriptions). These layers sit below the engine, so the engine
// installs its log here at start-up; until then (and after SetErrorSink(nullptr))
// messages go to stderr. The sink may be called from any thread.
#include <exception>
#include <functional>
#include <string>

namespace platform {

using ErrorSink = std::function<void(const std::string& message)>;

// Installs the sink; an empty function restores the default (stderr).
void SetErrorSink(ErrorSink sink);

// What else runs for an error that escaped a callback (after it was
// reported): the screens install one that shows game errors. It is called on
// the thread where the error escaped; an empty function removes it.
using FailureHook = std::function<void(std::exception_ptr error)>;
void SetFailureHook(FailureHook hook);
// Hands an escaped error to the failure hook (nothing without one); whatever
// the hook throws is reported and swallowed.
void NotifyFailure(std::exception_ptr error) noexcept;

// Writes one message to the sink.
void ReportError(const std::string& message);
// Writes "<where>: <description of the error>" to the sink, then hands the
// error to the failure hook.
void ReportException(const std::string& where, std::exception_ptr error);
// The error's message (what() of a standard exception), or "unknown error".
std::string DescribeException(std::exception_ptr error);

// Runs the action; whatever it throws is reported under `where` and swallowed.
template <class F>
void RunGuarded(const char* where, F&& action) noexcept {
    try {
        action();
    } catch (...) {
        ReportException(where, std::current_exception());
    }
}

}  // namespace platform
