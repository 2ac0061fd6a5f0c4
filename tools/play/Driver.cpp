#include "tools/play/Driver.h"

#include <cxxabi.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <thread>

#include <unistd.h>

#include "core/DataManager.h"
#include "core/MasterData.h"
#include "core/SwitchScene.h"
#include "core/net/NetworkManager.h"
#include "data/player/User.h"
#include "foundation/Util.h"
#include "map/Map.h"
#include "map/actors/Snapshot.h"
#include "map/objects/MapObject.h"
#include "platform/base/Clock.h"
#include "platform/device/Notifications.h"
#include "platform/device/Services.h"
#include "platform/device/WebView.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Template.h"
#include "platform/net/HttpClient.h"
#include "platform/render/Canvas.h"
#include "platform/render/RenderList.h"
#include "platform/rx/Scheduler.h"
#include "platform/skeleton/SkeletonAnimation.h"
#include "platform/widgets/BoxCollider.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/InputField.h"
#include "platform/widgets/InputRouter.h"
#include "platform/widgets/Toggle.h"
#include "platform/widgets/UIEvents.h"
#include "tools/play/ScreenText.h"
#include "tools/play/Seed.h"
#include "tools/records/RecordsTool.h"
#include "ui/framework/BaseUI.h"
#include "ui/story/rewards/StoryDialogs.h"

namespace tarvel_play {

namespace fs = std::filesystem;
using nlohmann::json;
using platform::engine::Engine;
using platform::engine::SceneObject;

namespace {

std::atomic<std::int64_t> g_nowMillis{0};
// Steady-clock nanoseconds at which the virtual clock was let run on in real
// time (0: it moves with the frames only).
std::atomic<std::int64_t> g_realFrom{0};

using Steady = std::chrono::steady_clock;

double Since(Steady::time_point t) {
    return std::chrono::duration<double>(Steady::now() - t).count();
}

// "Tarvel::UI::TopUI" -> "TopUI".
std::string TypeName(const std::type_info& type) {
    int status = 0;
    char* full = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && full ? full : type.name();
    std::free(full);
    const auto colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

std::string CurrentScreen() {
    auto* screen = Tarvel::UI::BaseUI::Current();
    return screen ? TypeName(typeid(*screen)) : "(none)";
}

Tarvel::Map::Map* CurrentMap() {
    return Engine::FindObjectOfType<Tarvel::Map::Map>();
}

double Timeout(const Step& step) {
    return step.args.value("timeout", 30.0);
}

// The value a step's "record" names: the value at its pointer, or the sum of
// the numbers at a list of pointers (an absent one counts 0); none when a
// single pointer finds nothing.
std::optional<json> RecordOf(const json& step) {
    const json& r = step["record"];
    if (r.is_string()) return Driver::RecordValue(r.get<std::string>());
    const json record = Driver::RecordJson();
    double sum = 0;
    for (const json& p : r) {
        const json::json_pointer pointer(p.get<std::string>());
        if (record.contains(pointer) && record.at(pointer).is_number())
            sum += record.at(pointer).get<double>();
    }
    return json(sum);
}

std::string RecordName(const json& step) {
    const json& r = step["record"];
    return r.is_string() ? r.get<std::string>() : "the sum of " + r.dump();
}

bool Matches(const json& step, const std::optional<json>& value) {
    if (!value) return false;
    if (step.contains("equals"))
        return step["record"].is_array() ? value->get<double>() == step["equals"].get<double>()
                                         : *value == step["equals"];
    return value->is_number() && value->get<double>() >= step["at_least"].get<double>();
}

std::string Want(const json& step) {
    return step.contains("equals") ? "== " + step["equals"].dump()
                                   : ">= " + step["at_least"].dump();
}

// A number of a step as T. The scenario's ranges keep every number inside
// its type; a step built otherwise is refused, never converted out of range.
template <class T>
T NumberOf(const Step& step, const char* key, T fallback) {
    if (!step.args.contains(key)) return fallback;
    const json& v = step.args[key];
    const double d = v.is_number() ? v.get<double>() : std::nan("");
    if (!std::isfinite(d) || d < static_cast<double>(std::numeric_limits<T>::lowest()) ||
        d > static_cast<double>(std::numeric_limits<T>::max()))
        throw StepFailure("field \"" + std::string(key) + "\" is not a number within range");
    return v.get<T>();
}

// A map cell [x, y] of a step; the scenario keeps both within 32 bits.
Tarvel::Map::MapData CellOf(const json& cell) {
    if (!cell.is_array() || cell.size() != 2) throw StepFailure("a cell is [x, y]: " + cell.dump());
    for (const json& v : cell)
        if (!v.is_number_integer() || v.get<std::int64_t>() < INT32_MIN ||
            v.get<std::int64_t>() > INT32_MAX)
            throw StepFailure("a cell lies out of range: " + cell.dump());
    return detail::Cell(cell[0].get<std::int32_t>(), cell[1].get<std::int32_t>());
}

// Frames of game time for a step's seconds.
std::int64_t FramesOf(const Step& step, const char* key, double fallback) {
    const double seconds = NumberOf<double>(step, key, fallback);
    if (seconds < 0 || seconds > 1e9)
        throw StepFailure("field \"" + std::string(key) + "\" is not a number within range");
    return static_cast<std::int64_t>(seconds * Driver::kFrameRate);
}

// The tables a seed reads, checked against the seed before anything changes.
SeedTables CheckedSeedTables(const Step& step, const SeedSpec& seed) {
    SeedTables tables;
    try {
        if (seed.level)
            if (const auto levels = Tarvel::MasterData::LoadLevel()) tables.levels = *levels;
    } catch (const std::exception&) {
        throw StepFailure("the level table cannot be read (" + step.action +
                          " runs after the download)");
    }
    tables.storage = [](const std::string& code) -> std::optional<::Data::SaveCategory> {
        const auto item = Tarvel::DataManager::GetItem(Tarvel::String(code));
        if (!item) return std::nullopt;
        return item->SaveCategory;
    };
    try {
        CheckSeed(seed, tables);
    } catch (const std::runtime_error& e) {
        throw StepFailure(e.what());
    }
    return tables;
}

}  // namespace

std::string GameClock(double seconds) {
    const auto tenths =
        std::isfinite(seconds) && seconds > 0
            ? static_cast<std::int64_t>(std::llround(std::min(seconds, 3.6e12) * 10))
            : 0;
    char text[40];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%lld",
                  static_cast<long long>(tenths / 36000), static_cast<long long>(tenths / 600 % 60),
                  static_cast<long long>(tenths / 10 % 60), static_cast<long long>(tenths % 10));
    return text;
}

Driver::Driver(DriverOptions options, std::shared_ptr<platform::net::HttpClient> http)
    : options_(std::move(options)), http_(std::move(http)) {
    platform::Clock::Instance().SetUnixSeconds(options_.startTime);
    g_nowMillis = static_cast<std::int64_t>(std::llround(options_.startTime * 1000));
    g_realFrom = 0;
    Engine::SetTargetFrameRate(kFrameRate);
    platform::rx::Scheduler::WorkerPool().SetMode(platform::rx::WorkerMode::Deterministic);
    // The screens are drawn one pixel per unit around the origin (Screen()),
    // so a finger finds their widgets at the same place.
    platform::widgets::InputRouter::SetScreenMapping([](platform::engine::Vector2 p) {
        return platform::engine::Vector3{
            p.x - static_cast<float>(platform::engine::Application::ScreenWidth()) / 2,
            p.y - static_cast<float>(platform::engine::Application::ScreenHeight()) / 2, 0};
    });
    // The frame-end hook (the render-list build) is timed apart from the
    // frame, since drawing a screenshot uses the list it built.
    // The screen is drawn only for a picture: a render target's camera draws
    // when that picture (or anything else) reads the target.
    platform::render::Capture::DrawTargetsWhenRead(true);
    // So is the render list: a frame builds what it needs (the renderers'
    // visibility), the rest when a picture reads it.
    platform::render::RenderServer::BuildWhenRead(true);
    previousFrameEndHook_ = Engine::SetFrameEndHook(nullptr);
    if (previousFrameEndHook_)
        Engine::SetFrameEndHook([this] {
            const auto t = Steady::now();
            previousFrameEndHook_();
            lastHookSeconds_ += Since(t);
        });
}

Driver::~Driver() {
    {
        std::unique_lock lock(shotMu_);
        shotDone_.wait(lock, [&] { return shotsInFlight_ == 0; });
    }
    if (previousFrameEndHook_) Engine::SetFrameEndHook(previousFrameEndHook_);
    platform::render::RenderServer::BuildWhenRead(false);
    platform::render::Capture::DrawTargetsWhenRead(false);
    platform::widgets::InputRouter::SetScreenMapping(nullptr);
}

std::int64_t Driver::NowMillis() {
    const std::int64_t from = g_realFrom.load();
    if (from == 0) return g_nowMillis.load();
    const auto ran = std::chrono::nanoseconds(Steady::now().time_since_epoch().count() - from);
    return g_nowMillis.load() + std::chrono::duration_cast<std::chrono::milliseconds>(ran).count();
}

std::int64_t ResidentKilobytes() {
    // The second field of statm: resident pages.
    std::ifstream statm("/proc/self/statm");
    std::int64_t size = 0, resident = 0;
    if (!(statm >> size >> resident)) return 0;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

void Driver::RunClockOnInRealTime() {
    g_realFrom = Steady::now().time_since_epoch().count();
}

void Driver::Frame() {
    // Every reply of the requests sent so far is queued before the frame runs.
    if (http_) {
        const auto until = Steady::now() + options_.networkLimit;
        while (http_->InFlight() > 0) {
            if (Steady::now() > until) throw StepFailure("the server did not answer in time");
            // Wakes as a reply is posted; the bound covers one counted
            // before its completion was.
            (void)http_->WaitForCompletion(std::chrono::microseconds(200));
        }
    }
    auto& clock = platform::Clock::Instance();
    clock.AdvanceSeconds(1.0 / kFrameRate);
    g_nowMillis = static_cast<std::int64_t>(std::llround(clock.UnixSeconds() * 1000));
    lastHookSeconds_ = 0;
    ReleaseSpentCanvases();
    const auto start = Steady::now();
    Engine::Frame();
    lastFrameSeconds_ = Since(start) - lastHookSeconds_;
    split_.frames += lastFrameSeconds_;
    split_.renderList += lastHookSeconds_;
    if (!Tarvel::DataManager::Instance().IsChangeScene()) {
        const std::string& scene = platform::engine::Scenes::ActiveScene().Name();
        if (scene != shownScene_) {
            shownScene_ = scene;
            sceneMemory_.push_back({stepNumber_, scene, ResidentKilobytes()});
        }
    }
}

json Driver::RecordJson() {
    auto owner = Tarvel::DataManager::Instance().Owner;
    if (!owner) return json();
    const auto bytes = owner->SizedByteArray();
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::ostringstream out, err;
    if (Tarvel::Tools::RunRecordsTool({"decode", "User"}, in, out, err) != 0)
        throw std::runtime_error("the own record does not decode: " + err.str());
    return json::parse(out.str());
}

std::optional<json> Driver::RecordValue(const std::string& pointer) {
    const json record = RecordJson();
    const json::json_pointer p(pointer);
    if (!record.contains(p)) return std::nullopt;
    return record.at(p);
}

// "Root/Child/..."; a part "name#N" is the N-th (from 1) child of that name,
// for lists whose cells share one name; "name[Child/Path]" takes only the
// children of that name under which that path is active (the list's cell
// that shows a mark, wherever the list put it).
SceneObject* Driver::FindPath(const std::string& path) {
    struct Part {
        std::string name;
        std::size_t nth = 1;
        std::vector<std::string> showing;  // the path under it that must be active
    };
    std::vector<Part> parts;
    for (std::size_t at = 0; at <= path.size();) {
        const auto open = path.find('[', at);
        auto slash = std::min(path.find('/', at), path.size());
        std::vector<std::string> showing;
        if (open < slash) {
            const auto close = path.find(']', open);
            if (close == std::string::npos) return nullptr;
            for (std::size_t from = open + 1; from <= close;) {
                const auto end = std::min(path.find('/', from), close);
                showing.push_back(path.substr(from, end - from));
                from = end + 1;
            }
            slash = std::min(path.find('/', close), path.size());
        }
        std::string part = path.substr(at, slash - at);
        if (const auto bracket = part.find('['); bracket != std::string::npos) {
            const auto close = part.find(']');
            part.erase(bracket, close - bracket + 1);
        }
        std::size_t nth = 1;
        if (const auto hash = part.rfind('#'); hash != std::string::npos) {
            try {
                nth = std::stoul(part.substr(hash + 1));
            } catch (const std::exception&) {
                return nullptr;
            }
            part.resize(hash);
        }
        parts.push_back({part, nth, std::move(showing)});
        at = slash + 1;
    }
    // Whether the path under an object is active.
    auto shows = [](SceneObject& o, const std::vector<std::string>& under) {
        SceneObject* at = &o;
        for (const auto& name : under) {
            SceneObject* next = nullptr;
            for (SceneObject* c : at->Children())
                if (c->Name() == name) {
                    next = c;
                    break;
                }
            if (!next) return false;
            at = next;
        }
        return at->ActiveInHierarchy();
    };
    std::function<SceneObject*(SceneObject&, std::size_t)> walk = [&](SceneObject& o,
                                                                      std::size_t i) {
        if (i == parts.size()) return &o;
        std::size_t seen = 0;
        for (SceneObject* c : o.Children())
            if (c->Name() == parts[i].name &&
                (parts[i].showing.empty() || shows(*c, parts[i].showing)) && ++seen == parts[i].nth)
                return walk(*c, i + 1);
        return static_cast<SceneObject*>(nullptr);
    };
    // Without a number the first root of the name that holds the path wins.
    const bool numbered = path.substr(0, path.find('/')).find('#') != std::string::npos;
    std::size_t seen = 0;
    for (SceneObject* root : Engine::RootObjects()) {
        if (root->Name() != parts[0].name) continue;
        if (numbered && ++seen != parts[0].nth) continue;
        if (SceneObject* found = walk(*root, 1)) return found;
        if (numbered) return nullptr;
    }
    return nullptr;
}

void Driver::WaitFor(const Step& step, const std::function<bool()>& done, const std::string& what) {
    const auto frames = FramesOf(step, "timeout", 30.0);
    for (std::int64_t i = 0; !done(); ++i) {
        if (i >= frames)
            throw StepFailure("no " + what + " after " + json(Timeout(step)).dump() +
                              " s of game time (screen " + CurrentScreen() + ", scene " +
                              platform::engine::Scenes::ActiveScene().Name() + ")");
        Frame();
    }
}

template <class T>
void Driver::Await(const Step& step, const platform::rx::Observable<T>& o) {
    bool done = false;
    std::exception_ptr error;
    auto sub = o.Subscribe([](const T&) {}, [&](std::exception_ptr e) { error = e, done = true; },
                           [&] { done = true; });
    WaitFor(
        step, [&] { return done; }, "answer");
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            throw StepFailure(e.what());
        }
    }
}

void Driver::Touch(std::int32_t phase, float x, float y) {
    platform::engine::Input::Inject({0, static_cast<platform::engine::TouchPhase>(phase), {x, y}});
    Frame();
}

// A tap on a widget, delivered as the input router delivers one: the widget's
// own click (a button's or a toggle's handlers), then the global click event that screens
// listen to. Only a widget a finger can hit (an enabled collider) takes taps.
void Driver::Tap(const std::string& path) {
    auto* o = FindPath(path);
    if (!o || !o->ActiveInHierarchy()) throw StepFailure("no active object " + path);
    auto* collider = o->GetComponent<platform::widgets::BoxCollider>();
    if (!collider || !collider->IsActiveAndEnabled())
        throw StepFailure(path + " takes no taps (no enabled collider)");
    auto* button = o->GetComponent<platform::widgets::Button>();
    if (button && !button->Click()) throw StepFailure(path + " is not interactable");
    // A toggle already on in its group stays on: not a failure.
    if (auto* toggle = o->GetComponent<platform::widgets::Toggle>()) toggle->Click();
    platform::widgets::UIEvents::onClick.Invoke(o);
    Frame();
}

// A finger pressed on a widget (a balloon's tool, a build-menu cell) and drawn
// over map cells (or onto another widget), as a player drags a seed or the basket across the
// fields: the input router sees the press on the widget and the drag leaving it, the map sees the
// finger moving over its objects.
void Driver::DragWidget(const Step& step) {
    const auto path = step.args["path"].get<std::string>();
    const auto start = WidgetPoint(path);
    if (platform::widgets::InputRouter::RaycastUi(start) == nullptr)
        throw StepFailure(path + " is not under the finger (covered or without a collider)");
    auto* map = CurrentMap();
    // Each target is looked up as the finger heads for it: the camera may
    // glide while the finger moves.
    std::vector<std::function<platform::engine::Vector2()>> targets;
    if (step.args.contains("to")) {
        const auto to = step.args["to"].get<std::string>();
        targets.push_back([to] { return WidgetPoint(to); });
    } else {
        if (!map || !map->MapCamera()) throw StepFailure("no farm map");
        for (const json& cell : step.args["cells"]) {
            const auto c = CellOf(cell);
            targets.push_back([map, c] {
                // The dragged picture floats above the finger: the finger
                // goes where the picture lands on the cell.
                const auto p = map->MapCamera()->WorldToScreenPoint(c.Position()) -
                               Tarvel::Map::Map::offsetPosition;
                return platform::engine::Vector2{p.x, p.y};
            });
        }
    }
    using platform::engine::TouchPhase;
    const auto frames = std::max<std::int32_t>(1, NumberOf<std::int32_t>(step, "frames", 6));
    Touch(static_cast<std::int32_t>(TouchPhase::Began), start.x, start.y);
    platform::engine::Vector2 at = start;
    if (const auto lift = NumberOf<float>(step, "lift", 0.0f); lift > 0) {
        for (int i = 1; i <= 3; ++i)
            Touch(static_cast<std::int32_t>(TouchPhase::Moved), at.x, at.y + lift * i / 3);
        at.y += lift;
    }
    for (const auto& target : targets) {
        platform::engine::Vector2 next = at;
        for (std::int32_t i = 1; i <= frames; ++i) {
            const auto p = target();
            const float t = static_cast<float>(i) / static_cast<float>(frames);
            next = {at.x + (p.x - at.x) * t, at.y + (p.y - at.y) * t};
            Touch(static_cast<std::int32_t>(TouchPhase::Moved), next.x, next.y);
        }
        at = next;
    }
    Touch(static_cast<std::int32_t>(TouchPhase::Ended), at.x, at.y);
}

// The screen point of a widget: the screens are laid out one pixel per unit
// around the centre of the screen.
platform::engine::Vector2 Driver::WidgetPoint(const std::string& path) {
    auto* o = FindPath(path);
    if (!o || !o->ActiveInHierarchy()) throw StepFailure("no active object " + path);
    const auto w = o->GetTransform().Position();
    return {w.x + static_cast<float>(platform::engine::Application::ScreenWidth()) / 2,
            w.y + static_cast<float>(platform::engine::Application::ScreenHeight()) / 2};
}

void Driver::Login(const Step& step) {
    auto& dm = Tarvel::DataManager::Instance();
    Await(step, dm.Login());
    if (options_.progress)
        *options_.progress << "      logged in: player " << dm.Owner->Id() << " \""
                           << dm.Owner->Name().str() << "\"\n";
}

// The app in the background for a while, as a player leaves it: the
// engine's pause (the client saves the player file and schedules its local
// notifications), the date moving on with no frame, then the resume.
void Driver::PauseApp(const Step& step) {
    const double away = NumberOf<double>(step, "seconds", 0);
    const auto least = NumberOf<std::int64_t>(step, "notifications", 0);
    if (away < 0) throw StepFailure("field \"seconds\" is not a number within range");
    Engine::Pause();
    // The save stamps the player file with the clock's time: a file stamped
    // now was written by the pause.
    const fs::path file = ::Data::User::UserPath();
    std::error_code error;
    const auto stamp = fs::last_write_time(file, error);
    const auto now = platform::Clock::Instance().UtcNow();
    const bool saved = !error && std::chrono::abs(std::chrono::file_clock::to_sys(stamp) - now) <
                                     std::chrono::milliseconds(1);
    const auto scheduled = platform::device::LocalNotifications::Instance().Scheduled();
    if (options_.progress) {
        *options_.progress << "      paused: player file " << (saved ? "saved" : "not saved")
                           << ", " << scheduled.size() << " notifications scheduled\n";
        for (const auto& n : scheduled)
            *options_.progress << "        in " << GameClock(static_cast<double>(n.delaySeconds))
                               << ": " << n.message << '\n';
    }
    if (!saved) {
        Engine::Resume();
        throw StepFailure("the pause did not save the player file " + file.string());
    }
    if (static_cast<std::int64_t>(scheduled.size()) < least) {
        Engine::Resume();
        throw StepFailure("the pause scheduled " + std::to_string(scheduled.size()) +
                          " notifications, not at least " + std::to_string(least));
    }
    platform::Clock::Instance().AdvanceSeconds(away);
    skipped_ += away;
    Engine::Resume();
    Frame();
}

void Driver::Download(const Step& step) {
    auto& dm = Tarvel::DataManager::Instance();
    Await(step, dm.Manifest(dm.Owner->MainChapterId()));
    const auto assets = dm.AssetList() ? *dm.AssetList() : std::vector<::Data::Asset>{};
    auto stored = std::make_shared<std::size_t>(0);
    auto bar = [&](std::size_t n) {
        if (!options_.progress) return;
        const int width = 30;
        // More files stored than listed would overfill the bar: it stops full.
        const double f =
            assets.empty() ? 1.0 : std::min(1.0, static_cast<double>(n) / assets.size());
        const int filled = static_cast<int>(std::lround(f * width));
        *options_.progress << "\r      content [" << std::string(filled, '#')
                           << std::string(width - filled, '.') << "] " << std::lround(f * 100)
                           << "% of " << assets.size() << " files" << std::flush;
    };
    bar(0);
    if (!assets.empty()) {
        std::size_t shown = 0;
        bool done = false;
        std::exception_ptr error;
        auto sub = Tarvel::NetworkManager::Instance().AssetLoad(assets).Subscribe(
            [stored](const platform::rx::Unit&) { ++*stored; },
            [&](std::exception_ptr e) { error = e, done = true; }, [&] { done = true; });
        WaitFor(
            step,
            [&] {
                if (*stored != shown) bar(shown = *stored);
                return done;
            },
            "end of the download");
        if (error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                throw StepFailure(e.what());
            }
        }
    }
    bar(assets.size());
    if (options_.progress) *options_.progress << '\n';
}

// Placed objects whose templates carry no picture yet get a placeholder one,
// so that the screenshots show where they stand.
static std::size_t DressPlacedObjects(FarmScene& scene) {
    std::size_t count = 0;
    for (auto* o :
         scene.map->foreground()->Object().GetComponentsInChildren<MapObjects::MapObject>(true)) {
        ++count;
        if (o->Object().GetComponentInChildren<platform::render::Renderer>(true)) continue;
        const auto p = o->GetTransform().Position();
        detail::AddPicture(&o->Object(), detail::ObjectPicture(o->Index),
                           Tarvel::Map::MapData(p.x, p.y).SortingOrder());
    }
    return count;
}

// The own farm on a map built in code, in a scene of its own: the player's
// placed objects come from the record (Map::Load), the ground, the camera and
// the walkers from FarmScene.
void Driver::BuildFarm(const Step& step) {
    FarmSceneOptions o;
    o.groundRadius = NumberOf<std::int32_t>(step, "radius", 14);
    o.objects = 0;
    // A grown farm: decorations placed in the own record on every other cell,
    // spiralling out from the centre, before the map is built from it.
    const auto grow = NumberOf<std::int32_t>(step, "objects", 0);
    if (grow > 0) {
        auto owner = Tarvel::DataManager::Instance().Owner;
        static const char* const kCodes[] = {"bench", "flower_bed", "tree_a"};
        const auto side = static_cast<std::int32_t>(std::ceil(std::sqrt(grow)));
        // A fixture, not a player's placements: the list is filled quietly and
        // reported once, so the record is written once (each report writes
        // the whole record, which made a large farm quadratic to build).
        auto& mapping = *owner->Mapping();
        auto announce = std::move(mapping.Changed);
        mapping.Changed = nullptr;
        for (std::int32_t i = 0; i < grow; ++i) {
            ::Data::UserItem e;
            e.Code = kCodes[i % 3];
            e.Position = Tarvel::Util::VectorToString(
                detail::Cell((i % side) * 2 - side + 1, (i / side) * 2 - side + 1).Position());
            mapping.Add(e);
        }
        mapping.Changed = announce;
        if (announce) announce();
    }
    platform::engine::Scenes::Register(
        "PlayFarm", [this, o](platform::engine::Scene&) { farm_ = BuildFarmScene(o); });
    platform::engine::Scenes::Load("PlayFarm");
    if (!farm_) throw StepFailure("the farm scene did not build");
    Frame();
    farm_->map->Load();
    Frame();
    if (step.args.value("screen", false)) {
        // The farm screen over the map, from its layout.
        if (!platform::engine::Templates::Instantiate(
                Tarvel::UI::BaseUI::LayoutFile("Screen/MapUI")))
            throw StepFailure("the farm screen did not build");
        Frame();
    }
    const std::size_t placed = DressPlacedObjects(*farm_);
    farm_->map->MapCamera()->SetOrthographicSize(5);
    if (options_.progress)
        *options_.progress << "      farm: " << placed << " objects, "
                           << farm_->map->LockField.size() << " blocked cells\n";
}

void Driver::Measure(const Step& step) {
    const auto frames = std::max<std::int32_t>(1, NumberOf<std::int32_t>(step, "frames", 30));
    double update = 0, list = 0, draw = 0;
    for (std::int32_t i = 0; i < frames; ++i) {
        // The engine's frame only: waiting for the server is not the client's
        // update, and the render list built at its end is counted apart (the
        // drawing uses that list).
        Frame();
        update += lastFrameSeconds_;
        list += lastHookSeconds_;
        // The rest of the list, built as the picture reads it.
        const auto read = Steady::now();
        (void)platform::render::RenderServer::List();
        list += Since(read);
        double drawn = 0;
        (void)Screen(&drawn);
        draw += drawn;
    }
    std::size_t objects = 0;
    if (auto* map = CurrentMap())
        objects =
            map->foreground()->Object().GetComponentsInChildren<MapObjects::MapObject>(true).size();
    if (options_.progress) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "      measure: %zu objects, frame update %.2f ms, render list %.2f ms, draw "
                      "%.1f ms (mean of %d frames)\n",
                      objects, update * 1000 / frames, list * 1000 / frames, draw * 1000 / frames,
                      frames);
        *options_.progress << line;
    }
    std::ofstream(options_.out / "measure.json", std::ios::trunc)
        << json{{"objects", objects},
                {"frames", frames},
                {"update_ms", update * 1000 / frames},
                {"render_list_ms", list * 1000 / frames},
                {"draw_ms", draw * 1000 / frames}}
               .dump(2)
        << '\n';
}

// A second player, made through the server's API as a client would make
// them: the registration (the server gives the starting farm), then one
// upload of their whole record, which carries the level reached with its
// experience, under the topic that changed, Wagon (a level alone makes no
// upload, as on a device), and their avatar's picture where the scene has a
// snapshot camera. With "follow"
// the own player looks them up by id and follows them.
void Driver::SeedPlayer(const Step& step) {
    using Tarvel::HttpMethod;
    using Tarvel::HTTPResponse;
    using Tarvel::NetworkManager;
    const SeedSpec seed = SeedOf(step.args);
    auto call = [&](const std::string& path, HttpMethod method, platform::codec::Bytes body,
                    const std::string& uuid) {
        auto headers = NetworkManager::headers();
        headers.Set("X-TARVEL-UUID", uuid);
        HTTPResponse reply;
        Await(step, Tarvel::ObservableHttp::Request(NetworkManager::ApiUrl(path), method,
                                                    std::move(body), std::move(headers))
                        .Do([&reply](const HTTPResponse& r) { reply = r; }));
        return reply;
    };
    // Everything the seed needs is checked before the server registers anyone.
    const auto own = Tarvel::DataManager::Instance().Owner;
    if ((seed.follow || seed.followsMe) && (!own || own->Id() <= 0))
        throw StepFailure("\"follow\" and \"follows_me\" need the own player logged in");
    const SeedTables tables = CheckedSeedTables(step, seed);
    const auto player = ::Data::User::Deserialize(
        call("users/login", HttpMethod::POST, RegistrationRecord(seed)->SizedByteArray(), "").Bytes,
        false);
    if (!player || player->Id() <= 0) throw StepFailure("the server registered no player");
    ApplySeed(*player, seed, tables,
              static_cast<std::int64_t>(platform::Clock::Instance().UnixSeconds()));
    if (seed.followsMe) {
        // The own player as the server shows them to others, followed by the
        // seeded one in the record uploaded below.
        const auto me =
            NetworkManager::DecodeOther(call("users/search/" + std::to_string(own->Id()),
                                             HttpMethod::GET, {}, player->UUID().str()));
        if (!player->Follows()) player->SetFollows(std::make_shared<::Data::User::FriendList>());
        if (!me || !player->Follow(*me))
            throw StepFailure(seed.name + " cannot follow the own player");
    }
    call("users/update/Wagon", HttpMethod::POST, player->SizedByteArray(), player->UUID().str());
    // Their picture, sent as the wardrobe sends the own one, so that friend
    // cells and wagon shortcuts download it.
    const std::vector<std::uint8_t> picture = AvatarPicture(*player);
    if (!picture.empty()) call("users/capture", HttpMethod::POST, picture, player->UUID().str());
    if (seed.follow) {
        const auto found =
            NetworkManager::DecodeOther(call("users/search/" + std::to_string(player->Id()),
                                             HttpMethod::GET, {}, own->UUID().str()));
        if (!found || !own->Follow(*found))
            throw StepFailure("the own player cannot follow " + std::to_string(player->Id()));
    }
    if (options_.progress)
        *options_.progress << "      seeded: player " << player->Id() << " \"" << seed.name
                           << "\", level " << player->Lv().Lv << ", " << seed.wagon.size()
                           << " goods on sale" << (seed.follow ? ", followed" : "")
                           << (seed.followsMe ? ", following" : "")
                           << (picture.empty() ? "" : ", picture sent") << '\n';
}

std::vector<std::uint8_t> Driver::AvatarPicture(const ::Data::User& player) {
    auto* snapshot = MapObjects::Snapshot::Instance();
    if (!snapshot) return {};
    auto* skeleton =
        snapshot->Object().GetComponentInChildren<platform::skeleton::SkeletonAnimation>(true);
    const auto& data = skeleton ? skeleton->GetSkeletonData() : nullptr;
    if (!data || data->Atlases().empty() || !data->Atlases().front()) return {};
    auto& atlas = *data->Atlases().front();
    // The camera draws the repainted atlas at the next frame; the own avatar
    // is painted back afterwards.
    player.Avatar().Load(atlas);
    Frame();
    std::vector<std::uint8_t> png = snapshot->Capture();
    if (const auto own = Tarvel::DataManager::Instance().Owner) own->Avatar().Load(atlas);
    Frame();
    return png;
}

// The own player as one who played on: the seed's names, level and wagon goods
// put over the own record (the tutorial finished when asked), then the whole
// record uploaded as the client's sync uploads it.
void Driver::OwnPlayer(const Step& step) {
    auto& dm = Tarvel::DataManager::Instance();
    const auto own = dm.Owner;
    if (!own || own->Id() <= 0) throw StepFailure("own_player needs the own player logged in");
    const SeedSpec seed = SeedOf(step.args);
    const SeedTables tables = CheckedSeedTables(step, seed);
    ApplySeed(*own, seed, tables,
              static_cast<std::int64_t>(platform::Clock::Instance().UnixSeconds()));
    if (!seed.name.empty()) {
        own->SetName(Tarvel::String(seed.name));
        own->SetNickName(Tarvel::String(seed.nickname));
    }
    if (step.args.value("tutorial_done", false))
        own->SetTutorialCode(::Data::TutorialCode::Complete);
    dm.WriteSnapshot(::Data::User::Target::Wagon);
    Await(step, dm.userUpload());
}

void Driver::LoadScene(const Step& step) {
    platform::engine::Scenes::Load(step.args["scene"].get<std::string>());
    Frame();
}

void Driver::ChangeScene(const Step& step) {
    const auto want = step.args["scene"].get<std::string>();
    std::optional<Tarvel::SceneName> scene;
    for (std::int32_t i = 0; i <= static_cast<std::int32_t>(Tarvel::SceneName::LoginBonus); ++i)
        if (Tarvel::ToString(static_cast<Tarvel::SceneName>(i)) == want)
            scene = static_cast<Tarvel::SceneName>(i);
    if (!scene) throw StepFailure("no scene named " + want);
    Await(step, Tarvel::DataManager::Instance().ChangeScene(*scene));
    WaitFor(
        step, [&] { return Tarvel::DataManager::IsActiveScene(*scene); }, "scene " + want);
}

void Driver::WaitScreen(const Step& step) {
    const auto want = step.args["screen"].get<std::string>();
    WaitFor(
        step, [&] { return CurrentScreen() == want; }, "screen " + want);
}

void Driver::WaitScene(const Step& step) {
    const auto want = step.args["scene"].get<std::string>();
    WaitFor(
        step, [&] { return platform::engine::Scenes::ActiveScene().Name() == want; },
        "scene " + want);
}

void Driver::WaitObject(const Step& step) {
    const auto path = step.args["path"].get<std::string>();
    WaitFor(
        step,
        [&] {
            auto* o = FindPath(path);
            return o && o->ActiveInHierarchy();
        },
        "active object " + path);
}

void Driver::WaitUntil(const Step& step) {
    const json& a = step.args;
    WaitFor(
        step, [&] { return Matches(a, RecordOf(a)); },
        "record value " + RecordName(a) + " " + Want(a));
}

void Driver::Expect(const Step& step) {
    const json& a = step.args;
    const auto value = RecordOf(a);
    if (!Matches(a, value))
        throw StepFailure("expected " + RecordName(a) + " " + Want(a) + ", found " +
                          (value ? value->dump() : std::string("nothing")));
}

// A tap on the widget at the path, or a click that lands on no widget.
void Driver::TapStep(const Step& step) {
    if (step.args.contains("path")) {
        Tap(step.args["path"].get<std::string>());
    } else {
        platform::widgets::UIEvents::onClick.Invoke(nullptr);
        Frame();
    }
}

void Driver::TypeText(const Step& step) {
    const auto path = step.args["path"].get<std::string>();
    auto* o = FindPath(path);
    auto* field = o ? o->GetComponent<platform::widgets::InputField>() : nullptr;
    if (!field) throw StepFailure("no input field " + path);
    field->SetText(step.args["text"].get<std::string>());
    Frame();
}

void Driver::WebMessage(const Step& step) {
    bool sent = false;
    for (auto* view : Engine::FindObjectsOfType<platform::device::WebView>())
        if (view->Loaded() && view->InjectMessage(step.args["message"].get<std::string>()))
            sent = true;
    if (!sent) throw StepFailure("no loaded web page took the message");
    Frame();
}

namespace {

// Where a farm cell shows on the screen.
platform::Vector3 CellPoint(const json& cell) {
    auto* map = CurrentMap();
    if (!map || !map->MapCamera()) throw StepFailure("no farm map");
    const auto c = CellOf(cell);
    return map->MapCamera()->WorldToScreenPoint(c.Position());
}

}  // namespace

void Driver::TapCell(const Step& step) {
    using platform::engine::TouchPhase;
    const auto p = CellPoint(step.args["cell"]);
    Touch(static_cast<std::int32_t>(TouchPhase::Began), p.x, p.y);
    Touch(static_cast<std::int32_t>(TouchPhase::Ended), p.x, p.y);
}

// A finger drawn across the map from one cell to another in even steps.
void Driver::DragCell(const Step& step) {
    using platform::engine::TouchPhase;
    const auto from = CellPoint(step.args["from"]), to = CellPoint(step.args["to"]);
    const auto frames = std::max<std::int32_t>(2, NumberOf<std::int32_t>(step, "frames", 10));
    Touch(static_cast<std::int32_t>(TouchPhase::Began), from.x, from.y);
    for (std::int32_t i = 1; i <= frames; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(frames);
        Touch(static_cast<std::int32_t>(TouchPhase::Moved), from.x + (to.x - from.x) * t,
              from.y + (to.y - from.y) * t);
    }
    Touch(static_cast<std::int32_t>(TouchPhase::Ended), to.x, to.y);
}

void Driver::WaitFrames(const Step& step) {
    const auto frames = FramesOf(step, "seconds", 0);
    for (std::int64_t i = 0; i < frames; ++i) Frame();
}

// The virtual date moves on at once; the frame after it lets the objects see
// the new time.
void Driver::SkipTime(const Step& step) {
    const double seconds = NumberOf<double>(step, "seconds", 0);
    if (seconds < 0) throw StepFailure("field \"seconds\" is not a number within range");
    platform::Clock::Instance().AdvanceSeconds(seconds);
    skipped_ += seconds;
    Frame();
}

void Driver::SocialApp(const Step& step) {
    using platform::device::SocialService;
    const auto name = step.args["service"].get<std::string>();
    if (name != "line" && name != "twitter")
        throw StepFailure("no social application named " + name);
    platform::device::SocialPosting::Instance().SetResult(
        name == "line" ? SocialService::Line : SocialService::Twitter,
        step.args["installed"].get<bool>() ? platform::device::SocialPostResult::Success
                                           : platform::device::SocialPostResult::NotAvailable);
}

void Driver::Sync(const Step& step) {
    auto& dm = Tarvel::DataManager::Instance();
    Await(step, dm.userUpload());
}

void Driver::Save(const Step&) {
    Tarvel::DataManager::Instance().Owner->Save();
}

void Driver::ReadChapter(const Step& step) {
    const auto chapter = step.args["chapter"].get<std::int64_t>();
    auto failed = std::make_shared<bool>(false);
    Tarvel::UI::ReadChapterFromFarm(chapter, [failed] { *failed = true; });
    WaitFor(
        step,
        [&] {
            if (*failed) throw StepFailure("chapter " + std::to_string(chapter) + " did not open");
            return Tarvel::DataManager::IsActiveScene(Tarvel::SceneName::Story) &&
                   !Tarvel::DataManager::Instance().IsChangeScene();
        },
        "story scene");
}

// One frame; the picture is taken after the step like any other.
void Driver::Screenshot(const Step&) {
    Frame();
}

// The step actions by name, as a scenario's "do" names them.
const std::unordered_map<std::string, Driver::StepHandler>& Driver::StepHandlers() {
    static const std::unordered_map<std::string, StepHandler> handlers = {
        {"scene", &Driver::LoadScene},
        {"change_scene", &Driver::ChangeScene},
        {"wait_screen", &Driver::WaitScreen},
        {"wait_scene", &Driver::WaitScene},
        {"wait_object", &Driver::WaitObject},
        {"wait_until", &Driver::WaitUntil},
        {"expect", &Driver::Expect},
        {"tap", &Driver::TapStep},
        {"type", &Driver::TypeText},
        {"web_message", &Driver::WebMessage},
        {"tap_cell", &Driver::TapCell},
        {"drag", &Driver::DragCell},
        {"drag_widget", &Driver::DragWidget},
        {"wait", &Driver::WaitFrames},
        {"skip", &Driver::SkipTime},
        {"login", &Driver::Login},
        {"download", &Driver::Download},
        {"farm", &Driver::BuildFarm},
        {"measure", &Driver::Measure},
        {"seed_player", &Driver::SeedPlayer},
        {"own_player", &Driver::OwnPlayer},
        {"social_app", &Driver::SocialApp},
        {"sync", &Driver::Sync},
        {"save", &Driver::Save},
        {"read_chapter", &Driver::ReadChapter},
        {"pause", &Driver::PauseApp},
        {"screenshot", &Driver::Screenshot},
    };
    return handlers;
}

void Driver::RunStep(const Step& step) {
    const auto& handlers = StepHandlers();
    const auto handler = handlers.find(step.action);
    if (handler == handlers.end()) throw StepFailure("unknown action " + step.action);
    (this->*handler->second)(step);
}

// The screen: the cameras' world passes (the farm map), then the screens'
// widgets, which live in design pixels around the origin.
std::unique_ptr<platform::render::Canvas> Driver::Screen(double* drawSeconds) {
    using namespace platform::render;
    const auto start = Steady::now();
    if (RenderServer::BuiltFrame() != Engine::FrameCount()) RenderServer::Build();
    const auto w = platform::engine::Application::ScreenWidth();
    const auto h = platform::engine::Application::ScreenHeight();
    auto canvas = std::make_unique<Canvas>(w, h);
    canvas->Clear(platform::engine::Color::Black());
    for (View v : RenderServer::Views()) {
        if (v.target) continue;
        v.drawUi = false;
        canvas->DrawView(RenderServer::List(), v);
    }
    View ui = View::Orthographic({0, 0}, static_cast<float>(h) / 2, w, h);
    ui.drawWorld = false;
    ui.depth = 1000;
    canvas->DrawView(RenderServer::List(), ui);
    canvas->DrawGui(RenderServer::List());
    if (drawSeconds) *drawSeconds = Since(start);
    return canvas;
}

void Driver::ReleaseSpentCanvases() {
    std::vector<std::shared_ptr<platform::render::Canvas>> spent;
    {
        std::lock_guard lock(shotMu_);
        spent.swap(spentCanvases_);
    }
}

void Driver::WaitForCurtain() {
    auto covered = [] {
        if (Tarvel::DataManager::Instance().IsChangeScene()) return true;
        for (auto* c : Engine::FindObjectsOfType<Tarvel::CurtainAnimation>())
            if (c->Enabled() && c->Offset() < 1) return true;
        return false;
    };
    for (std::int64_t i = 0;
         i < static_cast<std::int64_t>(kCurtainWaitSeconds * kFrameRate) && covered(); ++i)
        Frame();
}

void Driver::WriteShot(const Step& step) {
    if (!step.curtain) WaitForCurtain();
    const std::string file = ShotFileName(step);
    // A step may change the screen after its last frame (the farm step dresses
    // its objects): the list is built again for the picture.
    const auto build = Steady::now();
    platform::render::RenderServer::Build();
    split_.renderList += Since(build);
    double draw = 0;
    std::shared_ptr<platform::render::Canvas> screen = Screen(&draw);
    split_.draw += draw;
    ReleaseSpentCanvases();
    const auto t = Steady::now();
    {
        std::unique_lock lock(shotMu_);
        shotDone_.wait(lock, [&] { return shotsInFlight_ < kShotsInFlight; });
        ++shotsInFlight_;
    }
    if (!shotWriters_) shotWriters_ = std::make_unique<platform::rx::ThreadPool>(3);
    // The encoder thread copies the picture out of the canvas, as the canvas
    // is no one else's from here.
    shotWriters_->Schedule([this, screen, path = (options_.out / file).string()]() mutable {
        std::string error;
        try {
            const auto picture = screen->ToTexture();
            {
                std::lock_guard lock(shotMu_);
                spentCanvases_.push_back(std::move(screen));
            }
            platform::render::Capture::WritePng(*picture, path);
        } catch (const std::exception& e) {
            error = path + ": " + e.what();
        }
        std::lock_guard lock(shotMu_);
        if (screen) spentCanvases_.push_back(std::move(screen));
        if (shotError_.empty()) shotError_ = error;
        --shotsInFlight_;
        shotDone_.notify_all();
    });
    split_.png += Since(t);
    // What the player reads on it, beside the picture.
    const auto w = platform::engine::Application::ScreenWidth();
    const auto h = platform::engine::Application::ScreenHeight();
    const ScreenReading reading = ReadScreen(platform::render::RenderServer::List(), w, h);
    const std::string texts = fs::path(file).replace_extension(".json").string();
    std::ofstream(options_.out / texts, std::ios::trunc)
        << json{{"screen", {{"width", w}, {"height", h}}}, {"reading", ReadingJson(reading)}}.dump(
               1)
        << '\n';
    Shot shot;
    shot.file = file;
    shot.step = std::to_string(step.number) + ". " + step.name;
    shot.gameTime = GameClock(Engine::Time() + skipped_);
    shot.textsFile = texts;
    for (const auto& t : reading.texts) shot.texts.push_back(t.text);
    shots_.push_back(std::move(shot));
}

// The active objects by path, one a line, to help with writing the paths of
// a scenario.
void Driver::WriteObjects() {
    std::ofstream out(options_.out / "objects.txt", std::ios::trunc);
    std::function<void(SceneObject&, const std::string&)> walk = [&](SceneObject& o,
                                                                     const std::string& at) {
        if (!o.ActiveInHierarchy()) return;
        const std::string path = at.empty() ? o.Name() : at + "/" + o.Name();
        out << path;
        if (o.GetComponent<platform::widgets::Button>()) out << "  [button]";
        if (o.GetComponent<platform::widgets::InputField>()) out << "  [input]";
        out << '\n';
        for (SceneObject* c : o.Children()) walk(*c, path);
    };
    for (SceneObject* root : Engine::RootObjects()) walk(*root, "");
}

void Driver::WaitForShots() {
    const auto t = Steady::now();
    std::unique_lock lock(shotMu_);
    shotDone_.wait(lock, [&] { return shotsInFlight_ == 0; });
    std::vector<std::shared_ptr<platform::render::Canvas>> spent;
    spent.swap(spentCanvases_);
    lock.unlock();
    spent.clear();
    split_.png += Since(t);
    if (!shotError_.empty()) throw StepFailure("a screenshot was not written: " + shotError_);
}

void Driver::WriteIndex(const std::string& title) {
    std::ofstream(options_.out / "index.html", std::ios::trunc) << IndexHtml(title, shots_);
}

DayFigures Driver::Run(const Scenario& scenario) {
    fs::create_directories(options_.out);
    for (const auto& entry : fs::directory_iterator(options_.out))
        if (entry.path().extension() == ".png" ||
            (entry.path().extension() == ".json" && IsShotFile(entry.path())))
            fs::remove(entry.path());
    DayFigures figures;
    const auto start = Steady::now();
    const double gameStart = Engine::Time();
    const std::int64_t frameStart = Engine::FrameCount();
    const auto total = scenario.steps.size();
    for (const Step& step : scenario.steps) {
        if (options_.progress) {
            char line[96];
            std::snprintf(line, sizeof line, "[%2d/%zu] game %s  real %5.1f s  ", step.number,
                          total, GameClock(Engine::Time() - gameStart + skipped_).c_str(),
                          Since(start));
            *options_.progress << line << step.name << std::endl;
        }
        stepNumber_ = step.number;
        try {
            RunStep(step);
            if (step.shot) WriteShot(step);
        } catch (const std::exception& e) {
            WriteObjects();
            try {
                WaitForShots();
            } catch (const std::exception&) {
                // The failing step is the news; its pictures are written as far as they go.
            }
            WriteIndex(scenario.name + " (stopped at step " + std::to_string(step.number) + ")");
            throw StepFailure("step " + std::to_string(step.number) + " \"" + step.name +
                              "\" failed: " + e.what() + " (the active objects are listed in " +
                              (options_.out / "objects.txt").string() + ")");
        }
        ++figures.steps;
    }
    WaitForShots();
    WriteIndex(scenario.name);
    figures.realSeconds = Since(start);
    figures.gameSeconds = Engine::Time() - gameStart + skipped_;
    figures.frames = Engine::FrameCount() - frameStart;
    figures.shots = static_cast<std::int64_t>(shots_.size());
    figures.split = split_;
    figures.sceneMemory = sceneMemory_;
    return figures;
}

}  // namespace tarvel_play
