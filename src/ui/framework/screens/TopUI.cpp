/*
 * Drives the title screen from its intro to the first game scene. OnInit chains the top, logo and
 * title animations, and a tap on the finished title starts the road: manifest, then either the
 * first-run dialogs or loadAsset directly, then downloader, then login, which changes the scene.
 * The steps run as asynchronous streams whose callbacks hold a Ref to the screen and test it,
 * since the screen may be gone when they fire. loginLock keeps a second tap out while the manifest
 * is handled, and videoEnd and downloadComp let the opening movie and the download finish in
 * either order. The services come from ScreenServices, where several hooks may be unset and are
 * tested before use.
 */
#include "ui/framework/screens/TopUI.h"

#include <algorithm>

#include "foundation/CoreEx.h"
#include "foundation/EngineEx.h"
#include "foundation/WidgetEx.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/device/VideoPlayer.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Template.h"
#include "platform/rx/Subject.h"
#include "platform/rx/Time.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Tween.h"
#include "ui/framework/Find.h"
#include "ui/framework/MessageDialogs.h"
#include "ui/framework/ScreenServices.h"
#include "ui/framework/screens/TitleDialogs.h"

namespace Tarvel::UI {

using ::Data::TutorialCode;
using platform::engine::Engine;
using platform::engine::Ref;
using platform::engine::SceneObject;
namespace W = platform::widgets;

namespace {

using Unit = platform::rx::Unit;

// A progress notifier and the stream an overlay follows.
struct Notifier {
    platform::rx::Subject<float> subject;
    Progress Fn() const {
        // The returned function holds its own copy of the subject, because the Notifier is a local
        // of the caller and is gone before the request reports progress.
        auto s = subject;
        return [s](float f) { s.OnNext(f); };
    }
};

// A null root is accepted, so callers can pass a view that was not found.
void EachTween(SceneObject* root, const std::function<void(W::Tween&)>& fn) {
    if (!root) return;
    for (auto* t : root->GetComponentsInChildren<W::Tween>(true)) fn(*t);
}

// Runs fn when the tween on the view's "Bg" finishes (at the next frame without
// one).
void WhenBgFinishes(SceneObject* view, Ref<TopUI> self, std::function<void()> fn) {
    SceneObject* bg = view ? Find(*view, "Bg") : nullptr;
    W::Tween* tween = bg ? bg->GetComponent<W::Tween>() : nullptr;
    if (!tween) {
        platform::engine::AddTo(platform::rx::NextFrame().Subscribe([self, fn](Unit) {
            // This test, like the one in the tween branch below, lets the functions passed in use
            // self.Get() at their start without checking it again.
            if (self.Get()) fn();
        }),
                                self.Get());
        return;
    }
    tween->AddOnFinished(
        [self, fn] {
            if (self.Get()) fn();
        },
        true);
}

// Plays a loaded voice clip to its end; nothing without one.
void Say(const std::shared_ptr<platform::audio::AudioClip>& clip) {
    if (clip) BaseUI::PlayVoice(clip).Subscribe();
}

// Without an own record the code reads as None, so such a player takes the same path as one who
// has not registered yet.
TutorialCode CodeOf() {
    auto owner = BaseUI::Own();
    return owner ? owner->TutorialCode() : TutorialCode::None;
}

// Accepts an overlay that is null or already destroyed, so the error and finish paths can both
// call it without knowing its state.
void DestroyOverlay(SceneObject* overlay) {
    if (overlay && !overlay->IsDestroyed()) Engine::Destroy(overlay);
}

}  // namespace

// The size is an estimate from the number of files, not from their real bytes, rounded to one
// decimal; no files gives "0.0M".
std::string TopUI::DownloadSize(std::size_t files) {
    return platform::Format("{0:0.0}M", static_cast<double>(files) * kMegabytesPerFile);
}

// The tests run in order and the login bonus counts only for Complete: Tutorial28 with a bonus
// waiting still goes to Home, while Complete without a bonus falls through to Map, as do the
// remaining tutorial steps.
SceneName TopUI::NextScene(TutorialCode code, bool hasLoginBonus) {
    if (code == TutorialCode::None || code == TutorialCode::Tutorial1) return SceneName::Story;
    if (code == TutorialCode::Tutorial28) return SceneName::Home;
    if (code == TutorialCode::Complete && hasLoginBonus) return SceneName::LoginBonus;
    return SceneName::Map;
}

// ---- intro ---------------------------------------------------------------------

void TopUI::OnInit() {
    // Must come first: it finds the views used below. With topView still null, WhenBgFinishes
    // would take its next-frame fallback and skip the top animation.
    viewInit();
    auto& s = ScreenServices::Get();
    auto actors = s.Actors ? s.Actors() : std::vector<::Data::Hero>{};
    if (!actors.empty()) {
        const ::Data::Hero hero = CoreEx::RandomElementAt(actors);
        // Both clips belong to the same random hero, with suffix 1 for the title and 2 for the
        // logo: a code text of "12" asks for "voice_121" and "voice_122". With no heroes both
        // clips stay unset and Say plays nothing.
        titleVoice = BaseUI::VoiceClip("voice_" + hero.Code.str() + "1");
        brandVoice = BaseUI::VoiceClip("voice_" + hero.Code.str() + "2");
    }
    Ref<TopUI> self = this;
    // Each stage starts when the "Bg" tween of the one before it ends: top, then logo with
    // brandVoice, then title with titleVoice. A view without that tween passes on after one frame,
    // so the chain still reaches the title.
    WhenBgFinishes(topView.Get(), self, [self] {
        TopUI* t = self.Get();
        // viewInit switched these tweens off, so they have to be enabled before they are played.
        EachTween(t->logoView.Get(), [](W::Tween& w) {
            w.SetEnabled(true);
            w.Play(true);
        });
        if (SceneObject* v = t->topView.Get()) EngineEx::Hide<W::Tween>(v);
        Say(t->brandVoice);
        // The logo is hooked only now, after the top has finished. Hooked at the start, a logo
        // without a "Bg" tween would let the next-frame fallback bring in the title while the top
        // is still playing.
        WhenBgFinishes(t->logoView.Get(), self, [self] {
            TopUI* u = self.Get();
            if (SceneObject* v = u->logoView.Get()) EngineEx::Hide<W::Tween>(v);
            EachTween(u->titleView.Get(), [](W::Tween& w) {
                w.SetEnabled(true);
                w.Play(true);
            });
            Say(u->titleVoice);
        });
    });
}

void TopUI::viewInit() {
    BaseUI::PlayBgm("bg_main");
    titleView = Find(Object(), "Title");
    topView = Find(Object(), "Top");
    logoView = Find(Object(), "Logo");
    // There is no break, so if several children hold a video player the last one becomes the movie
    // object.
    for (SceneObject* c : Object().Children())
        if (c->GetComponentInChildren<platform::device::VideoPlayer>(true)) fullScreenVideo = c;
    // The movie stays off until loadAsset activates it; onClick ignores taps while it is active.
    if (SceneObject* v = fullScreenVideo.Get()) v->SetActive(false);
    if (SceneObject* t = titleView.Get()) {
        OnClick(*t, "Setting", [this] {
            if (BaseDialog* d = GetDialog("SystemDialog")) d->Open(ShowKind::Scale);
        });
        auto owner = BaseUI::Own();
        const std::int64_t id = owner ? owner->Id() : 0;
        // Without an own record, or with an id of 0 or less, the label is blank; an id of 1234
        // shows "ID:1234".
        SetText(*t, "UserId", id > 0 ? platform::Format("ID:{0}", id) : std::string());
        auto& version = ScreenServices::Get().Version;
        SetText(*t, "Version", version ? version() : std::string());
    }
    // The views are hidden while their tweens are prepared and shown again on the next frame. The
    // top tweens are rewound, while those of the logo and title are disabled so that they wait for
    // their turn in the OnInit chain.
    for (SceneObject* v : {topView.Get(), logoView.Get(), titleView.Get()})
        if (v) v->SetActive(false);
    EachTween(topView.Get(), [](W::Tween& w) { w.ResetToBeginning(); });
    EachTween(logoView.Get(), [](W::Tween& w) { w.SetEnabled(false); });
    EachTween(titleView.Get(), [](W::Tween& w) { w.SetEnabled(false); });
    Ref<TopUI> self = this;
    platform::engine::AddTo(platform::rx::NextFrame().Subscribe([self](Unit) {
        TopUI* t = self.Get();
        if (!t) return;
        for (SceneObject* v : {t->topView.Get(), t->logoView.Get(), t->titleView.Get()})
            if (v) EngineEx::Show<W::Tween>(v);
    }),
                            *this);
}

void TopUI::TitleParticleStart() {
    if (SceneObject* t = titleView.Get()) Show(*t, "TitleParticle", true);
}

// ---- tap -------------------------------------------------------------------------

void TopUI::onClick(Obj target) {
    // A tap counts only when it hits the title view itself; taps on a dialog or during the movie
    // are dropped.
    if (loginLock || !target) return;
    if (target->GetComponent<BaseDialog>()) return;
    if (SceneObject* v = fullScreenVideo.Get(); v && v->ActiveSelf()) return;
    if (target != titleView.Get() || !target->ActiveInHierarchy()) return;
    // The intro hides the top and logo as it goes on, so either one being active means it is not
    // over and the tap is ignored.
    if ((logoView && logoView->ActiveSelf()) || (topView && topView->ActiveSelf())) return;
    BaseUI::PlaySE("se_title_tap");
    // Locked before the request starts, so further taps cannot start another one. Each way out
    // below has to release it, or the title would stop reacting to taps.
    loginLock = true;
    auto& s = ScreenServices::Get();
    // This tests whether there is a count, not whether it is above zero: a known count of 0 skips
    // the manifest request, and only a missing hook or an empty result leads to it.
    if (!s.AssetCount || !s.AssetCount()) {
        Notifier n;
        Ref<SceneObject> overlay = showloadingOverlay(n.subject.AsObservable());
        auto owner = BaseUI::Own();
        Ref<TopUI> self = this;
        SetNetworkTask("manifest", s.Manifest(owner ? owner->ManifestId() : 0, n.Fn())
                                       .Subscribe([](const Unit&) {},
                                                  [self, overlay](std::exception_ptr e) {
                                                      TopUI* t = self.Get();
                                                      if (!t) return;
                                                      // Released on failure too, so the player can tap the
                                                      // title again to retry.
                                                      t->loginLock = false;
                                                      DestroyOverlay(overlay.Get());
                                                      t->ShowError(e, nullptr, nullptr);
                                                  },
                                                  [self, overlay] {
                                                      TopUI* t = self.Get();
                                                      if (!t) return;
                                                      DestroyOverlay(overlay.Get());
                                                      t->AfterManifest();
                                                      t->loginLock = false;
                                                  }));
        return;
    }
    AfterManifest();
    loginLock = false;
}

void TopUI::AfterManifest() {
    // A player with a tutorial code has been through registration and goes straight to loading.
    // Code None opens the terms after 0.4 seconds, then the name entry, then registration.
    if (CodeOf() != TutorialCode::None) {
        loadAsset();
        return;
    }
    Ref<TopUI> self = this;
    platform::engine::AddTo(platform::rx::Timer(0.4).Subscribe([self](std::int64_t) {
        if (TopUI* t = self.Get()) t->showRule();
    }),
                            *this);
}

// ---- first run ---------------------------------------------------------------------

void TopUI::showRule() {
    auto* rule = GetDialog<RuleDialog>();
    if (!rule) return;
    Ref<TopUI> self = this;
    rule->OnSubmit = [self] {
        TopUI* t = self.Get();
        if (!t) return;
        if (auto* r = t->GetDialog<RuleDialog>()) r->Close();
        t->showName();
    };
    rule->Open(ShowKind::Scale);
}

void TopUI::showName() {
    auto* name = GetDialog<NameDialog>();
    if (!name) return;
    Ref<TopUI> self = this;
    // The name dialog is not closed here. registration closes it once the reply arrives, so after
    // a failed request the entry is still open for another submit.
    name->OnSubmit = [self] {
        if (TopUI* t = self.Get()) t->registration();
    };
    name->Open(ShowKind::Scale);
}

void TopUI::registration() {
    auto& s = ScreenServices::Get();
    // Tested before the overlay is created, since without a request nothing would remove it again.
    if (!s.Validate) return;
    Notifier n;
    Ref<SceneObject> overlay = showloadingOverlay(n.subject.AsObservable());
    Ref<TopUI> self = this;
    SetNetworkTask(
        "validate",
        s.Validate(n.Fn()).Subscribe(
            [self, overlay](const HTTPResponse& reply) {
                TopUI* t = self.Get();
                if (!t) return;
                DestroyOverlay(overlay.Get());
                if (auto& take = ScreenServices::Get().TakeOver) take(reply);
                if (auto* name = t->GetDialog<NameDialog>()) name->Close();
                if (auto owner = BaseUI::Own()) owner->Behavior(String("NameComplete"), 0);
                auto* confirm = t->GetDialog<ConfirmDialog>();
                if (!confirm) return;
                confirm->OnSubmit = [self, confirm] {
                    confirm->OnSubmit = nullptr;
                    confirm->OnlyClose();
                    // From here the code is no longer None, so a later tap on the title skips the
                    // terms and name entry. Tutorial1 still selects the movie branch in loadAsset
                    // and the Story scene in NextScene.
                    if (auto owner = BaseUI::Own()) owner->SetTutorialCode(TutorialCode::Tutorial1);
                    if (TopUI* u = self.Get()) u->loadAsset();
                };
                // Closing the dialog without submitting drops the handler as well, so it does not
                // stay behind for a later use of the dialog.
                confirm->CloseCallBack = [confirm] { confirm->OnSubmit = nullptr; };
                confirm->Open(
                    ShowKind::Scale,
                    ConfirmDialog::Parameter{
                        "オープニングムービー",
                        "ようこそ、Dovo;Tarvelの世界へ\n\nこれよりオープニングムービーを\n"
                        "再生します。",
                        false});
            },
            [self, overlay](std::exception_ptr e) {
                TopUI* t = self.Get();
                if (!t) return;
                DestroyOverlay(overlay.Get());
                t->ShowError(e, nullptr, nullptr);
            }));
}

// ---- download and login ---------------------------------------------------------------

void TopUI::loadAsset() {
    // Players past Tutorial1 get no movie: videoEnd is set at once and downloader may show its
    // confirmation. For None and Tutorial1 the movie plays while downloader(false) loads behind it
    // without asking.
    const TutorialCode code = CodeOf();
    if (code != TutorialCode::None && code != TutorialCode::Tutorial1) {
        videoEnd = true;
        downloader(true);
        return;
    }
    if (SceneObject* video = fullScreenVideo.Get()) {
        if (auto* player = video->GetComponentInChildren<platform::device::VideoPlayer>(true)) {
            platform::engine::AddTo(player->Ready.Add([] { StopBgm(); }), *this);
            Ref<TopUI> self = this;
            platform::engine::AddTo(player->End.Add([self] {
                TopUI* t = self.Get();
                if (!t) return;
                // Has to be set before downloader is called below, which goes on to login only
                // when both videoEnd and downloadComp are true.
                t->videoEnd = true;
                if (SceneObject* v = t->fullScreenVideo.Get()) Engine::Destroy(v);
                t->fullScreenVideo = nullptr;
                ResumeBgm();
                t->downloader(true);
            }),
                                    *this);
        }
        video->SetActive(true);
    }
    downloader(false);
}

void TopUI::downloader(bool isInit) {
    auto& s = ScreenServices::Get();
    // Shared with the stream's callbacks, which outlive this call; each run of downloader starts
    // counting from 0 again.
    auto counter = std::make_shared<std::int32_t>(0);
    Notifier n;
    // If the download finishes during the movie, downloadComp is already true when the End handler
    // calls in, and login follows at once. If the movie ends first, this test fails and the call
    // goes on to the list and the confirmation.
    if (videoEnd && downloadComp) {
        login();
        return;
    }
    // The list first drops what is cached already, so that neither the size
    // asked about nor the download counts files fetched earlier.
    if (s.ReAssetList) s.ReAssetList();
    const std::size_t entries = s.AssetCount ? s.AssetCount().value_or(0) : 0;
    Ref<TopUI> self = this;
    // During the movie this branch is taken even with 0 entries, so that its completion sets
    // downloadComp for the End handler. With the movie over and nothing to fetch, the plain login
    // request at the bottom is enough.
    if (entries > 0 || !videoEnd) {
        Ref<DownloadDialog> dialog = GetDialog<DownloadDialog>();
        if (isInit) {
            if (auto* confirm = GetDialog<ConfirmDialog>()) {
                confirm->OnSubmit = [self, confirm, dialog] {
                    confirm->OnSubmit = nullptr;
                    confirm->OnlyClose();
                    if (DownloadDialog* d = dialog.Get()) {
                        // The scene change hangs on the dialog closing, not on the stream
                        // completing, which only marks the dialog complete.
                        d->OnClose = [self] {
                            if (TopUI* t = self.Get()) t->login();
                        };
                        d->Open(ShowKind::Plain);
                    }
                };
                confirm->CloseCallBack = [confirm] { confirm->OnSubmit = nullptr; };
                confirm->Open(
                    ShowKind::Scale,
                    ConfirmDialog::Parameter{
                        "データ更新",
                        platform::Format("[505050]更新データをダウンロードします。\n{0}[-]\n[sup]["
                                         "ff0000]※Wi-Fi環境下でのダウンロードをお勧めします。[-][/"
                                         "sup]",
                                         DownloadSize(entries)),
                        true});
            }
        }
        auto download = s.AssetLoad(n.Fn()).ObserveOnMainThread();
        // Concat starts the login after the last download value. The filter drops the login's
        // values so they are not counted as files, but its error and completion still come
        // through: three download values refresh the dialog with 1, 2 and 3, and completion means
        // that the login has succeeded too.
        auto loginRun = s.Login(n.Fn());
        SetNetworkTask("downloader",
                       download.Concat(loginRun.Where([](const Unit&) { return false; }))
                           .Subscribe(
                               [self, counter, dialog](const Unit&) {
                                   ++*counter;
                                   if (DownloadDialog* d = dialog.Get()) d->Refresh(*counter);
                               },
                               [self](std::exception_ptr e) {
                                   if (TopUI* t = self.Get()) t->DownloadFailed(e);
                               },
                               [self, dialog] {
                                   TopUI* t = self.Get();
                                   if (!t) return;
                                   if (auto& reload = ScreenServices::Get().ReLoadShop) reload();
                                   // Lets the next downloader call go straight to login once the
                                   // movie is over. The retry wait also returns to its first
                                   // value, so an earlier row of failures does not slow a later
                                   // one.
                                   t->downloadComp = true;
                                   t->retryDelay_ = kFirstRetrySeconds;
                                   if (DownloadDialog* d = dialog.Get()) d->Complete();
                               }));
        return;
    }
    Ref<SceneObject> overlay = showloadingOverlay(n.subject.AsObservable());
    SetNetworkTask("login", s.Login(n.Fn()).Subscribe([](const Unit&) {},
                                                      [self, overlay](std::exception_ptr e) {
                                                          TopUI* t = self.Get();
                                                          if (!t) return;
                                                          DestroyOverlay(overlay.Get());
                                                          // The retry goes through downloader rather than
                                                          // repeating the request, so the asset list is worked
                                                          // out again first.
                                                          t->ShowError(e, nullptr, [self] {
                                                              if (TopUI* u = self.Get())
                                                                  u->downloader(false);
                                                          });
                                                      },
                                                      [self, overlay] {
                                                          TopUI* t = self.Get();
                                                          if (!t) return;
                                                          DestroyOverlay(overlay.Get());
                                                          t->login();
                                                      }));
}

void TopUI::DownloadFailed(std::exception_ptr error) {
    Ref<TopUI> self = this;
    if (!videoEnd) {
        // While the movie plays nothing is shown; the next attempt waits so
        // that a lasting fault does not start batch after batch.
        const double wait = retryDelay_;
        // The current wait was saved before doubling, so failures in a row wait one, two, then
        // four times kFirstRetrySeconds, up to kMaxRetrySeconds.
        retryDelay_ = std::min(retryDelay_ * 2, kMaxRetrySeconds);
        SetNetworkTask("downloader", platform::rx::Timer(wait).Subscribe([self](std::int64_t) {
            // videoEnd is tested again because the movie may end during the wait. Its End handler
            // has then already called downloader, and a retry here would start a second run.
            if (TopUI* t = self.Get(); t && !t->videoEnd) t->downloader(false);
        }));
        return;
    }
    ShowError(error, nullptr, [self] {
        if (TopUI* t = self.Get()) t->downloader(false);
    });
}

// The login request itself belongs to downloader; this last step resets the asset list and changes
// the scene.
void TopUI::login() {
    auto& s = ScreenServices::Get();
    if (s.ResetAssetList) s.ResetAssetList();
    const TutorialCode code = CodeOf();
    // Without the HasLoginBonus hook the answer is no bonus, so Complete leads to Map.
    const SceneName next = NextScene(code, s.HasLoginBonus && s.HasLoginBonus());
    if (!ScreenServices::Get().ChangeScene) return;
    if (next != SceneName::Story) {
        ChangeScene(next, true, false, platform::engine::LoadMode::Single, std::nullopt)
            .Subscribe();
        return;
    }
    if (auto owner = BaseUI::Own()) owner->Behavior(String("LoadingComplete"), 0);
    Ref<TopUI> self = this;
    ChangeScene(SceneName::Story, true, false, platform::engine::LoadMode::Single, SceneName::Map)
        .Subscribe([](const Unit&) {},
                   [self](std::exception_ptr e) {
                       if (TopUI* t = self.Get()) t->ShowError(e, nullptr, nullptr);
                   });
}

void RegisterTitleScreen() {
    platform::engine::ComponentRegistry::Register<TopUI>("TopUI");
}

}  // namespace Tarvel::UI
