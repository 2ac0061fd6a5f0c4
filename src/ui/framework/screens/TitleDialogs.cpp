/*
 * Holds the dialogs used around the title screen: download progress with a character carousel, web
 * pages for help and terms, name entry, the system menu and the transfer of game data. The web
 * dialogs share one path: SetUpWebView places the view and prepares the display query, and
 * OpenPage loads the page during the opening and reveals it at the end. Services such as the asset
 * count, cache clearing and restore are fetched from ScreenServices and may be unset. Results
 * reach the caller through OnSubmit or the player's own record.
 */
#include "ui/framework/screens/TitleDialogs.h"

#include <charconv>
#include <cmath>
#include <sstream>

#include "data/DataExRows.h"
#include "foundation/Define.h"
#include "foundation/EngineEx.h"
#include "foundation/Exceptions.h"
#include "foundation/Util.h"
#include "foundation/WidgetEx.h"
#include "platform/base/ErrorSink.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/device/Services.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Clone.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/InputField.h"
#include "platform/widgets/InputRouter.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Slider.h"
#include "platform/widgets/Sprite.h"
#include "platform/widgets/UIEvents.h"
#include "platform/widgets/Widget.h"
#include "ui/framework/BaseUI.h"
#include "ui/framework/DialogRegistry.h"
#include "ui/framework/Find.h"
#include "ui/framework/MessageDialogs.h"
#include "ui/framework/ScreenServices.h"

namespace Tarvel::UI {

using platform::engine::Engine;
using platform::engine::Log;
using platform::engine::SceneObject;
using platform::engine::Vector3;
namespace W = platform::widgets;

// ---- small widget helpers ----------------------------------------------------

void LimitWidth(SceneObject* field, std::int32_t width) {
    if (!field) return;
    auto* f = field->GetComponent<W::InputField>();
    if (!f) return;
    // Trims the text after each change. Text is written back only when the cut altered it; if
    // SetText raises another change, that round finds nothing left to cut and the chain ends.
    f->OnChange().Set([f, width] {
        const std::string cut = Util::Strimwidth(String(f->Text()), width).str();
        if (cut != f->Text()) f->SetText(cut);
    });
}

namespace {

BaseUI* Screen() {
    return BaseUI::Current();
}

template <class T>
T* CurrentDialog() {
    BaseUI* s = Screen();
    return s ? s->GetDialog<T>() : nullptr;
}

}  // namespace

// ---- download dialog -----------------------------------------------------------

DownloadProgress DownloadProgress::Of(std::int64_t count, std::int64_t total) {
    DownloadProgress p;
    // A total of zero gives a full bar and avoids the division. For 30 of 120 the bar is 0.25 and
    // the text "30/120".
    p.bar = total > 0 ? static_cast<float>(count) / static_cast<float>(total) : 1.0f;
    p.text = platform::Format("{0}/{1}", count, total);
    return p;
}

std::int64_t DownloadDialog::Total() const {
    auto& s = ScreenServices::Get();
    // An unset service and an unknown count both end up as 0, which DownloadProgress::Of shows as
    // a full bar.
    const auto n = s.AssetCount ? s.AssetCount() : std::nullopt;
    return n ? static_cast<std::int64_t>(*n) : 0;
}

void DownloadDialog::init() {
    Build();
}

// Finds the widgets, creates one dot per character and subscribes to the input events. Both init
// and Open call it, so whichever comes first does the work, and the flag keeps buttons, dots and
// hooks from being set up twice.
void DownloadDialog::Build() {
    if (built_) return;
    built_ = true;
    SceneObject& root = Object();
    countdownBar = Find(root, "FrameField/Bar");
    countLabel = Find(root, "FrameField/Bar/Count");
    tapscreen = Find(root, "FrameField/UnderSprite/Tapscreen");
    actorData = Find(root, "ActorField");
    dots = actorData ? Find(*actorData, "dots") : nullptr;
    if (tapscreen) tapscreen->SetActive(false);
    OnClick(root, "FrameField/Pager/RightButton", [this] { nextPage(); });
    OnClick(root, "FrameField/Pager/LeftButton", [this] { prevPage(); });
    auto& s = ScreenServices::Get();
    actors = s.Actors ? s.Actors() : std::vector<::Data::Hero>{};
    if (SceneObject* d = dots.Get()) {
        SceneObject* first = d->ChildCount() > 0 ? d->Child(0) : nullptr;
        // The first dot serves as the pattern and is cloned outside the container, because
        // clearing the container removes the first dot too. Five characters then yield "dot0" to
        // "dot4", and the pattern is destroyed afterwards.
        SceneObject* tpl = first ? W::CloneObject(*first, nullptr) : nullptr;
        EngineEx::RemoveAllChild(d->GetTransform(), true);
        if (tpl) {
            for (std::size_t i = 0; i < actors.size(); ++i) {
                SceneObject* dot = W::CloneObject(*tpl, d);
                dot->SetName("dot" + std::to_string(i));
                dot->SetActive(true);
            }
            Engine::DestroyImmediate(tpl);
        }
        // The grid arranges its children only after the old dots are gone and the new ones are in
        // place.
        if (auto* g = d->GetComponent<W::Grid>()) g->Reposition();
    }
    updateActor();
    // These events are shared by the whole interface, so taps and drags made elsewhere arrive here
    // as well. onClick and Swipe therefore check first that this dialog is active.
    hooks_.push_back(W::UIEvents::onClick.Add([this](SceneObject*) { onClick(); }));
    hooks_.push_back(W::UIEvents::onDragEnd.Add([this](SceneObject*) {
        if (const auto* t = W::InputRouter::CurrentTouch()) Swipe(t->TotalTravel().x);
    }));
}

void DownloadDialog::OnDestroy() {
    // The handlers capture this dialog by plain pointer. Left in the shared events they would be
    // called on a destroyed object.
    for (auto& h : hooks_)
        if (h) h->Dispose();
    hooks_.clear();
}

void DownloadDialog::Refresh(std::int32_t c) {
    // The count is kept even before the widgets exist. Open shows it later, when its animation
    // completes.
    count = c;
    if (!built_) return;
    const auto p = DownloadProgress::Of(count, Total());
    if (SceneObject* b = countdownBar.Get())
        if (auto* bar = b->GetComponent<W::ProgressBar>()) bar->SetValue(p.bar);
    if (SceneObject* l = countLabel.Get()) SetTexts(*l, "", p.text);
}

// Moves the bar alone; the count label keeps its last text until Refresh or Complete writes it.
void DownloadDialog::Progress(float prog) {
    if (SceneObject* b = countdownBar.Get())
        if (auto* bar = b->GetComponent<W::ProgressBar>()) bar->SetValue(prog);
}

// Shows the total as both numbers, whatever count was last reported, and activates the tap hint.
// That hint is also the state onClick checks, so the dialog cannot be closed by a tap before this
// has run.
void DownloadDialog::Complete() {
    if (!built_) return;
    const std::int64_t total = Total();
    if (SceneObject* b = countdownBar.Get())
        if (auto* bar = b->GetComponent<W::ProgressBar>()) bar->SetValue(1);
    if (SceneObject* l = countLabel.Get())
        SetTexts(*l, "", platform::Format("{0}/{1}", total, total));
    if (SceneObject* t = tapscreen.Get()) t->SetActive(true);
}

ShowStream DownloadDialog::Open(ShowKind kind, const UI::Parameter&) {
    Build();
    auto shown = BaseOpen(kind);
    platform::engine::Ref<DownloadDialog> self = this;
    shown.Subscribe([](W::Tween*) {},
                    [self] {
                        // Reads the count when the animation completes, so progress reported
                        // during the opening is included.
                        if (DownloadDialog* d = self.Get()) d->Refresh(d->count);
                    });
    return shown;
}

void DownloadDialog::onClick() {
    if (!IsActive() || !Object().ActiveSelf()) return;
    if (SceneObject* t = tapscreen.Get(); t && t->ActiveSelf()) Close();
}

// Ignores travel of up to 200 in either direction, so a tap or a short drag does not turn the
// page. A travel of -250 (to the left) goes to the next character, 250 to the previous one, 150
// nowhere.
void DownloadDialog::Swipe(float travel) {
    if (!IsActive()) return;
    if (travel < -200)
        nextPage();
    else if (travel > 200)
        prevPage();
}

void DownloadDialog::nextPage() {
    if (actors.empty()) return;
    // The index wraps around: with three characters, 2 is followed by 0, and prevPage goes from 0
    // to 2. The index changes before the animation, which reads it once the card has faded out.
    actorPageIndex =
        actorPageIndex + 1 >= static_cast<std::int32_t>(actors.size()) ? 0 : actorPageIndex + 1;
    changeActor(-1);
}

void DownloadDialog::prevPage() {
    if (actors.empty()) return;
    actorPageIndex =
        actorPageIndex - 1 < 0 ? static_cast<std::int32_t>(actors.size()) - 1 : actorPageIndex - 1;
    changeActor(1);
}

// Swaps the character while the card is out of sight. With d = -1 the card fades and slides from 0
// to -200, jumps to 200, and then slides back to 0 while fading in, so it seems to enter from the
// other side.
void DownloadDialog::changeActor(float d) {
    SceneObject* card = actorData.Get();
    if (!card) {
        updateActor();
        return;
    }
    auto fade = W::Tween::Begin<W::TweenAlpha>(*card, 0.2f, 0.0f);
    fade->AddOnFinished([card] { W::Tween::Begin<W::TweenAlpha>(*card, 0.2f, 1.0f); }, true);
    auto slide = W::Tween::Begin<W::TweenPosition>(*card, 0.2f, Vector3{d * 200, 0, 0});
    platform::engine::Ref<DownloadDialog> self = this;
    slide->AddOnFinished(
        [self, card, d] {
            // Fade and slide both last 0.2 seconds, so the contents change when the card is
            // already transparent.
            if (DownloadDialog* dlg = self.Get()) dlg->updateActor();
            card->GetTransform().SetLocalPosition({d * -200, 0, 0});
            W::Tween::Begin<W::TweenPosition>(*card, 0.2f, Vector3{0, 0, 0});
        },
        true);
}

void DownloadDialog::updateActor() {
    try {
        // An empty character list goes to the handler below, which logs it and leaves the card
        // untouched; at() would likewise throw on an index outside the list.
        if (actors.empty()) throw std::out_of_range("no character to show");
        const ::Data::Hero& hero = actors.at(static_cast<std::size_t>(actorPageIndex));
        if (SceneObject* d = dots.Get()) {
            const auto children = d->Children();
            // Dot i stands for character i, because Build creates the dots in the order of the
            // list.
            for (std::size_t i = 0; i < children.size(); ++i)
                if (auto* s = children[i]->GetComponent<W::Sprite>())
                    s->SetSpriteName(static_cast<std::int32_t>(i) == actorPageIndex ? "img_dotP"
                                                                                    : "img_dotN");
        }
        SceneObject* card = actorData.Get();
        if (!card) return;
        SetText(*card, "Name", hero.Name.str());
        SetText(*card, "Name/CV", hero.CharacterVoice.str());
        SetText(*card, "CommentBG/Comment", hero.Exposition.str());
        // The card's pictures keep the sizes the layout gives them.
        SetSprite(*card, "Texture", "img_albam_" + hero.Code.str(), false);
        SetSprite(*card, "icon", "img_emb_" + hero.Code.str(), false);
        // A character without colours of its own keeps the card's colours:
        // clear ones would leave its white name on the pale frame.
        const auto colour = DataEx::Color(hero), tint = DataEx::TintColor(hero);
        if (colour.a > 0) {
            Tint(*card, "bg_color", colour);
            Tint(*card, "bg_titlecolor", colour);
        }
        if (tint.a > 0) Tint(*card, "bg_titlecolor2", tint);
    } catch (const std::exception& e) {
        Log::Error(std::string("download dialog card: ") + e.what());
    }
}

// ---- web pages ------------------------------------------------------------------

std::string WebDisplayQuery(double random, float width, float height, const std::string& platform) {
    auto text = [](auto v) {
        std::ostringstream o;
        o << v;
        return o.str();
    };
    // For 0.5, 640 and 480 on Android this gives "?0.5&w=640&h=480"; a platform other than the two
    // named below gets "&pf=1" at the end. Stream output keeps six significant digits by default,
    // so 0.123456789 becomes 0.123457.
    std::string q = "?" + text(random) + "&w=" + text(width) + "&h=" + text(height);
    if (platform != "Android" && platform != "IPhonePlayer") q += "&pf=1";
    return q;
}

platform::device::WebView* WebPageDialog::WebView() const {
    return Object().GetComponentInChildren<platform::device::WebView>(true);
}

void WebPageDialog::SetUpWebView(std::function<void(const std::string&)> onMessage) {
    // The web view may only ever show pages of the web host.
    platform::device::WebView::SetAllowedOrigin(Define::GameServerBase());
    auto* web = WebView();
    const float sw = static_cast<float>(platform::engine::Application::ScreenWidth());
    const float sh = static_cast<float>(platform::engine::Application::ScreenHeight());
    // The interface's coordinates are screen pixels around the screen's centre.
    float blx = 0, bly = 0, trx = sw, try_ = sh;
    // Turns the area's centre and size into screen edges measured from the lower left. On a 1000
    // by 800 screen, an area of 600 by 400 centred at (0, 50) spans 200 to 800 across and 250 to
    // 650 upwards. Without the area widget the page covers the whole screen.
    if (auto* w = Find<W::Widget>(Object(), "WebArea")) {
        const Vector3 c = w->Object().GetTransform().Position();
        blx = c.x - static_cast<float>(w->Width()) / 2 + sw / 2;
        bly = c.y - static_cast<float>(w->Height()) / 2 + sh / 2;
        trx = blx + static_cast<float>(w->Width());
        try_ = bly + static_cast<float>(w->Height());
    }
    // Depends on the edges computed above and is stored for loadWeb, so SetUpWebView has to run
    // before a page is loaded.
    displayQuery = WebDisplayQuery(platform::Random::Instance().NextDouble(), trx - blx, try_ - bly,
                                   platform::engine::Application::Platform());
    if (!web) return;
    platform::device::WebView::Settings settings;
    auto owner = BaseUI::Own();
    settings.userAgent = owner ? owner->UserAgent() : std::string();
    settings.transparent = false;
    settings.onMessage = std::move(onMessage);
    settings.onError = [](const std::string&) {};
    settings.onLoaded = [](const std::string&) {};
    web->Init(std::move(settings));
    // The margins are distances from the left, top, right and bottom screen edges. The upward axis
    // is flipped for the top one: the example area gets 200, 800 - 650 = 150, 200 and 250.
    web->SetMargins(static_cast<std::int32_t>(blx), static_cast<std::int32_t>(sh - try_),
                    static_cast<std::int32_t>(sw - trx), static_cast<std::int32_t>(bly));
}

void WebPageDialog::loadWeb(const std::string& address) {
    // The stored query begins with "?", so addresses given here must not carry a query of their
    // own.
    if (auto* web = WebView()) web->LoadURL(address + displayQuery);
}

// Starts loading when the opening stream delivers its tween and reveals the web view only when it
// completes. The check for an active dialog keeps a page from appearing after the dialog was
// closed during the animation.
ShowStream WebPageDialog::OpenPage(ShowKind kind, const std::string& address) {
    auto shown = BaseOpen(kind);
    platform::engine::Ref<WebPageDialog> self = this;
    shown.Subscribe(
        [self, address](W::Tween*) {
            if (WebPageDialog* d = self.Get()) d->loadWeb(address);
        },
        [self] {
            if (WebPageDialog* d = self.Get(); d && d->IsActive())
                if (auto* web = d->WebView()) web->SetVisibility(true);
        });
    return shown;
}

// The web view's visibility is switched separately from the dialog's, so it has to be turned off
// here explicitly.
void WebPageDialog::Close() {
    if (auto* web = WebView()) web->SetVisibility(false);
    BaseDialog::Close();
}

void HelpDialog::init() {
    SetUpWebView([](const std::string&) {});
    if (auto* web = WebView()) web->SetVisibility(false);
}

ShowStream HelpDialog::Open(ShowKind kind, const UI::Parameter& parameter) {
    std::string address;
    if (const auto* a = Unbox<std::string>(parameter)) address = *a;
    // Without a web view the dialog still opens, just as an ordinary one without a page.
    if (!WebView()) return BaseOpen(kind);
    return OpenPage(kind, address);
}

void RuleDialog::init() {
    OnClick(Object(), "Submit", [this] {
        if (OnSubmit) {
            // Runs a copy, so the callback may reassign OnSubmit while it is executing.
            auto run = OnSubmit;
            run();
        }
    });
    // Agreeing stays impossible until the terms page reports "complete"; OnPageMessage is what
    // enables the button again.
    AgreeBtnEnabled(false);
    OnClick(Object(), "Cancel", [this] { Close(); });
    SetUpWebView([this](const std::string& m) { OnPageMessage(m); });
    if (auto* web = WebView()) web->SetVisibility(false);
}

void RuleDialog::OnPageMessage(const std::string& message) {
    if (message != "complete") return;
    // Only the terms page itself may let the player agree.
    auto* web = WebView();
    if (!web || !web->Loaded()) return;
    const std::string terms = Define::RULE_URL();
    const std::string& url = web->Url();
    // The loaded address has to begin with the terms address and then either end or continue with
    // "?", which is how the display query is attached. If the terms address ends in "rule", then
    // "rule?0.5" is accepted, while "rules" and "rule/x" are not.
    if (url.compare(0, terms.size(), terms) != 0) return;
    if (url.size() > terms.size() && url[terms.size()] != '?') return;
    AgreeBtnEnabled(true);
}

void RuleDialog::AgreeBtnEnabled(bool on) {
    SetInteractable(Object(), "Submit", on);
}

bool RuleDialog::AgreeEnabled() const {
    const auto* b = Find<W::Button>(Object(), "Submit");
    return b && b->Interactable();
}

ShowStream RuleDialog::Open(ShowKind kind, const UI::Parameter&) {
    return OpenPage(kind, Define::RULE_URL());
}

// ---- name entry -------------------------------------------------------------------

std::string NameDialog::BirthdayText(const std::string& y, const std::string& m,
                                     const std::string& d) {
    // Skips leading spaces and reads the digits that follow, ignoring anything after them. Text
    // without a number, or one too large for 32 bits, gives 0.
    auto number = [](const std::string& s) {
        std::int32_t v = 0;
        const char* b = s.data();
        const char* e = b + s.size();
        while (b < e && *b == ' ') ++b;
        if (std::from_chars(b, e, v).ec != std::errc()) return 0;
        return v;
    };
    // Pads the year to four digits and the others to two: "1998", "4" and an empty day become
    // "1998-04-00". The date is not checked against the calendar.
    return platform::Format("{0:D4}-{1:D2}-{2:D2}", number(y), number(m), number(d));
}

void NameDialog::init() {
    auto owner = BaseUI::Own();
    if (owner) {
        SetFieldText(Object(), "Name", owner->Name().str());
        SetFieldText(Object(), "NickName", owner->NickName().str());
    }
    LimitWidth(Find(Object(), "Name"), 6);
    LimitWidth(Find(Object(), "NickName"), 6);
    OnClick(Object(), "Submit", [this] { Submit(); });
}

void NameDialog::Submit() {
    // The record is updated before OnSubmit runs, so the callback already finds the new names and
    // birthday there. Without a player the texts are dropped and only the callback runs.
    if (auto owner = BaseUI::Own()) {
        owner->SetName(String(FieldText(Object(), "Name")));
        owner->SetNickName(String(FieldText(Object(), "NickName")));
        owner->SetBirthday(String(BirthdayText(FieldText(Object(), "Birthday_y"),
                                               FieldText(Object(), "Birthday_m"),
                                               FieldText(Object(), "Birthday_d"))));
    }
    if (OnSubmit) {
        auto run = OnSubmit;
        run();
    }
}

// ---- system menu and transfer ----------------------------------------------------

void SystemDialog::init() {
    OnClick(Object(), "Restore", [] {
        if (auto* d = CurrentDialog<RestoreDialog>()) d->Open(ShowKind::Scale);
    });
    // Borrows the screen's shared confirmation dialog: its submit handler clears the cache, opens
    // the completion message and then closes this menu. The menu is held through a Ref because it
    // may be gone by the time the player confirms.
    OnClick(Object(), "CacheClear", [this] {
        auto* confirm = CurrentDialog<ConfirmDialog>();
        if (!confirm) return;
        platform::engine::Ref<SystemDialog> self = this;
        confirm->OnSubmit = [confirm, self] {
            confirm->OnSubmit = nullptr;
            confirm->OnlyClose();
            if (auto& clear = ScreenServices::Get().CacheClear) clear();
            if (auto* done = CurrentDialog<ErrorDialog>()) {
                // The error dialog is shared as well, so a close handler set by an earlier user
                // must not run after this message.
                done->OnClose = nullptr;
                done->Open(ShowKind::Scale,
                           ErrorDialog::Parameter{"完了", "キャッシュクリアが完了しました。"});
            }
            if (SystemDialog* s = self.Get()) s->Close();
        };
        // Cancelling removes the handler, so a later use of the same dialog does not clear the
        // cache.
        confirm->CloseCallBack = [confirm] { confirm->OnSubmit = nullptr; };
        confirm->Open(ShowKind::Scale, ConfirmDialog::Parameter{
                                           "キャッシュクリア",
                                           "キャッシュをクリアします。\nよろしいですか？", false});
    });
}

namespace {
// The text with every occurrence of the secret blanked out.
std::string Without(std::string text, const std::string& secret) {
    // An empty secret would be found at every position, and the loop below would insert asterisks
    // without end.
    if (secret.empty()) return text;
    for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at))
        text.replace(at, secret.size(), "****");
    return text;
}

// A failure whose texts have the typed transfer code blanked out; it keeps
// the code of the failure, so the central rule still applies.
class BlankedFailure final : public BaseException {
  public:
    BlankedFailure(std::int32_t code, std::string title, std::string message)
        : BaseException(code, String(std::move(title)), String(std::move(message))) {}
};

// Rethrows the failure to learn its type and texts. If the code appears in neither text, the same
// exception is returned, which keeps its type; otherwise a BlankedFailure with the same code takes
// its place.
std::exception_ptr WithoutCode(std::exception_ptr e, const std::string& secret) {
    try {
        std::rethrow_exception(e);
    } catch (const BaseException& x) {
        std::string title = Without(x.Title().str(), secret);
        std::string message = Without(x.Message().str(), secret);
        if (title == x.Title().str() && message == x.Message().str()) return e;
        return std::make_exception_ptr(
            BlankedFailure(x.Code(), std::move(title), std::move(message)));
    } catch (...) {
        // Other exceptions are reduced to their description with the secret blanked out, an empty
        // title and the code 0.
        return std::make_exception_ptr(
            BlankedFailure(0, std::string(),
                           Without(platform::DescribeException(std::current_exception()), secret)));
    }
}
}  // namespace

void RestoreDialog::init() {
    SetText(Object(), "Title", "引き継ぎコード確認");
    SetText(Object(), "Description",
            "引き継ぎコードを入力し、\n以前のゲームデータを引き継いで遊べます。\n\n※異なるOSで引き"
            "継ぎを行った場合、所持していた\nクリスタルは消失しますので、ご注意ください");
    auto owner = BaseUI::Own();
    // The player's record decides between two uses of the dialog: with a transfer code it shows
    // and copies that code, without one it asks for a code to be typed. Submit follows the mode
    // chosen here, so the visible widgets and the button's action stay in step.
    codeMode_ = owner && !owner->ExtendCode().empty();
    if (codeMode_) {
        SetTexts(Object(), "ExtendCode", owner->ExtendCode().str());
        Show(Object(), "ExtendCode", true);
        Show(Object(), "Input", false);
        SetTexts(Object(), "Submit", "クリップボードコピー");
    } else {
        SetTexts(Object(), "ExtendCode", "");
        Show(Object(), "ExtendCode", false);
        Show(Object(), "Input", true);
        SetTexts(Object(), "Submit", "引き継ぎ開始");
    }

    OnClick(Object(), "Submit", [this] { Submit(); });
}

void RestoreDialog::Submit() {
    if (codeMode_) {
        // The code shown is the owner's own; it is copied as it stands now.
        auto owner = BaseUI::Own();
        if (owner && !owner->ExtendCode().empty())
            platform::device::Clipboard::SetText(owner->ExtendCode().str());
        // Showing one's own code never leads on to a transfer.
        return;
    }
    const std::string code = FieldText(Object(), "Input");
    auto& restore = ScreenServices::Get().Restore;
    if (!restore) return;
    // The typed text is handed over as its raw bytes. Completion returns to the title scene; a
    // failure keeps the player here and shows the error on the current screen, if there is one.
    restore(platform::codec::Bytes(code.begin(), code.end()))
        .Subscribe([](const platform::rx::Unit&) {},
                   [code](std::exception_ptr e) {
                       // Through the central rule (a code-17 refusal returns to
                       // the title); the typed code never reaches the message
                       // or its log line.
                       if (BaseUI* s = Screen())
                           s->ShowError(WithoutCode(e, code), nullptr, nullptr);
                   },
                   [] { BaseUI::GoToScene(SceneName::Top, true); });
}

// SettingDialog opens "HelpDialog" by this string, so the two spellings have to agree.
void RegisterTitleDialogs() {
    DialogRegistry::Register<DownloadDialog>("DownloadDialog");
    DialogRegistry::Register<HelpDialog>("HelpDialog");
    DialogRegistry::Register<RuleDialog>("RuleDialog");
    DialogRegistry::Register<NameDialog>("NameDialog");
    DialogRegistry::Register<SystemDialog>("SystemDialog");
    DialogRegistry::Register<RestoreDialog>("RestoreDialog");
}

}  // namespace Tarvel::UI
