/*
 * Connects the story player to the player record, scene changes, audio, downloads and dialogs.
 * Most calls are forwarded directly and fall back to a harmless result when the record, service or
 * dialog is absent. Downloads and manifest requests run as network tasks of the screen, and their
 * callbacks return on the main thread and check the shared alive_ flag before touching the host. A
 * failure is kept in failure_ until ShowError takes it, so the story handles only text while the
 * screen gets the original exception.
 */
#include "ui/story/GameStoryHost.h"

#include <optional>
#include <utility>

#include "core/DataManager.h"
#include "core/SwitchScene.h"
#include "platform/base/Log.h"
#include "platform/engine/Ref.h"
#include "platform/rx/Dispatcher.h"
#include "ui/framework/BaseUI.h"
#include "ui/framework/DownloadView.h"
#include "ui/framework/MessageDialogs.h"
#include "ui/framework/ScreenServices.h"
#include "ui/story/DrugAnimationRoot.h"
#include "ui/story/StoryUI.h"

namespace Tarvel::UI {

namespace {

// The chapter whose manifest lists what the game needs after the first
// tutorial chapters.
constexpr std::int64_t kManifestChapter = 10001;

// Progress values reach the story on the main thread, and only while its host
// lives.
Progress OnMain(std::function<void(float)> progress, std::shared_ptr<bool> alive) {
    // An empty callback stays empty instead of becoming a wrapper that would call an empty
    // function.
    if (!progress) return nullptr;
    return [progress = std::move(progress), alive = std::move(alive)](float f) {
        // Holds its own copies because a posted call can run after this one has returned. The flag
        // is read when the call runs, not when it is posted, so a value still queued when the host
        // goes is dropped.
        auto run = [progress, alive, f] {
            if (*alive) progress(f);
        };
        auto& main = platform::rx::MainThreadDispatcher::Instance();
        if (main.IsMainThread())
            run();
        else
            main.Post(run);
    };
}

// Turns a stored exception into text by rethrowing it, the only way to reach its type. The pointer
// must not be null.
std::string MessageOf(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return x.what();
    } catch (...) {
        return "unknown failure";
    }
}

}  // namespace

// Without a player record the code reads as 0.
std::int32_t GameStoryHost::TutorialCode() const {
    auto owner = BaseUI::Own();
    return owner ? static_cast<std::int32_t>(owner->TutorialCode()) : 0;
}

void GameStoryHost::SetTutorialCode(std::int32_t code) {
    if (auto owner = BaseUI::Own()) owner->SetTutorialCode(static_cast<::Data::TutorialCode>(code));
}

// An empty result means there is no record, no reader table or no entry for the chapter; a stored
// count of 0 is returned as 0.
std::optional<std::int32_t> GameStoryHost::ReaderCount(std::int64_t chapterId) const {
    auto owner = BaseUI::Own();
    if (!owner || !owner->Reader()) return std::nullopt;
    ::Data::Reader reader;
    if (!owner->Reader()->TryGetValue(chapterId, reader)) return std::nullopt;
    return reader.Count;
}

// Updates existing entries only: a chapter without one is not added. The whole entry is read first
// and written back, so its other fields are kept.
void GameStoryHost::SetReaderCount(std::int64_t chapterId, std::int32_t count) {
    auto owner = BaseUI::Own();
    if (!owner || !owner->Reader()) return;
    ::Data::Reader reader;
    if (!owner->Reader()->TryGetValue(chapterId, reader)) return;
    reader.Count = count;
    owner->Reader()->Set(chapterId, reader);
}

void GameStoryHost::Behavior(const std::string& action, std::int32_t volume) {
    if (auto owner = BaseUI::Own()) owner->Behavior(action, volume);
}

void GameStoryHost::ItemGet(const std::string& code, std::int32_t count) {
    if (auto owner = BaseUI::Own()) owner->ExecuteItemGet(code, count);
}

void GameStoryHost::OpenCurtain(StoryAction opened) {
    SwitchScene& curtain = SwitchScene::Instance();
    // The action runs once: it clears itself last (nothing of the closure is
    // touched after that). The curtain outlives the screen: a screen gone
    // before the curtain opens (the next scene loaded singly) is not called.
    curtain.openCallback = [opened, alive = alive_,
                            screen = platform::engine::Ref<BaseUI>(&screen_)] {
        if (opened && *alive && screen.Get()) opened();
        SwitchScene::Instance().openCallback = nullptr;
    };
    curtain.SwitchSceneStart([] { SwitchScene::Instance().End(); });
}

void GameStoryHost::BackScene() {
    BaseUI::BackScene(SceneName::Story);
}

// The book loads on top of the story, which stays loaded. On success isSpacalAnimation is left
// alone here; BookUI clears it when its scene has closed.
void GameStoryHost::OpenBookScene() {
    BaseUI::ChangeScene(SceneName::BookOpen, true, false, platform::engine::LoadMode::Additive)
        .Subscribe([](platform::rx::Unit) {},
                   [](std::exception_ptr e) {
                       // No book opened: the story takes taps again.
                       StoryUI::isSpacalAnimation = false;
                       if (BaseUI* ui = BaseUI::Current()) ui->ShowError(e);
                   });
}

void GameStoryHost::OpenDrugScene() {
    BaseUI::ChangeScene(SceneName::DrugAnimation, false, false,
                        platform::engine::LoadMode::Additive)
        .Subscribe(
            [](platform::rx::Unit) {},
            [](std::exception_ptr e) {
                // No medicine scene: the story clears its black panel and
                // takes taps again, as after the scene's return.
                StoryUI::isSpacalAnimation = false;
                // Taken out of the static before it is called, so it cannot run a second time, and
                // a new callback set while it runs is not wiped.
                if (auto back = std::exchange(DrugAnimationRoot::DrugAnimationCallBack, nullptr))
                    back();
                if (BaseUI* ui = BaseUI::Current()) ui->ShowError(e);
            });
}

// Loads a clip on first request and remembers the result, including a null one, so a missing path
// is looked up only once per host.
bool GameStoryHost::HasClip(const std::string& path) {
    auto it = clips_.find(path);
    if (it == clips_.end()) it = clips_.emplace(path, AudioManager::LoadClip(path)).first;
    return it->second != nullptr;
}

void GameStoryHost::PlaySe(const std::string& path) {
    // HasClip has just put the entry in the map, so the index finds it and never inserts an empty
    // one.
    if (HasClip(path)) AudioManager::Instance().SE(clips_[path]);
}

void GameStoryHost::PlayVoice(const std::string& path) {
    if (HasClip(path)) AudioManager::Instance().PlayVoice(clips_[path]).Subscribe();
}

void GameStoryHost::PlayVoice(const std::string& path, float volume) {
    if (HasClip(path)) AudioManager::Instance().PlayVoice(clips_[path], volume).Subscribe();
}

void GameStoryHost::StopVoice() {
    AudioManager::Instance().stopVoice();
}

void GameStoryHost::StopSe() {
    AudioManager::Instance().stopSe();
}

// An engine reset destroys the sound manager's sources while the manager
// itself stays readable: the story then hears silence instead of reading
// sources that are gone.
bool GameStoryHost::IsVoicePlaying() const {
    AudioManager& a = AudioManager::Instance();
    return !a.IsDestroyed() && a.voice().IsPlaying();
}

bool GameStoryHost::IsSePlaying() const {
    AudioManager& a = AudioManager::Instance();
    return !a.IsDestroyed() && a.SeAudioSource().IsPlaying();
}

float GameStoryHost::VoiceVolume() const {
    AudioManager& a = AudioManager::Instance();
    return a.IsDestroyed() ? 0.0f : a.voice().Volume();
}

void GameStoryHost::Bgm(const std::string& name) {
    BaseUI::PlayBgm(name);
}

// Also empty when no counting service is set, so the caller cannot tell that apart from a service
// that has no count.
std::optional<std::size_t> GameStoryHost::AssetListSize() const {
    auto& count = ScreenServices::Get().AssetCount;
    return count ? count() : std::nullopt;
}

void GameStoryHost::ReAssetList() {
    if (auto& re = ScreenServices::Get().ReAssetList) re();
}

// The exception is stored before the story's callback runs, because that callback may call
// ShowError at once and ShowError looks for it there. The returned function uses this, so the
// stream handlers check the alive flag before calling it.
std::function<void(std::exception_ptr)> GameStoryHost::failWith(
    std::function<void(const std::string&)> failed) {
    return [this, failed = std::move(failed)](std::exception_ptr e) {
        failure_ = e;
        const std::string text = MessageOf(e);
        platform::engine::Log::Warning("story assets: " + text);
        if (failed) failed(text);
    };
}

// Each value of the stream counts as one finished file, and its end as the finished load. Failures
// reach the story the same way whether the service throws at the call or the stream fails later.
void GameStoryHost::StartAssetLoad(std::function<void(float)> progress, StoryAction fileDone,
                                   std::function<void(const std::string&)> failed,
                                   StoryAction completed) {
    // The download starts at the call: the running one goes first.
    screen_.SetNetworkTask("asset", nullptr);
    auto& load = ScreenServices::Get().AssetLoad;
    if (!load) {
        // With no load service there is nothing to fetch, so the story goes straight on as if the
        // load had finished.
        if (completed) completed();
        return;
    }
    auto alive = alive_;
    auto fail = failWith(std::move(failed));
    // Optional so that only the service call sits inside the try; the subscription below is
    // outside it, and exceptions from there are not reported as a failed load.
    std::optional<platform::rx::Observable<platform::rx::Unit>> files;
    try {
        files.emplace(load(OnMain(std::move(progress), alive)));
    } catch (...) {
        fail(std::current_exception());
        return;
    }
    // A stream that ends during the subscription may have started the next
    // task already; that one stays.
    const auto run = ++assetRun_;
    auto task = files->ObserveOnMainThread().Subscribe(
        [alive, fileDone](const platform::rx::Unit&) {
            if (*alive && fileDone) fileDone();
        },
        [alive, fail](std::exception_ptr e) {
            if (*alive) fail(e);
        },
        [alive, completed] {
            if (*alive && completed) completed();
        });
    // For example, run 1 ends inside Subscribe and its completed callback starts run 2, which
    // registers its own task. Back here run is 1 and assetRun_ is 2, so the finished task does not
    // replace the live one.
    if (run == assetRun_) screen_.SetNetworkTask("asset", task);
}

// Follows the same pattern as StartAssetLoad with its own task name and counter, so a manifest
// request and an asset load do not cancel each other. Stream values are ignored; only the end or a
// failure matters.
void GameStoryHost::StartManifest(std::function<void(float)> progress,
                                  std::function<void(const std::string&)> failed,
                                  StoryAction completed) {
    screen_.SetNetworkTask("manifest", nullptr);
    auto& manifest = ScreenServices::Get().Manifest;
    if (!manifest) {
        if (completed) completed();
        return;
    }
    auto alive = alive_;
    auto fail = failWith(std::move(failed));
    std::optional<platform::rx::Observable<platform::rx::Unit>> request;
    try {
        request.emplace(manifest(kManifestChapter, OnMain(std::move(progress), alive)));
    } catch (...) {
        fail(std::current_exception());
        return;
    }
    const auto run = ++manifestRun_;
    auto task = request->ObserveOnMainThread().Subscribe([](const platform::rx::Unit&) {},
                                                         [alive, fail](std::exception_ptr e) {
                                                             if (*alive) fail(e);
                                                         },
                                                         [alive, completed] {
                                                             if (*alive && completed) completed();
                                                         });
    // Same guard as for the assets: a newer request started during Subscribe keeps its place.
    if (run == manifestRun_) screen_.SetNetworkTask("manifest", task);
}

void GameStoryHost::ReLoadShop() {
    if (auto& reload = ScreenServices::Get().ReLoadShop)
        reload();
    else
        DataManager::ReLoadShop();
}

// Submit runs only from the dialog; if the screen has none, nothing opens and submit is not
// called.
void GameStoryHost::AskUpdate(const std::string& title, const std::string& message,
                              StoryAction submit) {
    auto* d = screen_.GetDialog<ConfirmDialog>();
    if (!d) return;
    d->OnSubmit = [d, submit] {
        // Closed first, so that submit can open another dialog without this one still showing.
        d->Close();
        if (submit) submit();
    };
    d->Open(ShowKind::Scale, ConfirmDialog::Parameter{title, message, true});
}

void GameStoryHost::OpenDownloadDialog(StoryAction closed) {
    BaseDialog* d = screen_.GetDialog("DownloadDialog");
    if (!d) {
        // Without the dialog there is no close event to wait for, so the callback runs now and the
        // story does not stall.
        if (closed) closed();
        return;
    }
    d->OnClose = closed;
    d->Open();
}

// Null when the dialog is absent or is not a DownloadView; the three progress calls below then do
// nothing.
DownloadView* GameStoryHost::downloadDialog() {
    return dynamic_cast<DownloadView*>(screen_.GetDialog("DownloadDialog"));
}

void GameStoryHost::DownloadProgress(float fraction) {
    if (auto* d = downloadDialog()) d->Progress(fraction);
}

void GameStoryHost::DownloadRefresh(std::int32_t count) {
    if (auto* d = downloadDialog()) d->Refresh(count);
}

void GameStoryHost::DownloadComplete() {
    if (auto* d = downloadDialog()) d->Complete();
}

void GameStoryHost::ShowError(const std::string& error, StoryAction closed) {
    // A download failure goes through the error display like every network
    // failure; other texts are shown as they are.
    if (auto failure = std::exchange(failure_, nullptr)) {
        screen_.ShowError(failure, nullptr, closed);
        return;
    }
    screen_.ShowError("エラー", error, closed);
}

}  // namespace Tarvel::UI
