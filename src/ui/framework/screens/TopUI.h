#pragma once
// The title screen: the intro (splash, logo, title with two voice lines of a
// random character), the tap on the title, the manifest, the first run of a new
// player (terms, name, registration check, opening movie), the asset download
// with the login beside it, and the change to the scene the tutorial progress
// calls for.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/SceneName.h"
#include "data/records/PlayerParts.h"
#include "platform/audio/AudioClip.h"
#include "platform/engine/Ref.h"
#include "ui/framework/BaseUI.h"

namespace Tarvel::UI {

class TopUI : public BaseUI {
  public:
    // Retries of a failed download while the movie plays: after 2 s, doubling,
    // at most 60 s apart.
    static constexpr double kFirstRetrySeconds = 2;
    static constexpr double kMaxRetrySeconds = 60;
    // Megabytes per file of the download confirmation.
    static constexpr double kMegabytesPerFile = 0.132731063;

    // "{0:0.0}M" of the files' size.
    static std::string DownloadSize(std::size_t files);
    // The scene after the login; the Story change goes back to Map.
    static SceneName NextScene(::Data::TutorialCode code, bool hasLoginBonus);

    void onClick(Obj target) override;
    void TitleParticleStart();

    bool LoginLock() const { return loginLock; }
    bool DownloadComp() const { return downloadComp; }
    bool VideoEnd() const { return videoEnd; }
    // The wait before the next silent retry.
    double RetryDelay() const { return retryDelay_; }
    platform::engine::SceneObject* TitleView() const { return titleView.Get(); }

  protected:
    void OnInit() override;
    void LoginCheck() override {}

  private:
    void viewInit();
    void showRule();
    void showName();
    void registration();
    void loadAsset();
    void downloader(bool isInit);
    void login();
    void AfterManifest();
    void DownloadFailed(std::exception_ptr error);

    platform::engine::Ref<platform::engine::SceneObject> titleView, topView, logoView,
        fullScreenVideo;
    std::shared_ptr<platform::audio::AudioClip> titleVoice, brandVoice;
    bool loginLock = false;
    bool downloadComp = false;
    bool videoEnd = false;
    double retryDelay_ = kFirstRetrySeconds;
};

void RegisterTitleScreen();

}  // namespace Tarvel::UI
