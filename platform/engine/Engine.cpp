/*
 * Drives scene objects and components through their lives, one frame at a time, around a single
 * shared EngineState. Frame advances the game clock and the frame number, then runs queued work,
 * after-load entry points, starts, updates, routines and due destructions in that order, and
 * cleans up last. Destruction has two stages: hooks run and links are cut first, while the memory
 * waits in a graveyard until Cleanup. Hooks may create, move or destroy objects while a list is
 * being walked, so the walks use copies, weak pointers, or indices with a count taken beforehand.
 * Flags are set before the hooks they belong to, which keeps re-entrant calls from repeating them.
 */
#include "platform/engine/Engine.h"

#include <cxxabi.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <typeinfo>
#include <utility>

#include "platform/base/Clock.h"
#include "platform/base/Errors.h"
#include "platform/base/Log.h"
#include "platform/engine/AfterLoad.h"
#include "platform/engine/EngineInternal.h"
#include "platform/engine/Input.h"
#include "platform/engine/MainThread.h"
#include "platform/rx/Dispatcher.h"
#include "platform/rx/ErrorSink.h"
#include "platform/rx/Scheduler.h"

namespace platform::engine {

namespace {

// Default-constructed (no thread) until the first frame.
std::atomic<std::thread::id> gMainThread{};

}  // namespace

// Until a frame has recorded its thread, the stored id is the empty one and any thread passes;
// Reset brings that state back.
bool IsMainThread() {
    const auto main = gMainThread.load();
    return main == std::thread::id{} || main == std::this_thread::get_id();
}

#ifndef NDEBUG
// Built only without NDEBUG. It throws before the caller has changed any state, since the callers
// here check first or after mere reads.
void AssertMainThread(const char* what) {
    if (!IsMainThread())
        throw InvalidOperationException(std::string(what) + " was called off the main thread");
}
#endif

namespace detail {

namespace {

void InstallErrorSink() {
    rx::SetErrorSink([](const std::string& message) { Log::Error(message); });
}

// The demangler allocates its result with malloc, so it is copied into the string and then
// released with free. A name it cannot read is returned as it came; freeing null does nothing.
std::string Demangle(const char* name) {
    int status = 0;
    char* out = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string result = (status == 0 && out) ? out : name;
    std::free(out);
    return result;
}

// Bounds both the passes over an object's components and the frame end's passes over queued
// destructions, so hooks that keep adding work cannot hold a frame forever.
constexpr int kMaxDestroyPasses = 64;
constexpr std::int64_t kCompactEvery = 64;

}  // namespace

// Runs inside the initialisation of the static in State, so nothing here may call State. The kept
// scene is left out of loadedScenes, which is why RootObjects and Reset deal with it separately.
// activeScene is a plain pointer; the list owns the scene.
EngineState::EngineState() {
    auto first = std::make_shared<Scene>();
    first->name_ = "Untitled";
    first->loaded_ = true;
    loadedScenes.push_back(first);
    activeScene = first.get();
    keptScene = std::make_shared<Scene>();
    keptScene->name_ = "KeptAcrossLoads";
    keptScene->loaded_ = true;
    InstallErrorSink();
}

EngineState& State() {
    static EngineState s;
    return s;
}

std::string Core::Describe(const Component& c) {
    std::string type = Demangle(typeid(c).name());
    if (!c.object_) return type;
    return type + " on '" + c.object_->Name() + "'";
}

// An exception ends only the piece of work passed in, so the rest of a frame goes on.
// NotifyFailure is called inside the handlers because current_exception is set only there.
void Core::GuardAny(const std::string& where, const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        Log::Error(where + " failed: " + e.what());
        NotifyFailure(std::current_exception());
    } catch (...) {
        Log::Error(where + " failed: unknown error");
        NotifyFailure(std::current_exception());
    }
}

void Core::Create(Component& c) {
    MayStart();
    if (c.created_ || c.destroying_) return;
    // Set before the hook, so a nested Activate from OnCreate does not create the component again,
    // and a hook that throws is not retried.
    c.created_ = true;
    Guard(c, "OnCreate", [&] { c.OnCreate(); });
}

// Needs a created component. enableCalled_ records that OnEnable was begun, so each OnEnable is
// matched by at most one OnDisable, whatever enabled_ has become since.
void Core::Enable(Component& c) {
    MayStart();
    if (!c.created_ || c.enableCalled_ || c.destroying_ || !c.enabled_ ||
        !c.object_->ActiveInHierarchy())
        return;
    c.enableCalled_ = true;
    Guard(c, "OnEnable", [&] { c.OnEnable(); });
}

// Does not look at destroying_, unlike Enable, because DestroyComponentNow sets that flag first
// and still needs OnDisable to run.
void Core::Disable(Component& c) {
    if (!c.enableCalled_) return;
    c.enableCalled_ = false;
    Guard(c, "OnDisable", [&] { c.OnDisable(); });
}

// While a build is open the component is only queued, so its hooks see the finished structure. The
// queue holds weak pointers: a component that dies before the build ends is simply passed over.
// Enable checks activity again, since OnCreate may have switched the object off.
void Core::Activate(Component& c) {
    MayStart();
    if (c.destroying_) return;
    if (State().buildDepth > 0) {
        State().buildPending.push_back(c.weak_from_this());
        return;
    }
    if (!c.object_->ActiveInHierarchy()) return;
    Create(c);
    Enable(c);
}

// A root counts as having an active parent; a parent under destruction counts as inactive even
// before its own flag is cleared.
bool Core::ComputeParentActive(const SceneObject& o) {
    return o.parent_ ? o.parent_->activeInHierarchy_ && !o.parent_->destroying_ : true;
}

// Carries a change of activity down the tree. Where the computed value equals the stored one it
// stops, as the subtree below already agrees: with an inactive parent, switching activeSelf_ on
// changes nothing further down.
void Core::Propagate(SceneObject& o, bool parentActive) {
    const bool now = parentActive && o.activeSelf_ && !o.destroying_;
    if (now == o.activeInHierarchy_) return;
    o.activeInHierarchy_ = now;
    if (now) MayStart();
    // A copy of the owning pointers: hooks may add or remove components, which would invalidate
    // iterators of the live list, and one removed meanwhile must stay alive for the loop.
    const auto components = o.components_;
    for (const auto& c : components) {
        if (c->destroying_) continue;
        if (now) {
            Activate(*c);
        } else {
            // Routines end for good here, before OnDisable runs; becoming active again does not
            // bring them back.
            StopRoutines(*c);
            Disable(*c);
        }
        // A hook changed the object's activity again: that call did the rest.
        if (o.activeInHierarchy_ != now || o.destroying_) return;
    }
    const auto children = o.children_;
    for (const auto& child : children) {
        // A hook may have moved this child elsewhere since the copy was made; its activity no
        // longer follows from this object.
        if (child->parent_ != &o) continue;
        Propagate(*child, now);
        if (o.activeInHierarchy_ != now || o.destroying_) return;
    }
}

// Only marks the routines, which State still lists until Cleanup. One in the middle of a step
// finishes that step, and RunRoutineStep then sees the mark.
void Core::StopRoutines(Component& c) {
    for (auto& w : c.routines_)
        if (auto r = w.lock()) r->stopped = true;
    c.routines_.clear();
}

// The order matters: the flag stops re-entry, routines end, OnDisable comes before OnDestroy, and
// subscriptions are disposed after both hooks so the hooks can still use them.
void Core::DestroyComponentNow(Component& c) {
    if (c.destroying_) return;
    c.destroying_ = true;
    // Erasing the component from its object's list may drop the last other owner, so this pointer
    // carries it into the graveyard.
    auto keep = c.shared_from_this();
    StopRoutines(c);
    Disable(c);
    // A component that never reached OnCreate, such as one still waiting for a build to end, gets
    // no OnDestroy.
    if (c.created_) Guard(c, "OnDestroy", [&] { c.OnDestroy(); });
    DisposeAll(c.disposables_);
    c.destroyed_ = true;
    if (c.object_) {
        auto& list = c.object_->components_;
        list.erase(std::remove(list.begin(), list.end(), keep), list.end());
    }
    State().graveyard.push_back(keep);
}

// Children go first, then components, subscriptions and finally the link to the parent or scene,
// so a component's OnDestroy can still reach its object's place in the tree. The children are
// copied because each one detaches itself from the live list.
void Core::DestroyObjectNow(SceneObject& o) {
    if (o.destroying_) return;
    o.destroying_ = true;
    auto keep = o.shared_from_this();
    const auto children = o.children_;
    for (const auto& child : children) DestroyObjectNow(*child);
    // Repeated for components that the destroy steps themselves add; one whose
    // destruction is already under way (it is destroying this object from its
    // own OnDestroy) finishes on its own.
    for (int pass = 0; pass < kMaxDestroyPasses; ++pass) {
        std::vector<std::shared_ptr<Component>> rest;
        for (const auto& c : o.components_)
            if (!c->destroying_) rest.push_back(c);
        if (rest.empty()) break;
        for (const auto& c : rest) DestroyComponentNow(*c);
    }
    DisposeAll(o.disposables_);
    Detach(o);
    o.activeInHierarchy_ = false;
    State().graveyard.push_back(keep);
}

std::shared_ptr<SceneObject> Core::NewObject(std::string name) {
    return std::make_shared<SceneObject>(SceneObject::Token{}, std::move(name));
}

// Does not take the object out of a list it is already in: an attached one must go through Detach
// first, or two lists would own it.
void Core::AttachRoot(Scene& scene, std::shared_ptr<SceneObject> o) {
    o->parent_ = nullptr;
    o->transform_.Touch();
    o->scene_ = &scene;
    o->kept_ = &scene == State().keptScene.get();
    scene.roots_.push_back(std::move(o));
}

// Returns an owning pointer because the list it is erased from may be its only owner; dropping the
// result can free the object. The list to search is the parent's when there is one, otherwise the
// scene's.
std::shared_ptr<SceneObject> Core::Detach(SceneObject& o) {
    auto self = o.shared_from_this();
    auto take = [&](std::vector<std::shared_ptr<SceneObject>>& list) {
        list.erase(std::remove(list.begin(), list.end(), self), list.end());
    };
    if (o.parent_)
        take(o.parent_->children_);
    else if (o.scene_)
        take(o.scene_->roots_);
    o.parent_ = nullptr;
    o.transform_.Touch();
    o.scene_ = nullptr;
    return self;
}

Scene& Core::TargetScene() {
    auto& s = State();
    return s.buildingScene ? *s.buildingScene : *s.activeScene;
}

void Core::BeginBuild() {
    ++State().buildDepth;
}

// Only the outermost end releases the queue: with two nested builds the depth goes from 2 to 1 and
// returns, then from 1 to 0 and activates the components in the order they were queued.
void Core::EndBuild() {
    auto& s = State();
    if (--s.buildDepth > 0) return;
    // Taken out first: hooks may build templates of their own.
    auto pending = std::move(s.buildPending);
    // A moved-from vector is valid but not promised to be empty, hence the explicit clear here and
    // in the other places that take a list out.
    s.buildPending.clear();
    for (auto& w : pending)
        if (auto c = w.lock()) Activate(*c);
}

void Core::AddDisposable(std::vector<rx::Disposable>& list, std::size_t& pruneAt,
                         rx::Disposable d) {
    list.push_back(std::move(d));
    if (list.size() >= pruneAt) {
        // Long-lived objects collect many finished subscriptions; drop those.
        std::erase_if(list, [](const rx::Disposable& x) { return !x || x->IsDisposed(); });
        // Doubling keeps the cost of pruning low. With a limit of 8, an eighth entry triggers a
        // sweep: if 5 survive the next limit is 10, if all 8 do it is 16.
        pruneAt = std::max<std::size_t>(8, list.size() * 2);
    }
}

// The list is taken out first, so a Dispose that reaches back to the owner cannot disturb the
// loop. Each one is guarded separately, so a failure does not leave the later subscriptions
// running.
void Core::DisposeAll(std::vector<rx::Disposable>& list) {
    auto items = std::move(list);
    list.clear();
    for (auto& d : items)
        if (d) GuardAny("disposing a subscription", [&] { d->Dispose(); });
}

bool Core::WaitOver(const RoutineState& r) {
    const auto& s = State();
    // A routine moves at most one step a frame, whatever it waits for; even a wait of zero seconds
    // lasts until the next frame.
    if (r.waitStartFrame >= s.frame) return false;
    switch (r.wait.GetKind()) {
        case RoutineStep::Kind::NextFrame:
            return true;
        case RoutineStep::Kind::Seconds:
            // Game time grows in fractional steps such as 1/30 s, so a wait may read a hair short
            // of its length; the tolerance keeps it from costing one more frame.
            return Engine::Time() - r.waitStartTime +
                       rx::MainThreadDispatcher::kGameTimeTolerance >=
                   r.wait.WaitSeconds();
        case RoutineStep::Kind::Frames:
            // A step that ended in frame 10 and waits 3 frames goes on in frame 13. Waits of 0 and
            // 1 both go on in frame 11 because of the check above.
            return s.frame >= r.waitStartFrame + r.wait.WaitFrames();
        case RoutineStep::Kind::Until:
            // An empty predicate counts as met. One that throws is caught in RunRoutines, which
            // ends the routine.
            return !r.wait.Predicate() || r.wait.Predicate()();
        case RoutineStep::Kind::Done:
            return false;
    }
    return false;
}

void Core::RunRoutineStep(RoutineState& r) {
    // While this is set, RunRoutines will not enter the routine again from inside its own step,
    // and Cleanup will not drop its state.
    r.executing = true;
    // Done is the default so that a step which throws ends the routine instead of being run again.
    RoutineStep next = RoutineStep::Done();
    try {
        next = r.routine.Step();
    } catch (const std::exception& e) {
        Log::Error("routine of " + Core::Describe(*r.host) + " failed: " + e.what());
        NotifyFailure(std::current_exception());
    } catch (...) {
        Log::Error("routine of " + Core::Describe(*r.host) + " failed: unknown error");
        NotifyFailure(std::current_exception());
    }
    r.executing = false;
    // The step may have stopped its own routine, for instance by deactivating its host; the wait
    // it returned is then ignored.
    if (r.stopped || next.GetKind() == RoutineStep::Kind::Done) {
        r.stopped = true;
        return;
    }
    r.wait = std::move(next);
    r.waitStartTime = Engine::Time();
    r.waitStartFrame = State().frame;
}

void Core::RunRoutines() {
    // Steps can start further routines. Those join the live list only and get their first look
    // here in the next frame.
    const auto snapshot = State().routines;
    for (const auto& r : snapshot) {
        if (r->stopped || r->executing) continue;
        bool over = false;
        try {
            over = WaitOver(*r);
        } catch (const std::exception& e) {
            Log::Error("routine wait of " + Core::Describe(*r->host) + " failed: " + e.what());
            r->stopped = true;
        } catch (...) {
            Log::Error("routine wait of " + Core::Describe(*r->host) + " failed: unknown error");
            r->stopped = true;
        }
        if (over && !r->stopped) RunRoutineStep(*r);
    }
}

// Destroy hooks may queue more destructions; these are handled in further passes of the same
// frame, until nothing is due or the pass limit is reached.
void Core::EndOfFrame() {
    auto& s = State();
    for (int pass = 0; pass < kMaxDestroyPasses && !s.pendingDestroy.empty(); ++pass) {
        std::vector<PendingDestroy> due;
        std::vector<PendingDestroy> later;
        const double now = Engine::Time() + rx::MainThreadDispatcher::kGameTimeTolerance;
        // A negative time means due now. The tolerance lets a timed one go in the frame its time
        // is reached despite rounding.
        for (auto& p : s.pendingDestroy)
            (p.dueTime < 0 || p.dueTime <= now ? due : later).push_back(p);
        if (due.empty()) break;
        // Replaced before any hook runs, so what the hooks queue is added to the remaining entries
        // and not lost.
        s.pendingDestroy = std::move(later);
        for (auto& p : due) {
            if (auto o = p.object.lock())
                Core::DestroyObjectNow(*o);
            else if (auto c = p.component.lock())
                Core::DestroyComponentNow(*c);
        }
    }
}

std::vector<std::shared_ptr<Component>> Core::Live(
    const std::vector<std::weak_ptr<Component>>& list) {
    std::vector<std::shared_ptr<Component>> out;
    out.reserve(list.size());
    for (auto& w : list)
        if (auto c = w.lock(); c && !c->IsDestroyed()) out.push_back(std::move(c));
    return out;
}

std::vector<std::shared_ptr<Component>> Core::LiveComponents() {
    return Live(State().components);
}

// Gives waiting components their single OnStart. The list is scanned only when startChanges has
// moved since the last scan, so quiet frames cost nothing.
void Core::StartPhase() {
    auto& s = State();
    if (s.starting.empty() || s.startChanges == s.startChangesSeen) return;
    const std::uint64_t changes = s.startChanges;
    // Those added while it runs wait for the next frame: the count is taken
    // first (the list may grow, so each is read by its index).
    const std::size_t count = s.starting.size();
    bool started = false;
    for (std::size_t i = 0; i < count; ++i) {
        const auto c = s.starting[i].lock();
        if (!c || c->destroying_ || !c->created_ || c->started_ || !c->enabled_ ||
            !c->object_->ActiveInHierarchy())
            continue;
        c->started_ = true;
        started = true;
        Guard(*c, "OnStart", [&] { c->OnStart(); });
    }
    // Those still waiting (disabled or inactive) stay, in order; the gone
    // ones leave with the frame end's compaction when nothing started.
    if (started)
        std::erase_if(s.starting, [](const std::weak_ptr<Component>& w) {
            const auto c = w.lock();
            return !c || c->started_ || c->destroying_;
        });
    // The count read at the start is stored, not the present one. If it was 7 and an OnStart
    // raised it to 8, then 7 is stored and the next frame scans again.
    s.startChangesSeen = changes;
}

// updateFrame, updateAt and updateDone publish how far the phase has come; PauseUpdates and
// ResumeUpdates depend on them.
void Core::UpdatePhase() {
    // Those made during the phase wait for the next frame: the count is taken
    // first. Nothing leaves the list before the frame's end (a component
    // destroyed meanwhile is kept until then and reads as destroyed).
    auto& s = State();
    // A reference used only by index, because an OnUpdate may add components and make the vector
    // reallocate.
    auto& list = s.updaters;
    const std::size_t count = list.size();
    s.updateFrame = s.frame;
    s.updateAt = 0;
    s.updateDone = false;
    for (std::size_t i = 0; i < count; ++i) {
        // A paused one is passed by without reading the component.
        if (list[i].pausedAfter >= 0) continue;
        s.updateAt = i;
        const auto c = list[i].component.lock();
        if (!c || c->IsDestroyed() || c->destroying_ || !c->started_ || !c->enabled_ ||
            !c->object_->ActiveInHierarchy())
            continue;
        Guard(*c, "OnUpdate", [&] { c->OnUpdate(); });
    }
    s.updateDone = true;
}

// A binary search, so the updaters must stay sorted by rising order; erasing entries keeps that.
// The pointer points into the vector and is good only until the list changes. A component without
// updates gives null.
EngineState::Updater* Core::UpdaterOf(const Component& c) {
    auto& list = State().updaters;
    const auto at = std::lower_bound(
        list.begin(), list.end(), c.updateOrder_,
        [](const EngineState::Updater& u, std::uint64_t order) { return u.order < order; });
    return at != list.end() && at->order == c.updateOrder_ && c.updates_ ? &*at : nullptr;
}

// Tells components only when the state really changes, so two pauses in a row send one OnPause.
// Disabled components on active objects are told too, since enabled_ is not checked.
void Core::SendPause(bool paused) {
    auto& s = State();
    if (s.paused == paused) return;
    s.paused = paused;
    for (const auto& c : LiveComponents()) {
        if (c->destroying_ || !c->created_ || !c->object_->ActiveInHierarchy()) continue;
        Guard(*c, "OnPause", [&] { c->OnPause(paused); });
    }
}

// A target already destroyed will not dispose anything later, so the subscription is disposed at
// once. The handle comes back either way, and a null one passes through.
rx::Disposable Core::Bind(SceneObject& o, rx::Disposable d) {
    if (!d) return d;
    if (o.IsDestroyed()) {
        d->Dispose();
        return d;
    }
    AddDisposable(o.disposables_, o.pruneAt_, d);
    return d;
}

rx::Disposable Core::Bind(Component& c, rx::Disposable d) {
    if (!d) return d;
    if (c.IsDestroyed()) {
        d->Dispose();
        return d;
    }
    AddDisposable(c.disposables_, c.pruneAt_, d);
    return d;
}

void Core::Cleanup() {
    auto& s = State();
    std::erase_if(s.routines, [](const auto& r) { return r->stopped && !r->executing; });
    // Taken out before it is emptied: destructors run during the clear, and anything they send to
    // the graveyard must land in a different vector. Weak pointers expire only once this is done,
    // so the compaction follows it.
    auto graveyard = std::move(s.graveyard);
    s.graveyard.clear();
    const bool freed = !graveyard.empty();
    graveyard.clear();
    // The lists skip expired entries as they go: they are compacted after
    // frames that freed something (and now and then for any other end).
    if (freed || s.frame % kCompactEvery == 0) {
        const auto expired = [](const std::weak_ptr<Component>& w) { return w.expired(); };
        std::erase_if(s.components, expired);
        std::erase_if(s.updaters,
                      [](const EngineState::Updater& u) { return u.component.expired(); });
        std::erase_if(s.starting, expired);
    }
    // A retired scene is kept while objects still point at it (its roots).
    std::erase_if(s.retiredScenes, [](const auto& scene) { return scene->roots_.empty(); });
}

}  // namespace detail

using detail::Core;
using detail::State;

// The returned pointer does not own the object; the parent's child list or the scene's root list
// does. A child starts with its parent's activity, while a root is placed in the scene being
// built, if there is one, or else in the active scene.
SceneObject* Engine::CreateObject(std::string name, SceneObject* parent) {
    AssertMainThread("Engine::CreateObject");
    if (parent && parent->IsDestroyed())
        throw InvalidOperationException("Cannot create a child of a destroyed object");
    auto o = Core::NewObject(std::move(name));
    if (parent) {
        o->parent_ = parent;
        o->activeInHierarchy_ = parent->ActiveInHierarchy();
        parent->children_.push_back(o);
    } else {
        Core::AttachRoot(Core::TargetScene(), o);
    }
    return o.get();
}

// Only queues: the object stays usable until the frame's EndOfFrame. destroyPending_ keeps a
// repeated call from queueing it twice.
void Engine::Destroy(SceneObject* object) {
    AssertMainThread("Engine::Destroy");
    if (!object || object->destroying_ || object->destroyPending_) return;
    object->destroyPending_ = true;
    State().pendingDestroy.push_back({object->weak_from_this(), {}, -1});
}

void Engine::Destroy(SceneObject* object, double delaySeconds) {
    AssertMainThread("Engine::Destroy");
    // Written as a negation so that NaN, like zero and negative delays, takes the untimed path.
    if (!(delaySeconds > 0)) return Destroy(object);
    if (!object || object->destroying_) return;
    // destroyPending_ is left alone, so an untimed Destroy can still come first; the timed entry
    // then finds the object gone or already destroying. At game time 2.0 a delay of 0.5 is due at
    // 2.5.
    State().pendingDestroy.push_back({object->weak_from_this(), {}, Time() + delaySeconds});
}

void Engine::Destroy(Component* component) {
    AssertMainThread("Engine::Destroy");
    if (!component || component->destroying_ || component->destroyPending_) return;
    component->destroyPending_ = true;
    State().pendingDestroy.push_back({{}, component->weak_from_this(), -1});
}

// Hooks run before this returns, but the memory stays in the graveyard until that is emptied.
void Engine::DestroyImmediate(SceneObject* object) {
    AssertMainThread("Engine::DestroyImmediate");
    if (object) Core::DestroyObjectNow(*object);
}

void Engine::DestroyImmediate(Component* component) {
    AssertMainThread("Engine::DestroyImmediate");
    if (component) Core::DestroyComponentNow(*component);
}

// Keeping works on whole trees: the root is moved to the kept scene, along with all that hangs
// below it.
void Engine::KeepAcrossSceneLoads(SceneObject* object) {
    AssertMainThread("Engine::KeepAcrossSceneLoads");
    if (!object || object->IsDestroyed()) return;
    SceneObject* root = object->Root();
    if (root->kept_) return;
    auto self = Core::Detach(*root);
    Core::AttachRoot(*State().keptScene, std::move(self));
}

void Engine::KeepAcrossSceneLoads(Component* component) {
    if (component) KeepAcrossSceneLoads(&component->Object());
}

void Engine::Frame() {
    auto& s = State();
    if (s.inFrame) throw InvalidOperationException("Engine::Frame called inside a frame");
    AssertMainThread("Engine::Frame");
    // The thread of the first frame becomes the main thread, for later frames and for the asserts.
    if (gMainThread.load() == std::thread::id{}) gMainThread.store(std::this_thread::get_id());
    s.inFrame = true;
    // A destructor clears the flag on every way out; left set by an exception, it would make later
    // calls to Frame and Reset throw.
    struct Leave {
        ~Leave() { State().inFrame = false; }
    } leave;

    // Game time moves by a fixed step, not by measured time: 1/30 s a frame at a target of 30,
    // however long the frame really takes.
    Clock::Instance().AdvanceGameTime(1.0 / TargetFrameRate());
    ++s.frame;
    Input::BeginFrame();
    // Deterministic worker mode: the work queued for the workers runs here, in
    // order, so that its results reach this frame's main-thread queue.
    Core::GuardAny("deterministic workers", [] { rx::Scheduler::RunDeterministicWork(); });
    Core::GuardAny("main-thread dispatcher",
                   [&] { rx::MainThreadDispatcher::Instance().Tick(s.frame); });
    Core::RunSceneWork();
    // The after-load entry points (AfterLoad.h); they may add further ones:
    // indices, not iterators.
    for (std::size_t i = 0; i < s.afterLoad.size(); ++i) {
        if (s.afterLoad[i].ran) continue;
        // Marked before the call, so an entry point that fails is not tried again in later frames.
        s.afterLoad[i].ran = true;
        // A copy: the entry point may add to the list it lives in.
        const std::function<void()> entryPoint = s.afterLoad[i].entryPoint;
        Core::GuardAny("after-load entry point " + s.afterLoad[i].name, entryPoint);
    }
    Core::StartPhase();
    if (s.beforeUpdateHook) Core::GuardAny("before-update hook", s.beforeUpdateHook);
    Core::UpdatePhase();
    Core::RunRoutines();
    // Comes after updates and routines, so what they destroy goes in this same frame, and before
    // Cleanup, which frees it.
    Core::EndOfFrame();
    Core::Cleanup();
    if (s.frameEndHook) Core::GuardAny("frame-end hook", s.frameEndHook);
}

// Hands back the previous hook, so a caller can restore it or call it from the new one.
std::function<void()> Engine::SetFrameEndHook(std::function<void()> hook) {
    return std::exchange(State().frameEndHook, std::move(hook));
}

std::function<void()> Engine::SetBeforeUpdateHook(std::function<void()> hook) {
    return std::exchange(State().beforeUpdateHook, std::move(hook));
}

// Accepted only from the component whose OnUpdate is running now. pausedAfter then holds the last
// frame it was updated in, from which ResumeUpdates counts.
bool Engine::PauseUpdates(Component& component) {
    auto& s = State();
    detail::EngineState::Updater* u = detail::Core::UpdaterOf(component);
    if (!u || u->pausedAfter >= 0 || s.updateFrame != s.frame || s.updateDone ||
        &s.updaters[s.updateAt] != u)
        return false;
    u->pausedAfter = s.frame;
    return true;
}

std::int64_t Engine::ResumeUpdates(Component& component) {
    auto& s = State();
    detail::EngineState::Updater* u = detail::Core::UpdaterOf(component);
    if (!u || u->pausedAfter < 0) return 0;
    const auto index = static_cast<std::size_t>(u - s.updaters.data());
    // The last frame whose update phase has gone past its place.
    const bool passed = s.updateFrame == s.frame && (s.updateDone || s.updateAt > index);
    // Paused in frame 10 and resumed in frame 14: if the phase has passed its place, frames 11 to
    // 14 were missed and 4 is returned; if not, it returns 3, and the component can still update
    // in frame 14.
    const std::int64_t through = passed ? s.frame : s.frame - 1;
    // Resuming within the very update that paused gives a through of one frame less than
    // pausedAfter; the floor turns that into 0.
    const std::int64_t left = std::max<std::int64_t>(0, through - u->pausedAfter);
    u->pausedAfter = -1;
    return left;
}

// The first entry under a name wins; a later one with the same name is dropped without notice.
void AfterLoad::Add(const std::string& name, std::function<void()> entryPoint) {
    auto& s = State();
    for (const auto& e : s.afterLoad)
        if (e.name == name) return;
    s.afterLoad.push_back({name, std::move(entryPoint), false});
}

// Already true while the entry point itself runs, as Frame sets the mark first; an unknown name
// gives false.
bool AfterLoad::HasRun(const std::string& name) {
    for (const auto& e : State().afterLoad)
        if (e.name == name) return e.ran;
    return false;
}

void Engine::Reset() {
    auto& s = State();
    if (s.inFrame) throw InvalidOperationException("Engine::Reset called inside a frame");
    AssertMainThread("Engine::Reset");
    // Lets the next Frame come from a different thread, which then becomes the main one.
    gMainThread.store(std::thread::id{});
    s.sceneWork.clear();
    s.afterLoad.clear();
    s.pendingDestroy.clear();
    // An open build would otherwise make Activate go on queueing components during and after the
    // teardown.
    s.buildDepth = 0;
    s.buildPending.clear();
    // Walks a copy, since hooks run by the destruction may change the list of loaded scenes.
    for (auto& scene : std::vector<std::shared_ptr<Scene>>(s.loadedScenes))
        Core::DestroySceneObjects(*scene);
    Core::DestroySceneObjects(*s.keptScene);
    for (auto& r : s.routines) r->stopped = true;
    s.routines.clear();
    // Cleared a second time because destroy hooks may have queued more; those entries must not
    // reach the next run.
    s.pendingDestroy.clear();
    auto graveyard = std::move(s.graveyard);
    s.graveyard.clear();
    graveyard.clear();
    s.components.clear();
    s.starting.clear();
    // startChanges is not reset, so this is set to the largest value, which a real count will not
    // match, and the next StartPhase cannot be skipped by chance.
    s.startChangesSeen = ~std::uint64_t{0};
    s.updaters.clear();
    s.updateFrame = -1;
    s.updateDone = false;
    Core::ResetScenes();
    s.frame = 0;
    s.targetFrameRate = 30;
    s.qualityLevel = 0;
    s.paused = false;
    Input::Reset();
    rx::MainThreadDispatcher::Instance().Reset();
    Clock::Instance().ResetGameTime();
    detail::InstallErrorSink();
}

std::int64_t Engine::FrameCount() {
    return State().frame;
}
double Engine::Time() {
    return Clock::Instance().GameTime();
}
// The fixed step of game time at the target rate, not the time the last frame took.
float Engine::DeltaTime() {
    return 1.0f / static_cast<float>(TargetFrameRate());
}
bool Engine::InFrame() {
    return State().inFrame;
}

void Engine::SetTargetFrameRate(std::int32_t fps) {
    State().targetFrameRate = fps;
}
std::int32_t Engine::TargetFrameRate() {
    const auto fps = State().targetFrameRate;
    // Zero and negative rates are stored as given but read as 30, which keeps the divisions in
    // Frame and DeltaTime valid.
    return fps > 0 ? fps : 30;
}

void Engine::SetQualityLevel(std::int32_t level, bool /*applyExpensiveChanges*/) {
    State().qualityLevel = level;
}
std::int32_t Engine::QualityLevel() {
    return State().qualityLevel;
}

void Engine::Pause() {
    Core::SendPause(true);
}
void Engine::Resume() {
    Core::SendPause(false);
}
bool Engine::IsPaused() {
    return State().paused;
}

// Loaded scenes come first and the kept scene last, so the single-result searches below prefer an
// object in a loaded scene.
std::vector<SceneObject*> Engine::RootObjects() {
    std::vector<SceneObject*> out;
    for (const auto& scene : State().loadedScenes)
        for (const auto& r : scene->roots_) out.push_back(r.get());
    for (const auto& r : State().keptScene->roots_) out.push_back(r.get());
    return out;
}

std::vector<SceneObject*> Engine::FindObjectsWithTag(const std::string& tag) {
    std::vector<SceneObject*> out;
    for (SceneObject* r : RootObjects())
        r->Visit(false, [&](SceneObject& o) {
            if (o.CompareTag(tag)) out.push_back(&o);
            return true;
        });
    return out;
}

SceneObject* Engine::FindWithTag(const std::string& tag) {
    for (SceneObject* r : RootObjects()) {
        SceneObject* found = nullptr;
        r->Visit(false, [&](SceneObject& o) {
            if (o.CompareTag(tag)) found = &o;
            return found == nullptr;
        });
        if (found) return found;
    }
    return nullptr;
}

SceneObject* Engine::FindObject(const std::string& name) {
    for (SceneObject* r : RootObjects()) {
        SceneObject* found = nullptr;
        r->Visit(false, [&](SceneObject& o) {
            if (o.Name() == name) found = &o;
            return found == nullptr;
        });
        if (found) return found;
    }
    return nullptr;
}

// Ties the subscription to the object's life: DestroyObjectNow disposes what was bound, after the
// components are gone.
rx::Disposable AddTo(rx::Disposable disposable, SceneObject& object) {
    return Core::Bind(object, std::move(disposable));
}

rx::Disposable AddTo(rx::Disposable disposable, Component& component) {
    return Core::Bind(component, std::move(disposable));
}

// A null target throws, since a subscription with no owner would have nothing here to end it.
rx::Disposable AddTo(rx::Disposable disposable, SceneObject* object) {
    if (!object) throw ArgumentNullException("object");
    return AddTo(std::move(disposable), *object);
}

rx::Disposable AddTo(rx::Disposable disposable, Component* component) {
    if (!component) throw ArgumentNullException("component");
    return AddTo(std::move(disposable), *component);
}

}  // namespace platform::engine
