#pragma once
// The dialogs of the title road: the download dialog, the help and terms web
// pages, the name entry, the system menu and the account transfer.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/records/Story.h"
#include "platform/device/WebView.h"
#include "platform/engine/Ref.h"
#include "platform/rx/Disposable.h"
#include "ui/framework/BaseDialog.h"
#include "ui/framework/DownloadView.h"

namespace platform::widgets {
class ProgressBar;
class Label;
class Sprite;
}  // namespace platform::widgets

namespace Tarvel::UI {

// The "{0}/{1}" count and the bar of a download of `count` of `total` files.
// An empty list reads as finished: a full bar and "0/0".
struct DownloadProgress {
    float bar = 0;
    std::string text;
    static DownloadProgress Of(std::int64_t count, std::int64_t total);
};

class DownloadDialog : public BaseDialog, public DownloadView {
  public:
    void Refresh(std::int32_t count) override;
    void Progress(float prog) override;
    void Complete() override;
    ShowStream Open(ShowKind kind = ShowKind::Scale, const UI::Parameter& parameter = {}) override;

    void nextPage();
    void prevPage();
    std::int32_t ActorPageIndex() const { return actorPageIndex; }
    std::int32_t Count() const { return count; }
    bool Built() const { return built_; }
    // A swipe of that horizontal travel (pixels) at the end of a drag.
    void Swipe(float travel);

  protected:
    void init() override;
    void OnDestroy() override;

  private:
    void Build();
    void updateActor();
    void changeActor(float direction);
    void onClick();
    std::int64_t Total() const;

    platform::engine::Ref<platform::engine::SceneObject> countdownBar, countLabel, tapscreen,
        actorData, dots;
    std::vector<::Data::Hero> actors;
    std::int32_t actorPageIndex = 0;
    std::int32_t count = 0;
    bool built_ = false;
    std::vector<platform::Disposable> hooks_;
};

// The query every page address of a web dialog gets: a random number, the
// area's size and the platform flag.
std::string WebDisplayQuery(double random, float width, float height, const std::string& platform);

// The shared part of the two web-page dialogs.
class WebPageDialog : public BaseDialog {
  public:
    platform::device::WebView* WebView() const;
    const std::string& DisplayQuery() const { return displayQuery; }
    using BaseDialog::Close;
    void Close() override;
    // Loads the address followed by the display query.
    void loadWeb(const std::string& address);

  protected:
    void SetUpWebView(std::function<void(const std::string&)> onMessage);
    ShowStream OpenPage(ShowKind kind, const std::string& address);

    std::string displayQuery;
};

class HelpDialog : public WebPageDialog {
  public:
    // The parameter is the page address (text).
    ShowStream Open(ShowKind kind = ShowKind::Scale, const UI::Parameter& parameter = {}) override;

  protected:
    void init() override;
};

class RuleDialog : public WebPageDialog {
  public:
    std::function<void()> OnSubmit;
    ShowStream Open(ShowKind kind = ShowKind::Scale, const UI::Parameter& parameter = {}) override;
    void AgreeBtnEnabled(bool on);
    bool AgreeEnabled() const;
    // A message of the page: only "complete" from the terms page of the web
    // host switches Agree on.
    void OnPageMessage(const std::string& message);

  protected:
    void init() override;
};

class NameDialog : public BaseDialog {
  public:
    std::function<void()> OnSubmit;
    void Submit();
    // "{0:D4}-{1:D2}-{2:D2}" of the three entries read as whole numbers (a
    // field without one reads as 0).
    static std::string BirthdayText(const std::string& y, const std::string& m,
                                    const std::string& d);

  protected:
    void init() override;
};

class SystemDialog : public BaseDialog {
  protected:
    void init() override;
};

class RestoreDialog : public BaseDialog {
  public:
    // Code mode: the own record has a transfer code to show.
    bool CodeMode() const { return codeMode_; }
    void Submit();

  protected:
    void init() override;

  private:
    bool codeMode_ = false;
};

// Keeps the input field on the object at the display width (half-width
// characters) as it changes.
void LimitWidth(platform::engine::SceneObject* field, std::int32_t width);

void RegisterTitleDialogs();

}  // namespace Tarvel::UI
