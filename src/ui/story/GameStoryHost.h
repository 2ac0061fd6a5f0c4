#pragma once
// The story player's game side: the own player record, the scene changes, the
// sound of the audio manager and the screen's dialogs. The asset check has no
// download of its own here: the list is taken as complete (the title screen's
// download brings every story asset before a chapter can be opened).
#include <map>

#include "core/audio/AudioManager.h"
#include "ui/story/StoryPorts.h"

namespace Tarvel::UI {

class BaseUI;

class GameStoryHost : public IStoryHost {
  public:
    explicit GameStoryHost(BaseUI& screen) : screen_(screen) {}

    std::int32_t TutorialCode() const override;
    void SetTutorialCode(std::int32_t code) override;
    std::optional<std::int32_t> ReaderCount(std::int64_t chapterId) const override;
    void SetReaderCount(std::int64_t chapterId, std::int32_t count) override;
    void Behavior(const std::string& action, std::int32_t volume) override;
    void ItemGet(const std::string& code, std::int32_t count) override;
    void BackScene() override;
    void OpenBookScene() override;
    void OpenDrugScene() override;
    bool HasClip(const std::string& path) override;
    void PlaySe(const std::string& path) override;
    void PlayVoice(const std::string& path) override;
    void StopVoice() override;
    void StopSe() override;
    bool IsVoicePlaying() const override;
    bool IsSePlaying() const override;
    float VoiceVolume() const override;
    void Bgm(const std::string& name) override;
    std::optional<std::size_t> AssetListSize() const override { return 0; }
    void StartAssetLoad(std::function<void(float)> progress, StoryAction fileDone,
                        std::function<void(const std::string&)> failed,
                        StoryAction completed) override;
    void StartManifest(std::function<void(float)> progress,
                       std::function<void(const std::string&)> failed,
                       StoryAction completed) override;
    void ReAssetList() override {}
    void ReLoadShop() override;
    void AskUpdate(const std::string& title, const std::string& message,
                   StoryAction submit) override;
    void OpenDownloadDialog(StoryAction closed) override;
    void DownloadProgress(float) override {}
    void DownloadRefresh(std::int32_t) override {}
    void DownloadComplete() override {}
    void ShowError(const std::string& error, StoryAction closed) override;

  private:
    BaseUI& screen_;
    std::map<std::string, AudioManager::Clip> clips_;
};

}  // namespace Tarvel::UI
