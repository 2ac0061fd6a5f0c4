/*
 * Gives every screen its shared parts: the current-screen reference, optional services, widget
 * events, dialogs, the loading overlay and the day-change timer. OnCreate makes the screen
 * current; OnEnter then attaches the events, registers the dialog names, runs OnInit and activates
 * the screen last. Dialogs are created on the first GetDialog and reused while they live. Calls to
 * sound and scene services go through ScreenServices, where an unset function means no action, a
 * null or an empty stream. OnRemove ends the tasks, subscriptions and event handlers that were
 * collected on the way.
 */
#include "ui/framework/BaseUI.h"

#include <cmath>
#include <filesystem>

#include "foundation/Exceptions.h"
#include "map/Map.h"
#include "platform/base/ErrorSink.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/Prefs.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Template.h"
#include "platform/engine/Transform.h"
#include "platform/rx/Time.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Panel.h"
#include "platform/widgets/Slider.h"
#include "ui/framework/Find.h"
#include "ui/framework/MessageDialogs.h"
#include "ui/framework/PendingPresent.h"
#include "ui/framework/bars/HeaderNav.h"

namespace Tarvel::UI {

using platform::engine::Engine;
using platform::engine::Log;
using platform::engine::Ref;
using platform::engine::SceneObject;
using platform::engine::Templates;
using platform::widgets::UIEvents;

std::optional<std::pair<std::string, std::int32_t>> PendingStoryPresent;

namespace {
// Holds a checked reference rather than a pointer, so Current() gives null once the screen is
// destroyed. Being local to the function, it is created on first use.
Ref<BaseUI>& CurrentRef() {
    static Ref<BaseUI> ui;
    return ui;
}
}  // namespace

// Null when no service supplies the record; callers test the result before use.
std::shared_ptr<::Data::User> BaseUI::Own() {
    auto& own = ScreenServices::Get().OwnRecord;
    return own ? own() : nullptr;
}

void BaseUI::PlaySE(const std::string& name) {
    if (auto& f = ScreenServices::Get().PlaySE) f(name);
}

void BaseUI::PlayBgm(const std::string& name) {
    if (auto& f = ScreenServices::Get().PlayBgm) f(name);
}

void BaseUI::StopBgm() {
    if (auto& f = ScreenServices::Get().BgmStop) f();
}

void BaseUI::ResumeBgm() {
    if (auto& f = ScreenServices::Get().BgmPlay) f();
}

// Without a voice service the stream is empty and completes at once, so code that waits for the
// voice to end goes on instead of hanging.
platform::rx::Observable<bool> BaseUI::PlayVoice(const std::string& name) {
    auto& f = ScreenServices::Get().PlayVoice;
    return f ? f(name) : platform::rx::Empty<bool>();
}

platform::rx::Observable<bool> BaseUI::PlayVoice(
    const std::shared_ptr<platform::audio::AudioClip>& clip) {
    auto& f = ScreenServices::Get().PlayVoiceClip;
    if (!clip || !f) return platform::rx::Empty<bool>();
    return f(clip);
}

std::shared_ptr<platform::audio::AudioClip> BaseUI::VoiceClip(const std::string& name) {
    auto& f = ScreenServices::Get().LoadClip;
    return f ? f(name) : nullptr;
}

// With no scene service the stream completes without an item, so a caller that acts on completion
// alone cannot take it as proof of a change.
platform::rx::Observable<platform::rx::Unit> BaseUI::ChangeScene(SceneName scene, bool animation,
                                                                 bool force,
                                                                 platform::engine::LoadMode mode,
                                                                 std::optional<SceneName> back) {
    auto& f = ScreenServices::Get().ChangeScene;
    if (!f) return platform::rx::Empty<platform::rx::Unit>();
    return f(scene, animation, force, mode, back);
}

// For callers that do not follow the result; OpenScene is the form that handles a failed change.
void BaseUI::GoToScene(SceneName scene, bool force) {
    if (ScreenServices::Get().ChangeScene)
        ChangeScene(scene, true, force, platform::engine::LoadMode::Single, std::nullopt)
            .Subscribe();
}

// On failure onFailed runs first, so the caller can restore its state before the error is shown.
// The screen is looked up at that moment, since it may differ from the one that was current at the
// call. Without a scene service neither happens.
void BaseUI::OpenScene(SceneName scene, bool force, platform::engine::LoadMode mode,
                       std::optional<SceneName> back, std::function<void()> onFailed) {
    if (!ScreenServices::Get().ChangeScene) return;
    ChangeScene(scene, true, force, mode, back)
        .Subscribe([](platform::rx::Unit) {},
                   [onFailed](std::exception_ptr e) {
                       if (onFailed) onFailed();
                       if (BaseUI* screen = BaseUI::Current())
                           screen->ShowError(e, nullptr, nullptr);
                   });
}

void BaseUI::BackScene(SceneName scene) {
    if (auto& f = ScreenServices::Get().BackScene) f(scene);
}

void BaseUI::PrevScene(SceneName scene, bool animation, std::function<void()> done) {
    if (auto& f = ScreenServices::Get().PrevScene) f(scene, animation, std::move(done));
}

void BaseUI::ToTop() {
    if (auto& go = ScreenServices::Get().ChangeToTop) go();
}

namespace {
// The map's reaction to a dialog opening over it.
void TellMap(BaseDialog& dialog) {
    // The hook runs on each opening, also on screens without a map, where there is nothing to
    // tell.
    Map::Map* map = Map::Map::Instance();
    if (!map) return;
    const std::string& name = dialog.ClassName();
    map->OnDialog(name == "ChallengeUpDialog" ? Map::DialogKind::ChallengeUp
                  : name == "ConfirmDialog"   ? Map::DialogKind::Confirm
                                              : Map::DialogKind::Other);
}
}  // namespace

// Returns the stored function by reference so that it can be replaced. BaseDialog tests it before
// calling, so an empty hook is allowed.
std::function<void(BaseDialog&)>& BaseUI::DialogOpening() {
    static std::function<void(BaseDialog&)> hook = TellMap;
    return hook;
}

BaseUI::~BaseUI() = default;

BaseUI* BaseUI::Current() {
    return CurrentRef().Get();
}

std::string BaseUI::LayoutFile(const std::string& path) {
    return "layouts/ui/" + path;
}

// Returns null for a layout that does not exist, after logging a warning, so callers must test the
// result. With inactive set, the object comes back switched off under the real parent.
SceneObject* BaseUI::InstantiateLayout(const std::string& path, SceneObject* parent,
                                       bool inactive) {
    const std::string file = LayoutFile(path);
    if (!Templates::Exists(file)) {
        Log::Warning("layout not found: " + path);
        return nullptr;
    }
    auto tpl = Templates::Load(file);
    if (!inactive) return tpl->Instantiate(parent);
    // Built under an inactive holder so that no component wakes before the
    // object is deactivated.
    SceneObject* holder = Engine::CreateObject("holder", parent);
    holder->SetActive(false);
    SceneObject* o = tpl->Instantiate(holder);
    if (o) {
        // Must come before the move: under an active parent, an object still switched on would
        // wake as soon as it left the holder.
        o->SetActive(false);
        o->SetParent(parent, false);
    }
    // Comes after the move, as destroying the holder earlier would take the new object with it.
    Engine::DestroyImmediate(holder);
    return o;
}

// ---- life -------------------------------------------------------------------

void BaseUI::OnCreate() {
    // Set at creation, before OnEnter, because dialogs and static helpers find their screen
    // through Current().
    CurrentRef() = this;
    if (auto& ping = ScreenServices::Get().Ping) ping();
}

// The order matters. Dialog names must be registered before OnInit and SetActive, since GetDialog
// returns null for an unknown name and SetActive may open the story present at once.
void BaseUI::OnEnter() {
    Log::Info("base ui");
    // An existing particlePanel child is reused, so a layout can bring its own and keep its
    // settings. A new one gets depth 300, above the loading overlay's 200.
    if (!particlePanel_) {
        SceneObject* p = nullptr;
        for (SceneObject* c : Object().Children())
            if (c->Name() == "particlePanel") p = c;
        if (!p) {
            p = Engine::CreateObject("particlePanel", &Object());
            p->GetTransform().SetLocalPosition({0, 0, 0});
            auto* panel = p->AddComponent<platform::widgets::Panel>();
            panel->SetSortingLayer("Dialog");
            panel->SetUseSortingOrder(true);
            panel->SetDepth(300);
        }
        particlePanel_ = p;
    }
    if (auto* h = Object().GetComponentInChildren<HeaderNav>(true)) header_ = &h->Object();
    if (IFooterNav* f = footerNav())
        if (auto* c = dynamic_cast<platform::engine::Component*>(f)) c->Object().SetActive(true);
    AttachHandlers();
    for (const auto& name : DialogRegistry::Names()) registerDialog(name);
    auto& services = ScreenServices::Get();
    // Errors from the shared failure stream are shown on this screen. The subscription goes into
    // lifetime_, so OnRemove ends it before the screen is gone.
    if (services.Failures)
        if (auto failures = services.Failures())
            lifetime_.push_back(
                failures->Subscribe([this](std::exception_ptr e) { ShowError(e); }));
    if (services.Relation) platform::RunGuarded("Relation", services.Relation);
    OnInit();
    LoginCheck();
    SetActive(true);
}

// Disposes running tasks and subscriptions before their containers are cleared, then detaches the
// events. Those handlers capture this screen and sit in the shared UIEvents lists, so leaving them
// would call into a removed screen.
void BaseUI::OnRemove() {
    for (auto& [key, task] : networkTask)
        if (task) task->Dispose();
    networkTask.clear();
    for (auto& d : lifetime_)
        if (d) d->Dispose();
    lifetime_.clear();
    DetachHandlers();
    if (SceneObject* p = particlePanel_.Get()) Engine::Destroy(p);
    particlePanel_ = nullptr;
}

void BaseUI::AttachHandlers() {
    // A second call while attached does nothing; otherwise each click would be delivered twice.
    if (!detach_.empty()) return;
    // Turns each subscription into a plain function, so DetachHandlers can undo them all with one
    // loop.
    auto keep = [this](platform::Disposable d) { detach_.push_back([d] { d->Dispose(); }); };
    keep(UIEvents::onClick.Add([this](Obj o) { onClick(o); }));
    keep(UIEvents::onDoubleClick.Add([this](Obj o) { onDoubleClick(o); }));
    keep(UIEvents::onHover.Add([this](Obj o, bool s) { onHover(o, s); }));
    keep(UIEvents::onPress.Add([this](Obj o, bool s) { onPress(o, s); }));
    keep(UIEvents::onSelect.Add([this](Obj o, bool s) { onSelect(o, s); }));
    keep(UIEvents::onScroll.Add([this](Obj o, float d) { onScroll(o, d); }));
    keep(UIEvents::onNavigate.Add(
        [this](Obj o, platform::widgets::KeyCode k) { onNavigate(o, k); }));
    keep(UIEvents::onPan.Add([this](Obj o, platform::engine::Vector2 d) { onPan(o, d); }));
    keep(UIEvents::onKey.Add([this](Obj o, platform::widgets::KeyCode k) { onKey(o, k); }));
    keep(UIEvents::onDragStart.Add([this](Obj o) { onDragStart(o); }));
    keep(UIEvents::onDragOver.Add([this](Obj o, Obj p) { onDragOver(o, p); }));
    keep(UIEvents::onDragOut.Add([this](Obj o, Obj p) { onDragOut(o, p); }));
    keep(UIEvents::onDrag.Add([this](Obj o, platform::engine::Vector2 d) { onDrag(o, d); }));
    keep(UIEvents::onDragEnd.Add([this](Obj o) { onDragEnd(o); }));
}

void BaseUI::DetachHandlers() {
    for (auto& d : detach_) d();
    detach_.clear();
}

// Makes the screen current before activating it, so components woken by the activation already
// find it through Current(). Hiding a screen leaves the current reference alone.
void BaseUI::SetActive(bool b) {
    if (b) CurrentRef() = this;
    Object().SetActive(b);
    if (b && PendingStoryPresent) {
        // A present the story player handed over is shown once, on the first
        // screen shown after it.
        const auto present = *PendingStoryPresent;
        // Cleared before the dialog opens, so another activation caused by the opening cannot show
        // the same present again.
        PendingStoryPresent.reset();
        if (BaseDialog* d = GetDialog("StoryPresentDialog")) d->Open(ShowKind::Scale, present);
    }
}

HeaderNav* BaseUI::headerNav() const {
    SceneObject* o = header_.Get();
    return o ? o->GetComponent<HeaderNav>() : nullptr;
}

// The inputs are viewport coordinates, which the camera turns into a world point and this object's
// transform into a local one. With no camera at all, x and y come back unchanged.
platform::engine::Vector3 BaseUI::WorldToLocalPoint(float x, float y) const {
    using platform::engine::Camera;
    Camera* camera = nullptr;
    // One bit per layer, matched against each camera's mask: layer 5 gives 32. The & 31 keeps the
    // shift within the 32 bits. The loop does not stop at a match, so the last camera that draws
    // this layer is used.
    const std::uint32_t bit = 1u << (static_cast<std::uint32_t>(Object().Layer()) & 31u);
    for (Camera* c : Camera::Cameras())
        if (c->CullingMask() & bit) camera = c;
    if (!camera) camera = Camera::Main();
    if (!camera) return {x, y, 0};
    const auto world = camera->ViewportToWorldPoint({x, y, 0});
    return Object().GetTransform().InverseTransformPoint(world);
}

void BaseUI::HideObject() {
    Object().SetActive(false);
}

// Keeps one task per key: the earlier one is disposed before the new one is stored, so an older
// request cannot report after its replacement.
void BaseUI::SetNetworkTask(const std::string& key, platform::rx::Disposable task) {
    if (auto it = networkTask.find(key); it != networkTask.end()) {
        if (it->second) it->second->Dispose();
        networkTask.erase(it);
    }
    networkTask[key] = std::move(task);
}

// ---- dialogs --------------------------------------------------------------------

void BaseUI::registerDialog(const std::string& name) {
    // Registering a name again forgets the created object, but CreateDialogObject then finds it
    // among the children, so no second copy is built.
    dialogs_[name] = Entry{};
}

// The object is built inactive so that it does not appear before Open. It is renamed to the dialog
// name because the child search here, the overlay's name and the map's reaction all go by it.
SceneObject* BaseUI::CreateDialogObject(const std::string& name) {
    for (SceneObject* c : Object().Children())
        if (c->Name() == name && !c->IsDestroyed()) return c;
    SceneObject* o = InstantiateLayout(DialogRegistry::TemplatePath(name), &Object(), true);
    if (o) o->SetName(name);
    return o;
}

// Creates the dialog on first use and again if its object was destroyed, because the stored
// reference then reads as null. Unregistered names and missing layouts give null.
BaseDialog* BaseUI::GetDialog(const std::string& name) {
    auto it = dialogs_.find(name);
    if (it == dialogs_.end()) return nullptr;
    SceneObject* o = it->second.created.Get();
    if (!o) {
        o = CreateDialogObject(name);
        if (!o) return nullptr;
        it->second.created = o;
    }
    return o->GetComponent<BaseDialog>();
}

// Looks at the object, not at the dialog's own state, so a dialog that is still hiding counts as
// active.
bool BaseUI::isDialogActive() const {
    for (SceneObject* c : Object().Children())
        if (c->ActiveSelf() && !c->IsDestroyed() && c->GetComponent<BaseDialog>()) return true;
    return false;
}

// True only in the phase where the first touch begins, and not while the error dialog is open.
// Asking for that dialog creates it, still hidden, if it did not exist.
bool BaseUI::isDown() {
    const auto& touches = platform::engine::Input::Touches();
    if (touches.empty() || touches.front().phase != platform::engine::TouchPhase::Began)
        return false;
    BaseDialog* error = GetDialog("ErrorDialog");
    return !(error && error->IsActive());
}

// The footer is known by an interface, not a component type, so every component below the screen
// is tested by cast and the first match is taken. Inactive ones are included, which lets OnEnter
// switch a hidden footer on.
IFooterNav* BaseUI::footerNav() const {
    for (auto* c : Object().GetComponentsInChildren<platform::engine::Component>(true))
        if (auto* f = dynamic_cast<IFooterNav*>(c)) return f;
    return nullptr;
}

void BaseUI::FooterNavClose() {
    if (IFooterNav* f = footerNav()) f->Close();
}

// ---- loading overlay --------------------------------------------------------------

std::string BaseUI::ProgressText(float p) {
    // The progress is a fraction: 0.5 becomes 50 and is shown as 50%, without decimals.
    return platform::Format("{0:N0}%", static_cast<double>(p) * 100.0);
}

SceneObject* BaseUI::showloadingOverlay(platform::rx::Observable<float> progress) {
    Log::Info("LoadingOverlay表示");
    SceneObject* overlay = InstantiateLayout("Prefabs/Particle/LoadingOverlay", &Object());
    if (!overlay) return nullptr;
    if (auto* p = overlay->GetComponent<platform::widgets::Panel>()) p->SetDepth(200);
    auto* slider = Find(*overlay, "Obj/ProgressBar");
    auto* label = Find(*overlay, "Obj/ProgressBar/Label");

    // Progress values may arrive after these parts are gone, and a layout may lack one of them.
    // Each is therefore checked on every update, and the other still works.
    Ref<SceneObject> sliderRef = slider, labelRef = label;
    auto set = [sliderRef, labelRef](float p) {
        if (auto* s = sliderRef.Get())
            if (auto* w = s->GetComponent<platform::widgets::ProgressBar>()) w->SetValue(p);
        if (auto* l = labelRef.Get())
            if (auto* w = l->GetComponent<platform::widgets::Label>()) w->SetText(ProgressText(p));
    };
    set(0);
    // Tied to the overlay, so destroying it also ends the progress updates. The bar is set to 0
    // beforehand because the stream may not emit at once.
    platform::engine::AddTo(progress.Subscribe(set), overlay);
    return overlay;
}

// Wraps the overlay in a function that removes it, so the caller need not hold the object. If the
// layout was missing or the overlay has gone, calling it does nothing.
std::function<void()> BaseUI::ShowLoadingOverlay(platform::rx::Observable<float> progress) {
    Ref<SceneObject> o = showloadingOverlay(std::move(progress));
    return [o] {
        if (SceneObject* p = o.Get()) Engine::Destroy(p);
    };
}

// ---- day change ----------------------------------------------------------------------

double BaseUI::SecondsUntil(platform::Clock::TimePoint boundary, platform::Clock::TimePoint now) {
    // A boundary already reached gives 0 rather than a negative wait; one 90 seconds ahead gives
    // 90.0, and fractions of a second are kept.
    if (boundary <= now) return 0;
    return std::chrono::duration<double>(boundary - now).count();
}

// Starts no timer when the service is unset or gives no boundary. The timer is kept in lifetime_,
// so a removed screen does not announce the day change.
void BaseUI::LoginCheck() {
    auto& services = ScreenServices::Get();
    if (!services.DayBoundary) return;
    const auto boundary = services.DayBoundary();
    if (!boundary) return;
    // The timer runs to the boundary itself, so a screen made late in the day
    // still returns the player on time, and at once when it has passed.
    const double wait = SecondsUntil(*boundary, platform::Clock::Instance().UtcNow());
    lifetime_.push_back(platform::engine::AddTo(
        platform::rx::Timer(wait).Subscribe([this](std::int64_t) { ShowDayChange(); }), *this));
}

void BaseUI::ShowDayChange() {
    auto* dialog = GetDialog<ErrorDialog>();
    if (!dialog) return;
    // Assigned rather than added, so handlers from earlier uses of this error dialog are dropped
    // and closing it leads to the top screen. It is set before Open so that no close can miss it.
    dialog->OnClose = [] { ToTop(); };
    dialog->Open(ShowKind::Scale,
                 ErrorDialog::Parameter{"日付が変わりました", "トップ画面に戻ります"});
}

}  // namespace Tarvel::UI
