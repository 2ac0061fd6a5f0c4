// Scene changes: ChangeScene, PrevScene, BackScene.
#include <algorithm>
#include <iterator>
#include <set>

#include "core/DataManager.h"
#include "core/SwitchScene.h"
#include "core/assets/AssetManager.h"
#include "core/net/NetworkManager.h"
#include "foundation/Exceptions.h"
#include "platform/base/Log.h"
#include "platform/rx/Dispatcher.h"

namespace Tarvel {

using platform::engine::LoadMode;
using platform::engine::SceneOperation;
using platform::rx::Observable;

bool DataManager::IsActiveScene(SceneName sceneName) {
    return platform::engine::Scenes::ActiveScene().Name() == ToString(sceneName);
}

// Common end of a failed change. The flag is cleared before the error goes out, so a subscriber
// may start another change from its handler; curtainClosed tells whether there is a curtain to
// open.
void DataManager::FailChange(UnitSubject result, std::exception_ptr error, bool curtainClosed) {
    isChangeScene = false;
    if (curtainClosed) SwitchScene::Instance().End();
    result.OnError(error);
}

// Starts a change unless one is running. Story first fetches its manifest and downloads the
// missing assets, while other scenes go straight to LoadScene. From the moment isChangeScene is
// set, each path must end by clearing it, or later calls of ChangeScene, PrevScene and BackScene
// are ignored.
Observable<DataManager::Unit> DataManager::ChangeScene(SceneName sceneName, bool animation,
                                                       bool force, LoadMode mode,
                                                       std::optional<SceneName> back) {
    UnitSubject result;
    if (isChangeScene) return Held(result);
    ChangeOwner();
    isChangeScene = true;
    if (IsActiveScene(sceneName) && !force) {
        auto& d = platform::rx::MainThreadDispatcher::Instance();
        // Nothing is loaded when the scene is already active. The completion waits for the next
        // frame, and the flag blocks other changes until then.
        d.ScheduleAtFrame(d.FrameCount() + 1, [this, result] {
            isChangeScene = false;
            result.OnCompleted();
        });
        return Held(result);
    }
    if (sceneName != SceneName::Story) {
        LoadScene(result, sceneName, animation, mode, back);
        return Held(result);
    }

    // A busy manifest would answer silently and lock the change for good.
    if (IsProcessed("Manifest")) {
        // The flag is already set here, so the refusal must go through FailChange to clear it; no
        // curtain has been closed yet.
        FailChange(result, std::make_exception_ptr(ProcessedException()), false);
        return Held(result);
    }
    // One subject carries the progress of both the manifest request and the asset download to the
    // same overlay.
    platform::rx::Subject<float> progressSubject;
    Progress progress = [progressSubject](float f) { progressSubject.OnNext(f); };
    std::function<void()> removeOverlay = [] {};
    if (auto screen = Screens::Current())
        removeOverlay = screen->ShowLoadingOverlay(progressSubject.AsObservable());
    // Shared by the three handlers below that end the waiting: manifest failed, download failed,
    // download done. The overlay stays up between the two requests.
    auto remove = std::make_shared<std::function<void()>>(std::move(removeOverlay));
    Manifest(Owner ? Owner->ReadingChapterId() : 0, progress)
        .Subscribe(
            [](const Unit&) {},
            [this, result, remove](std::exception_ptr e) {
                if (*remove) (*remove)();
                FailChange(result, e, false);
            },
            [this, result, remove, progress, sceneName, animation, mode, back, progressSubject] {
                if (assetTask) assetTask->Dispose();
                std::vector<::Data::Asset> list =
                    assetList ? *assetList : std::vector<::Data::Asset>{};
                assetTask =
                    NetworkManager::Instance()
                        .AssetLoad(std::move(list), progress)
                        .ObserveOnMainThread()
                        .Subscribe([](const Unit&) {},
                                   [this, result, remove](std::exception_ptr e) {
                                       if (*remove) (*remove)();
                                       FailChange(result, e, false);
                                   },
                                   [this, result, remove, sceneName, animation, mode, back] {
                                       if (*remove) (*remove)();
                                       // The list is dropped only after a complete download; after
                                       // a failed one it stays, and ReAssetList can narrow it.
                                       assetList.reset();
                                       LoadScene(result, sceneName, animation, mode, back);
                                   });
            });
    return Held(result);
}

// Loads the scene, behind the curtain when animation is set. An additive load also hides the
// current screen and notes it in backUI, which PrevScene and BackScene use to find the way back.
void DataManager::LoadScene(UnitSubject result, SceneName sceneName, bool animation, LoadMode mode,
                            std::optional<SceneName> back) {
    // A failed additive change shows the screen it hid again and drops its
    // entry, so that the scene road stays as it was (BackScene then still
    // loads the back scene).
    auto unhide = [this](std::optional<SceneName> hidden) {
        if (!hidden) return;
        // Searched from the newest entry backwards, as the entry to undo was the last one added
        // for that scene.
        auto it = std::find_if(backUI.rbegin(), backUI.rend(),
                               [&](const auto& e) { return e.first == *hidden; });
        if (it == backUI.rend()) return;
        auto screen = it->second.lock();
        // Turns the reverse iterator into a forward one for the same element: base() points one
        // past it, so the step by next comes first. The screen was locked above because the erase
        // ends the entry.
        backUI.erase(std::next(it).base());
        if (screen) screen->SetActive(true);
    };
    auto load = [this, result, sceneName, animation, mode, back, unhide] {
        std::shared_ptr<SceneOperation> op;
        // The scene this change hid the current screen under, if it did.
        std::optional<SceneName> hidden;
        try {
            if (mode == LoadMode::Single) {
                AssetManager::Destroy();
            } else {
                // A scene that already has an entry gets no second one and hides nothing, so
                // loading it additively twice still leaves one step back. hidden then stays empty,
                // and a failure undoes nothing.
                bool known = false;
                for (const auto& e : backUI) known = known || e.first == sceneName;
                if (!known) {
                    auto screen = Screens::Current();
                    backUI.emplace_back(sceneName, screen);
                    // Set before the calls that may throw, so the catch below can take the entry
                    // back and show the screen again.
                    hidden = sceneName;
                    if (screen) screen->HideObject();
                }
            }
            op = AssetManager::LoadSceneAsync(sceneName, mode);
        } catch (...) {
            // A missing bundle must not leave the change flag set, the
            // curtain closed or the screen under it hidden.
            platform::engine::Log::Error("scene change failed: " + ToString(sceneName));
            unhide(hidden);
            // animation doubles as curtainClosed: this code runs inside SwitchSceneStart exactly
            // when animation is set.
            FailChange(result, std::current_exception(), animation);
            return;
        }
        op->WhenDone([this, result, op, back, animation, hidden, unhide] {
            if (op->Error()) {
                unhide(hidden);
                FailChange(result, op->Error(), animation);
                return;
            }
            // The back scene is recorded only once the load has succeeded; without a value the
            // earlier one stays.
            if (back) backScene = *back;
            isChangeScene = false;
            if (animation) SwitchScene::Instance().End();
            result.OnCompleted();
        });
    };
    if (animation)
        SwitchScene::Instance().SwitchSceneStart(load);
    else
        load();
}

// Goes one step back: unloads the given scene, then shows the screen of the newest backUI entry
// and drops that entry. The entry is not matched against sceneName, so the caller must pass the
// scene loaded last.
void DataManager::PrevScene(SceneName sceneName, bool animation, std::function<void()> onComplete) {
    if (isChangeScene) return;
    isChangeScene = true;
    auto unload = [this, sceneName, onComplete] {
        auto finish = [this, onComplete] {
            if (!backUI.empty()) {
                // The entry holds the screen weakly; one destroyed meanwhile is skipped, and its
                // entry still goes.
                if (auto screen = backUI.back().second.lock()) screen->SetActive(true);
                backUI.pop_back();
            }
            isChangeScene = false;
            if (onComplete) onComplete();
            SwitchScene::Instance().End();
        };
        try {
            AssetManager::UnloadSceneAsync(sceneName)->WhenDone(finish);
        } catch (const std::exception& e) {
            platform::engine::Log::Error(std::string("scene unload failed: ") + e.what());
            // A failed unload still finishes, so the hidden screen returns and the flag is
            // cleared.
            finish();
        }
    };
    if (animation)
        SwitchScene::Instance().SwitchSceneStart(unload);
    else
        unload();
}

// Leaves all additive scenes at once when backUI has entries; otherwise loads backScene as the
// single scene. The latter is Top until a successful change has named another.
void DataManager::BackScene(SceneName sceneName, std::function<void()> onComplete) {
    if (isChangeScene) return;
    isChangeScene = true;
    SwitchScene::Instance().SwitchSceneStart([this, sceneName, onComplete] {
        auto finish = [this, onComplete] {
            isChangeScene = false;
            if (onComplete) onComplete();
            SwitchScene::Instance().End();
        };
        if (!backUI.empty()) {
            std::vector<SceneName> scenes;
            for (const auto& e : backUI) scenes.push_back(e.first);
            // The given scene is often in backUI too. Entries for scenes A and B with B given make
            // A, B, B, reduced to A, B, so each is unloaded once and the count below starts at 2.
            scenes.push_back(sceneName);
            std::vector<SceneName> unique;
            for (SceneName s : scenes)
                if (std::find(unique.begin(), unique.end(), s) == unique.end()) unique.push_back(s);
            auto left = std::make_shared<std::size_t>(unique.size());
            auto allDone = [this, left, finish] {
                if (--*left > 0) return;
                // The oldest entry holds the screen that was showing before the first additive
                // scene. The later ones were hidden on the way, so only this one is shown.
                if (auto screen = backUI.front().second.lock()) screen->SetActive(true);
                backUI.clear();
                finish();
            };
            for (SceneName s : unique) {
                try {
                    AssetManager::UnloadSceneAsync(s)->WhenDone(allDone);
                } catch (const std::exception& e) {
                    platform::engine::Log::Error(std::string("scene unload failed: ") + e.what());
                    // A scene whose unload throws is counted as done, otherwise the count would
                    // not reach zero and the change would not finish.
                    allDone();
                }
            }
            return;
        }
        try {
            AssetManager::Destroy();
            AssetManager::LoadSceneAsync(backScene, LoadMode::Single)->WhenDone(finish);
        } catch (const std::exception& e) {
            platform::engine::Log::Error(std::string("scene change failed: ") + e.what());
            finish();
        }
    });
}

}  // namespace Tarvel
