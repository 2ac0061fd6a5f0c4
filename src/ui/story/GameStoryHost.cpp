#include "ui/story/GameStoryHost.h"

#include "core/DataManager.h"
#include "platform/engine/Log.h"
#include "ui/framework/BaseUI.h"
#include "ui/framework/MessageDialogs.h"

namespace Tarvel::UI {

namespace {
std::shared_ptr<::Data::User> Owner() {
    return OwnPlayerRecord();
}
}  // namespace

std::int32_t GameStoryHost::TutorialCode() const {
    auto owner = Owner();
    return owner ? static_cast<std::int32_t>(owner->TutorialCode()) : 0;
}

void GameStoryHost::SetTutorialCode(std::int32_t code) {
    if (auto owner = Owner()) owner->SetTutorialCode(static_cast<::Data::TutorialCode>(code));
}

std::optional<std::int32_t> GameStoryHost::ReaderCount(std::int64_t chapterId) const {
    auto owner = Owner();
    if (!owner || !owner->Reader()) return std::nullopt;
    ::Data::Reader reader;
    if (!owner->Reader()->TryGetValue(chapterId, reader)) return std::nullopt;
    return reader.Count;
}

void GameStoryHost::SetReaderCount(std::int64_t chapterId, std::int32_t count) {
    auto owner = Owner();
    if (!owner || !owner->Reader()) return;
    ::Data::Reader reader;
    if (!owner->Reader()->TryGetValue(chapterId, reader)) return;
    reader.Count = count;
    owner->Reader()->Set(chapterId, reader);
}

void GameStoryHost::Behavior(const std::string& action, std::int32_t volume) {
    if (auto owner = Owner()) owner->Behavior(action, volume);
}

void GameStoryHost::ItemGet(const std::string& code, std::int32_t count) {
    if (auto owner = Owner()) owner->ExecuteItemGet(code, count);
}

void GameStoryHost::BackScene() {
    DataManager::Instance().BackScene(SceneName::Story);
}

void GameStoryHost::OpenBookScene() {
    DataManager::Instance()
        .ChangeScene(SceneName::BookOpen, true, false, platform::engine::LoadMode::Additive)
        .Subscribe([](platform::rx::Unit) {},
                   [](std::exception_ptr e) {
                       if (BaseUI* ui = BaseUI::Current()) ui->ShowError(e);
                   });
}

void GameStoryHost::OpenDrugScene() {
    DataManager::Instance()
        .ChangeScene(SceneName::DrugAnimation, false, false, platform::engine::LoadMode::Additive)
        .Subscribe([](platform::rx::Unit) {},
                   [](std::exception_ptr e) {
                       if (BaseUI* ui = BaseUI::Current()) ui->ShowError(e);
                   });
}

bool GameStoryHost::HasClip(const std::string& path) {
    auto it = clips_.find(path);
    if (it == clips_.end()) it = clips_.emplace(path, AudioManager::LoadClip(path)).first;
    return it->second != nullptr;
}

void GameStoryHost::PlaySe(const std::string& path) {
    if (HasClip(path)) AudioManager::Instance().SE(clips_[path]);
}

void GameStoryHost::PlayVoice(const std::string& path) {
    if (HasClip(path)) AudioManager::Instance().PlayVoice(clips_[path]).Subscribe();
}

void GameStoryHost::StopVoice() {
    AudioManager::Instance().stopVoice();
}

void GameStoryHost::StopSe() {
    AudioManager::Instance().stopSe();
}

bool GameStoryHost::IsVoicePlaying() const {
    return AudioManager::Instance().voice().IsPlaying();
}

bool GameStoryHost::IsSePlaying() const {
    return AudioManager::Instance().SeAudioSource().IsPlaying();
}

float GameStoryHost::VoiceVolume() const {
    return AudioManager::Instance().voice().Volume();
}

void GameStoryHost::Bgm(const std::string& name) {
    AudioManager::Instance().BGM(name);
}

void GameStoryHost::StartAssetLoad(std::function<void(float)> progress, StoryAction,
                                   std::function<void(const std::string&)>, StoryAction completed) {
    if (progress) progress(1);
    if (completed) completed();
}

void GameStoryHost::StartManifest(std::function<void(float)> progress,
                                  std::function<void(const std::string&)>, StoryAction completed) {
    if (progress) progress(1);
    if (completed) completed();
}

void GameStoryHost::ReLoadShop() {
    DataManager::Instance().ReLoadShop();
}

void GameStoryHost::AskUpdate(const std::string& title, const std::string& message,
                              StoryAction submit) {
    auto* d = screen_.GetDialog<ConfirmDialog>();
    if (!d) return;
    d->OnSubmit = [d, submit] {
        d->Close();
        if (submit) submit();
    };
    d->Open(ShowKind::Scale, ConfirmDialog::Parameter{title, message, false});
}

void GameStoryHost::OpenDownloadDialog(StoryAction closed) {
    BaseDialog* d = screen_.GetDialog("DownloadDialog");
    if (!d) {
        if (closed) closed();
        return;
    }
    d->OnClose = closed;
    d->Open();
}

void GameStoryHost::ShowError(const std::string& error, StoryAction closed) {
    screen_.ShowError("エラー", error, closed);
}

}  // namespace Tarvel::UI
