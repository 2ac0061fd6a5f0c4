#pragma once
// The play driver: runs a scenario's steps against the client in this
// process, frame by frame on a virtual clock, and writes a screenshot for every
// step that asks for one, plus index.html, into the output folder.
//
// Determinism: the UTC clock starts at a fixed time and moves 1/30 s a frame
// with game time; worker work runs in the frame loop (the deterministic worker
// mode); before each frame the driver waits (in real time) until every HTTPS
// request in flight has its reply queued, so replies land in the same frame on
// every run.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/net/Http.h"
#include "platform/render/Canvas.h"
#include "platform/rx/Observable.h"
#include "platform/rx/Scheduler.h"
#include "tools/play/FarmScene.h"
#include "tools/play/Scenario.h"

namespace platform::net {
class HttpClient;
}

namespace Data {
class User;
}

namespace tarvel_play {

// A step that does not pass.
struct StepFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct DriverOptions {
    std::filesystem::path out = "out/play";
    // Unix seconds at the first frame.
    double startTime = 1767225600.0;  // 2026-01-01 00:00:00 UTC
    std::uint64_t seed = 1;
    // Real time the driver waits for one network reply: longer than the
    // client's own request time-out, so that a server that never answers ends
    // in the client's error dialog rather than in the driver's message.
    std::chrono::milliseconds networkLimit =
        platform::net::HttpRequest{}.requestTimeout + std::chrono::seconds(30);
    // Progress lines go here (null: none).
    std::ostream* progress = nullptr;
};

// The process's resident size now (0 where it cannot be read).
std::int64_t ResidentKilobytes();

// Game time as the progress line and the index show it: "HH:MM:SS.t", rounded
// to the tenth as a whole, so that 59.97 s reads "00:01:00.0".
std::string GameClock(double seconds);

// Where the real time of a run went, in seconds: the engine's frames without
// the render-list build at their end, that build (with the cameras that draw
// into textures), the screenshots' drawing and the wait for a free encoder
// thread (the copy out of the canvas and the PNG encoding run on those). The
// rest is the driver's own waiting (the server's replies) and the steps' work
// outside frames.
struct TimeSplit {
    double frames = 0;
    double renderList = 0;
    double draw = 0;
    double png = 0;
};

// The resident size once a scene change has ended: the step it ended in and
// the scene now shown.
struct SceneMemory {
    std::int32_t step = 0;
    std::string scene;
    std::int64_t residentKb = 0;
};

struct DayFigures {
    std::int32_t steps = 0;
    double realSeconds = 0;
    double gameSeconds = 0;
    std::int64_t frames = 0;
    std::int64_t shots = 0;
    TimeSplit split;
    std::vector<SceneMemory> sceneMemory;
};

class Driver {
  public:
    static constexpr std::int32_t kFrameRate = 30;

    // The client's HTTPS transport (the driver waits on its requests).
    Driver(DriverOptions options, std::shared_ptr<platform::net::HttpClient> http);
    ~Driver();
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    // Runs every step; a failing step throws StepFailure naming it. Writes
    // index.html also when a step fails (with the pictures taken so far).
    DayFigures Run(const Scenario& scenario);

    // One frame on the virtual clock.
    void Frame();
    // The own record in its JSON form (the records tool's).
    static nlohmann::json RecordJson();
    // The value at a JSON pointer of the own record; none when it is absent.
    static std::optional<nlohmann::json> RecordValue(const std::string& pointer);
    // The object at "Root/Child/..." from the scene's root objects, active or not.
    static platform::engine::SceneObject* FindPath(const std::string& path);

    // Unix milliseconds of the virtual clock, readable from any thread (the
    // in-process server's clock).
    static std::int64_t NowMillis();
    // From now on NowMillis runs on in real time from where the virtual clock
    // stands (a server kept serving after the day).
    static void RunClockOnInRealTime();

  private:
    // A step's action: RunStep finds it by the step's name in StepHandlers.
    using StepHandler = void (Driver::*)(const Step& step);
    static const std::unordered_map<std::string, StepHandler>& StepHandlers();
    void RunStep(const Step& step);
    void LoadScene(const Step& step);
    void ChangeScene(const Step& step);
    void WaitScreen(const Step& step);
    void WaitScene(const Step& step);
    void WaitObject(const Step& step);
    void WaitUntil(const Step& step);
    void Expect(const Step& step);
    void TapStep(const Step& step);
    void TypeText(const Step& step);
    void WebMessage(const Step& step);
    void TapCell(const Step& step);
    void DragCell(const Step& step);
    void WaitFrames(const Step& step);
    void SkipTime(const Step& step);
    void SocialApp(const Step& step);
    void Sync(const Step& step);
    void Save(const Step& step);
    void ReadChapter(const Step& step);
    void Screenshot(const Step& step);
    void WaitFor(const Step& step, const std::function<bool()>& done, const std::string& what);
    void Touch(std::int32_t phase, float x, float y);
    void Tap(const std::string& path);
    void DragWidget(const Step& step);
    static platform::engine::Vector2 WidgetPoint(const std::string& path);
    // Seconds the date jumped ahead by "skip" steps (counted as game time).
    double skipped_ = 0;
    // Real seconds the engine took for the last frame, without the render
    // list built at its end.
    double lastFrameSeconds_ = 0;
    // Real seconds of the frame-end hook (render-list build) in the last frame.
    double lastHookSeconds_ = 0;
    TimeSplit split_;
    // The scene shown at the last frame and the resident size after each change.
    std::string shownScene_;
    std::int32_t stepNumber_ = 0;
    std::vector<SceneMemory> sceneMemory_;
    std::function<void()> previousFrameEndHook_;
    void WriteShot(const Step& step);
    // Frames until no scene change runs and no curtain covers the screen, for
    // at most kCurtainWaitSeconds of game time.
    void WaitForCurtain();
    static constexpr double kCurtainWaitSeconds = 10;
    // Draws the screen (building the render list first unless this frame's is
    // current) into a canvas of its own.
    std::unique_ptr<platform::render::Canvas> Screen(double* drawSeconds = nullptr);
    void WriteIndex(const std::string& title);
    // Waits for the pictures handed to the encoder threads; the first one
    // that could not be written fails the run.
    void WaitForShots();
    void WriteObjects();
    void Login(const Step& step);
    void PauseApp(const Step& step);
    void Download(const Step& step);
    void BuildFarm(const Step& step);
    void Measure(const Step& step);
    void SeedPlayer(const Step& step);
    // The player's avatar as the running scene's snapshot camera draws it (the
    // wardrobe's picture), PNG bytes; empty when the scene has no snapshot.
    std::vector<std::uint8_t> AvatarPicture(const ::Data::User& player);
    void OwnPlayer(const Step& step);
    template <class T>
    void Await(const Step& step, const platform::rx::Observable<T>& o);

    DriverOptions options_;
    std::shared_ptr<platform::net::HttpClient> http_;
    std::optional<FarmScene> farm_;
    std::vector<Shot> shots_;
    // Screenshots are encoded and written on threads of their own (the file
    // name is fixed when the picture is taken, and the bytes depend on the
    // pixels alone); at most kShotsInFlight wait at a time.
    static constexpr int kShotsInFlight = 4;
    std::mutex shotMu_;
    std::condition_variable shotDone_;
    int shotsInFlight_ = 0;
    std::string shotError_;
    // Canvases the encoder threads are done with, let go of on this thread
    // (what they drew may hold the last references to textures and fonts).
    std::vector<std::shared_ptr<platform::render::Canvas>> spentCanvases_;
    void ReleaseSpentCanvases();
    // Last, so that its threads end before what they use.
    std::unique_ptr<platform::rx::ThreadPool> shotWriters_;
    std::string title_;
};

}  // namespace tarvel_play
