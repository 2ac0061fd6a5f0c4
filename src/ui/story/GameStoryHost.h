#pragma once
// The story player's game side: the own player record, the scene changes, the
// sound of the audio manager and the screen's dialogs. The asset check runs on
// the game-state manager's manifest and asset list and the batched downloader
// (through the title road's services, which tests replace), as the screen's
// network tasks "manifest" and "asset"; the screen's download dialog shows
// its progress.
#include <exception>
#include <map>
#include <memory>

#include "core/audio/AudioManager.h"
#include "ui/story/StoryPorts.h"

namespace Tarvel::UI {

class BaseUI;
class DownloadView;

class GameStoryHost : public IStoryHost {
  public:
    explicit GameStoryHost(BaseUI& screen) : screen_(screen) {}
    ~GameStoryHost() override { *alive_ = false; }

    std::int32_t TutorialCode() const override;
    void SetTutorialCode(std::int32_t code) override;
    std::optional<std::int32_t> ReaderCount(std::int64_t chapterId) const override;
    void SetReaderCount(std::int64_t chapterId, std::int32_t count) override;
    void Behavior(const std::string& action, std::int32_t volume) override;
    void ItemGet(const std::string& code, std::int32_t count) override;
    void OpenCurtain(StoryAction opened) override;
    void BackScene() override;
    void OpenBookScene() override;
    void OpenDrugScene() override;
    bool HasClip(const std::string& path) override;
    void PlaySe(const std::string& path) override;
    void PlayVoice(const std::string& path) override;
    void PlayVoice(const std::string& path, float volume) override;
    void StopVoice() override;
    void StopSe() override;
    bool IsVoicePlaying() const override;
    bool IsSePlaying() const override;
    float VoiceVolume() const override;
    void Bgm(const std::string& name) override;
    std::optional<std::size_t> AssetListSize() const override;
    void StartAssetLoad(std::function<void(float)> progress, StoryAction fileDone,
                        std::function<void(const std::string&)> failed,
                        StoryAction completed) override;
    void StartManifest(std::function<void(float)> progress,
                       std::function<void(const std::string&)> failed,
                       StoryAction completed) override;
    void ReAssetList() override;
    void ReLoadShop() override;
    void AskUpdate(const std::string& title, const std::string& message,
                   StoryAction submit) override;
    void OpenDownloadDialog(StoryAction closed) override;
    void DownloadProgress(float fraction) override;
    void DownloadRefresh(std::int32_t count) override;
    void DownloadComplete() override;
    void ShowError(const std::string& error, StoryAction closed) override;

  private:
    // Replaces a failure callback's text by the failure itself, so that the
    // error display shows it as it shows every other network failure.
    std::function<void(std::exception_ptr)> failWith(
        std::function<void(const std::string&)> failed);

    DownloadView* downloadDialog();

    BaseUI& screen_;
    // Counts the starts of each task kind.
    std::uint64_t assetRun_ = 0, manifestRun_ = 0;
    // Cleared when the host goes: late callbacks then do nothing.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // The last download or manifest failure, shown by the next ShowError.
    std::exception_ptr failure_;
    std::map<std::string, AudioManager::Clip> clips_;
};

}  // namespace Tarvel::UI
