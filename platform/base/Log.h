#pragma once
// The engine log: Info, Warning and Error lines go to one replaceable sink
// (stderr by default). Thread-safe: workers may log too. Tests capture the lines
// with LogCapture.
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class LogLevel { Info, Warning, Error };

const char* ToString(LogLevel level);

struct LogEntry {
    LogLevel level = LogLevel::Info;
    std::string message;
    bool operator==(const LogEntry&) const = default;
};

class Log {
  public:
    using Sink = std::function<void(LogLevel, const std::string&)>;

    static void Info(std::string_view message);
    static void Warning(std::string_view message);
    static void Error(std::string_view message);
    static void Write(LogLevel level, std::string_view message);

    // Replaces the sink; an empty sink restores the stderr default. Returns the
    // sink that was installed before.
    static Sink SetSink(Sink sink);
};

// Collects every line written while it lives (and, when asked, passes them on
// to the sink that was installed before). Restores that sink when destroyed.
class LogCapture {
  public:
    explicit LogCapture(bool passThrough = false);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogEntry> Entries() const;
    std::vector<std::string> Lines(LogLevel level) const;
    std::size_t Count(LogLevel level) const;
    // True when a line of that level contains the text.
    bool Contains(LogLevel level, std::string_view text) const;
    void Clear();

  private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    Log::Sink previous_;
};

}  // namespace platform

// The engine's own spelling of these names, which its callers use.
namespace platform::engine {
using platform::Log;
using platform::LogCapture;
using platform::LogEntry;
using platform::LogLevel;
using platform::ToString;
}  // namespace platform::engine
