/*
 * Sends log lines to one process-wide sink, or to stderr when none is set, and can record them for
 * later inspection. Log::Write is the common path: it takes the current sink under the holder's
 * lock and calls it after letting go. LogCapture installs a sink of its own through Log::SetSink
 * and puts the earlier one back when destroyed, so nested captures must end in reverse order of
 * creation.
 */
#include "platform/base/Log.h"

#include <cstdio>
#include <memory>

namespace platform {

namespace {

struct SinkHolder {
    std::mutex mu;
    // Null means the stderr default. The shared pointer keeps a sink alive for a Write still
    // running it after SetSink has replaced it.
    std::shared_ptr<const Log::Sink> sink;
};

// Never destroyed: worker threads may still log while the process ends, after
// the function-local statics made later than this one are gone.
SinkHolder& Holder() {
    static SinkHolder* h = new SinkHolder;
    return *h;
}

void WriteStderr(LogLevel level, const std::string& message) {
    std::fprintf(stderr, "[%s] %s\n", ToString(level), message.c_str());
}

}  // namespace

const char* ToString(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "Info";
        case LogLevel::Warning:
            return "Warning";
        case LogLevel::Error:
            return "Error";
    }
    return "?";
}

void Log::Info(std::string_view message) {
    Write(LogLevel::Info, message);
}
void Log::Warning(std::string_view message) {
    Write(LogLevel::Warning, message);
}
void Log::Error(std::string_view message) {
    Write(LogLevel::Error, message);
}

void Log::Write(LogLevel level, std::string_view message) {
    std::shared_ptr<const Sink> sink;
    {
        std::lock_guard lock(Holder().mu);
        sink = Holder().sink;
    }
    // The sink runs outside the lock so that it may log itself.
    const std::string text(message);
    if (sink && *sink) {
        try {
            (*sink)(level, text);
        } catch (...) {
            // A throwing sink must not break the code that logs, so the text goes to stderr
            // instead, always as Error.
            WriteStderr(LogLevel::Error, "log sink failed while writing: " + text);
        }
    } else {
        WriteStderr(level, text);
    }
}

// An empty result means stderr was in use; passing it back later restores exactly that.
Log::Sink Log::SetSink(Sink sink) {
    std::lock_guard lock(Holder().mu);
    Sink previous = Holder().sink ? *Holder().sink : Sink{};
    Holder().sink = sink ? std::make_shared<const Sink>(std::move(sink)) : nullptr;
    return previous;
}

struct LogCapture::Shared {
    mutable std::mutex mu;
    std::vector<LogEntry> entries;
};

LogCapture::LogCapture(bool passThrough) : shared_(std::make_shared<Shared>()) {
    // The sink holds its own reference to the entries, so a call still running on another thread
    // after the capture is gone writes to live memory.
    auto shared = shared_;
    auto previous = std::make_shared<Log::Sink>();
    Log::Sink sink = [shared, previous, passThrough](LogLevel level, const std::string& text) {
        {
            std::lock_guard lock(shared->mu);
            shared->entries.push_back({level, text});
        }
        // The entries' lock is released by now, so the earlier sink may read this capture without
        // deadlocking.
        if (passThrough) {
            if (*previous)
                (*previous)(level, text);
            else
                WriteStderr(level, text);
        }
    };
    previous_ = Log::SetSink(std::move(sink));
    *previous = previous_;
}

LogCapture::~LogCapture() {
    Log::SetSink(previous_);
}

std::vector<LogEntry> LogCapture::Entries() const {
    std::lock_guard lock(shared_->mu);
    return shared_->entries;
}

std::vector<std::string> LogCapture::Lines(LogLevel level) const {
    std::lock_guard lock(shared_->mu);
    std::vector<std::string> out;
    for (const auto& e : shared_->entries)
        if (e.level == level) out.push_back(e.message);
    return out;
}

// Lines takes the lock, which is not recursive, so it must not be held here.
std::size_t LogCapture::Count(LogLevel level) const {
    return Lines(level).size();
}

// Matches substrings, case-sensitively; an empty text matches any line of that level.
bool LogCapture::Contains(LogLevel level, std::string_view text) const {
    std::lock_guard lock(shared_->mu);
    for (const auto& e : shared_->entries)
        if (e.level == level && e.message.find(text) != std::string::npos) return true;
    return false;
}

void LogCapture::Clear() {
    std::lock_guard lock(shared_->mu);
    shared_->entries.clear();
}

}  // namespace platform
