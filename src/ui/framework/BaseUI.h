#pragma once
// The base of every scene's root screen: the current screen, the dialog
// registry, named network tasks, the global input handlers, the loading
// overlay, the day-change return to the title and the central error display.
#include <any>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/SceneName.h"
#include "core/Screens.h"
#include "data/player/User.h"
#include "data/records/Property.h"
#include "data/records/Store.h"
#include "platform/audio/AudioClip.h"
#include "platform/base/Clock.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Scene.h"
#include "platform/rx/Disposable.h"
#include "platform/rx/Observable.h"
#include "platform/rx/Unit.h"
#include "platform/widgets/UIEvents.h"
#include "ui/effects/GetAnimation.h"
#include "ui/framework/BaseDialog.h"
#include "ui/framework/DialogRegistry.h"
#include "ui/framework/ScreenServices.h"
#include "ui/framework/StoreTypes.h"

namespace Tarvel::UI {

class HeaderNav;

class BaseUI : public platform::engine::Component, public Tarvel::IScreen {
  public:
    using Obj = platform::engine::SceneObject*;
    using Fn = std::function<void()>;

    ~BaseUI() override;

    // The current screen, or null (also once it has been destroyed).
    static BaseUI* Current();
    // ---- the doors to the game below (ScreenServices) ----------------------
    // The own player record; null without one.
    static std::shared_ptr<::Data::User> Own();
    // Sound: effects and music by name, each skipped when not installed.
    static void PlaySE(const std::string& name);
    static void PlayBgm(const std::string& name);
    static void StopBgm();
    static void ResumeBgm();
    // A voice by name, or a loaded voice clip; empty when there is nothing to
    // play.
    static platform::rx::Observable<bool> PlayVoice(const std::string& name);
    static platform::rx::Observable<bool> PlayVoice(
        const std::shared_ptr<platform::audio::AudioClip>& clip);
    static std::shared_ptr<platform::audio::AudioClip> VoiceClip(const std::string& name);
    // Scene changes. ChangeScene hands back the change (empty when not
    // installed); GoToScene starts one with the curtain, single load and no
    // scene to go back to; OpenScene starts an animated one whose failure goes
    // to the current screen's error display, after onFailed.
    static platform::rx::Observable<platform::rx::Unit> ChangeScene(
        SceneName scene, bool animation = true, bool force = false,
        platform::engine::LoadMode mode = platform::engine::LoadMode::Single,
        std::optional<SceneName> back = std::nullopt);
    static void GoToScene(SceneName scene, bool force = false);
    static void OpenScene(SceneName scene, bool force = false,
                          platform::engine::LoadMode mode = platform::engine::LoadMode::Single,
                          std::optional<SceneName> back = std::nullopt,
                          std::function<void()> onFailed = nullptr);
    static void BackScene(SceneName scene);
    static void PrevScene(SceneName scene, bool animation, std::function<void()> done);
    static void ToTop();

    // The current screen if it is a T.
    template <class T>
    static T* Current() {
        return dynamic_cast<T*>(Current());
    }

    // ---- dialog registry -------------------------------------------------
    // Adds (or replaces) the entry of a dialog name; nothing is created yet.
    void registerDialog(const std::string& name);
    template <class T>
    void registerDialog() {
        if (auto n = DialogRegistry::NameOf<T>()) registerDialog(*n);
    }
    // The dialog of that name, created on the first request; null when the
    // name is not registered with this screen or cannot be built.
    BaseDialog* GetDialog(const std::string& name);
    template <class T>
    T* GetDialog() {
        auto n = DialogRegistry::NameOf<T>();
        return n ? dynamic_cast<T*>(GetDialog(*n)) : nullptr;
    }
    bool isDialogActive() const;
    // A touch has just begun (the first touch's first frame) while the message
    // dialog is not shown; asking then makes the message dialog if needed.
    bool isDown();

    // ---- IScreen ------------------------------------------------------------
    void SetActive(bool b) override;
    void HideObject() override;
    void ShowError(std::exception_ptr error) override { ShowError(error, nullptr, nullptr); }
    std::function<void()> ShowLoadingOverlay(platform::rx::Observable<float> progress) override;

    // ---- error display -------------------------------------------------------
    ShowStream ShowError(const std::string& title, const std::string& message, Fn onClose);
    ShowStream ShowError(std::exception_ptr error, Fn onSubmit, Fn onClose);

    // ---- store, crystal spending ----------------------------------------------
    ShowStream OpenStore(::Data::StoreCategory category);
    void CloseStore();
    void gemUseCall(std::int64_t purchase, Fn callback, Fn cancelCallback = nullptr);
    void FooterNavClose();

    // ---- reward effects ----------------------------------------------------
    // The floating cost label of a payment at a position under the screen.
    void createCostUI(const ::Data::CostResult& result, platform::engine::Vector3 pos);
    // A flying icon from a position under the screen to the header counter the
    // item code names.
    void createItemParticleManagerLocal(const std::string& itemCode, platform::engine::Vector3 pos);
    void createItemParticleManagerLocal(GetAnimation target, const std::string& itemCode,
                                        platform::engine::Vector3 pos);
    // The header target of an item code.
    static GetAnimation TargetOf(const std::string& itemCode);

    // The loading overlay object (the caller destroys it).
    platform::engine::SceneObject* showloadingOverlay(platform::rx::Observable<float> progress);
    // "{0:N0}%" of p x 100.
    static std::string ProgressText(float p);

    // Stores a running server subscription under a key, disposing the one the
    // key held.
    void SetNetworkTask(const std::string& key, platform::rx::Disposable task);
    std::size_t NetworkTaskCount() const { return networkTask.size(); }

    platform::engine::SceneObject* particlePanel() const { return particlePanel_.Get(); }
    IFooterNav* footerNav() const;
    // The header bar found under the screen at its start; null when it has
    // none (or it was destroyed).
    HeaderNav* headerNav() const;

    // The screen-local point of a viewport point, through the camera that
    // draws the screen.
    platform::engine::Vector3 WorldToLocalPoint(float x, float y) const;
    // A flying icon from a viewport point of the map camera to the header
    // counter of the target.
    void createItemParticleManager(GetAnimation target, const std::string& itemCode,
                                   platform::engine::Vector2 viewport);

    // Instantiates a layout of the screens ("Dialog/ErrorDialog") under the
    // parent, or null when it does not exist.
    static platform::engine::SceneObject* InstantiateLayout(const std::string& path,
                                                            platform::engine::SceneObject* parent,
                                                            bool inactive = false);
    // Where the layouts are read from ("layouts/ui/" under the template root).
    static std::string LayoutFile(const std::string& path);
    // Run by every dialog opening; tells the current map (when there is one)
    // which kind of dialog opened. Tests replace it.
    static std::function<void(BaseDialog&)>& DialogOpening();

    // The wait until the day-change dialog: to the boundary from now, zero
    // when it has passed.
    static double SecondsUntil(platform::Clock::TimePoint boundary, platform::Clock::TimePoint now);

    // The fourteen global input handlers; each does nothing here.
    virtual void onClick(Obj) {}
    virtual void onDoubleClick(Obj) {}
    virtual void onHover(Obj, bool) {}
    virtual void onPress(Obj, bool) {}
    virtual void onSelect(Obj, bool) {}
    virtual void onScroll(Obj, float) {}
    virtual void onNavigate(Obj, platform::widgets::KeyCode) {}
    virtual void onPan(Obj, platform::engine::Vector2) {}
    virtual void onKey(Obj, platform::widgets::KeyCode) {}
    virtual void onDragStart(Obj) {}
    virtual void onDragOver(Obj, Obj) {}
    virtual void onDragOut(Obj, Obj) {}
    virtual void onDrag(Obj, platform::engine::Vector2) {}
    virtual void onDragEnd(Obj) {}

  protected:
    // The screen's own set-up.
    virtual void OnInit() = 0;
    virtual void OnEnter();
    virtual void LoginCheck();
    // Opens the day-change message (the title screen never does).
    void ShowDayChange();

    void OnCreate() override;
    void OnStart() override { OnEnter(); }
    void OnDestroy() override { OnRemove(); }
    void OnRemove();

    void StoreCallback(const StoreDialogCallback& tapped);
    ShowStream StorageFull(bool silo, Fn onClose);

    std::map<std::string, platform::rx::Disposable> networkTask;

  private:
    struct Entry {
        platform::engine::Ref<platform::engine::SceneObject> created;
    };
    platform::engine::SceneObject* CreateDialogObject(const std::string& name);
    void AttachHandlers();
    void DetachHandlers();

    std::map<std::string, Entry> dialogs_;
    platform::engine::Ref<platform::engine::SceneObject> particlePanel_;
    platform::engine::Ref<platform::engine::SceneObject> header_;
    std::vector<std::function<void()>> detach_;
    std::vector<platform::rx::Disposable> lifetime_;
};

// Installs the provider of the application core's current screen.
void InstallScreensProvider();

}  // namespace Tarvel::UI
