/*
 * Switches between a list of presents and a web view, and hands a confirmed present to the owner
 * to be taken. init wires the tabs and works out the web area and the query that loadWeb adds to
 * each address, so it has to run before a page is loaded. Open waits for the first value of the
 * show stream before it fills the list or shows the page, then applies a requested tab. A click on
 * a row opens PresentDialog, whose submit callback leads back to Take with the row and its index.
 * selectTabNum_ carries the chosen tab from one opening to the next.
 */
#include "ui/story/rewards/MailboxDialog.h"

#include "foundation/EngineEx.h"
#include "foundation/WidgetEx.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/device/WebView.h"
#include "platform/engine/Application.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/Toggle.h"
#include "platform/widgets/Widget.h"
#include "ui/framework/BaseUI.h"
#include "ui/framework/Find.h"
#include "ui/framework/Lists.h"
#include "ui/framework/cells/ItemCell.h"
#include "ui/story/rewards/RewardKit.h"
#include "ui/story/rewards/RewardServices.h"

namespace Tarvel::UI {

using platform::engine::Ref;
using platform::engine::SceneObject;

namespace {

// A missing object or Toggle reads as off. The result goes into log lines; the switching itself
// goes by tab number.
bool ToggleOn(const Ref<SceneObject>& o) {
    if (SceneObject* s = o.Get())
        if (auto* t = s->GetComponent<platform::widgets::Toggle>()) return t->Value();
    return false;
}

// The number as decimal text, as the web pages read it.
std::string Decimal(double v) {
    return platform::Format("{0}", v);
}

}  // namespace

// Looked up through the Ref on each call, so callers must test for null.
platform::device::WebView* MailboxDialog::webView() const {
    SceneObject* o = webView_.Get();
    return o ? o->GetComponent<platform::device::WebView>() : nullptr;
}

void MailboxDialog::init() {
    // The position in this array is the tab number used by TabSwitch, selectTabNum_ and the boxed
    // tab in Open, so the order must not change alone.
    const char* paths[3] = {"Tab/Mail", "Tab/Info", "Tab/event"};
    for (int i = 0; i < 3; ++i) {
        tabs_[i] = Find(Object(), paths[i]);
        WidgetEx::AddChangeListener(tabs_[i].Get(), [this, i] {
            TabSwitch(i);
            platform::engine::Log::Info(platform::Format("tab___:{0}  value:{1}", i,
                                                         ToggleOn(tabs_[i]) ? "True" : "False"));
        });
    }
    if (auto* web = Object().GetComponentInChildren<platform::device::WebView>(true)) {
        webView_ = &web->Object();
        auto owner = BaseUI::Own();
        platform::device::WebView::Settings settings;
        settings.userAgent = owner ? owner->UserAgent() : std::string();
        settings.transparent = false;
        settings.onMessage = [](const std::string&) {};
        settings.onError = [](const std::string&) {};
        settings.onLoaded = [](const std::string&) {};
        web->Init(std::move(settings));
    }
    // The web area: the corners of the "WebView" sprite on the screen.
    float bl[2] = {0, 0}, tr[2] = {0, 0};
    if (SceneObject* area = Find(Object(), "WebView")) {
        auto* w = area->GetComponent<platform::widgets::Widget>();
        platform::engine::Camera* camera = nullptr;
        // The camera of the current screen is preferred, with the main camera as the fallback.
        // With neither, the corners stay at zero.
        if (BaseUI* screen = BaseUI::Current())
            camera = screen->Object().GetComponentInChildren<platform::engine::Camera>(true);
        if (!camera) camera = platform::engine::Camera::Main();
        if (w && camera) {
            // The corners are taken as half the size on either side of the sprite's origin: 600 by
            // 800 gives (-300, -400) and (300, 400).
            const float hw = static_cast<float>(w->Width()) / 2,
                        hh = static_cast<float>(w->Height()) / 2;
            const auto& t = area->GetTransform();
            const auto a = camera->WorldToScreenPoint(t.TransformPoint({-hw, -hh, 0}));
            const auto b = camera->WorldToScreenPoint(t.TransformPoint({hw, hh, 0}));
            bl[0] = a.x, bl[1] = a.y, tr[0] = b.x, tr[1] = b.y;
        }
    }
    if (auto* web = webView()) {
        const auto sw = static_cast<float>(platform::engine::Application::ScreenWidth());
        const auto sh = static_cast<float>(platform::engine::Application::ScreenHeight());
        // The margins are left, top, right and bottom, while screen y runs upward, so the top one
        // is measured down from the screen height. On a 1080 by 1920 screen with corners (90, 200)
        // and (990, 1500) they are 90, 420, 90 and 200.
        web->SetMargins(static_cast<std::int32_t>(bl[0]), static_cast<std::int32_t>(sh - tr[1]),
                        static_cast<std::int32_t>(sw - tr[0]), static_cast<std::int32_t>(bl[1]));
    }
    // Built once here and reused for every page this dialog loads. The random number makes the
    // address differ from one init to the next; with the corners (90, 200) and (990, 1500), w is
    // 900 and h is 1300.
    displayQuery_ = "?" + Decimal(platform::Random::Instance().NextDouble()) +
                    "&w=" + Decimal(tr[0] - bl[0]) + "&h=" + Decimal(tr[1] - bl[1]);
    const std::string os = platform::engine::Application::Platform();
    if (os != "Android" && os != "IPhonePlayer") displayQuery_ += "&pf=1";
    // Hidden until Open or TabSwitch decides that a web tab is on view.
    if (auto* web = webView()) web->SetVisibility(false);
}

ShowStream MailboxDialog::Open(ShowKind kind, const UI::Parameter& parameter) {
    std::optional<MailBoxTabType> tab;
    // Copied out of the parameter, because the callback below uses it after this call has
    // returned.
    if (const auto* t = Unbox<MailBoxTabType>(parameter)) tab = *t;
    ShowStream shown = BaseOpen(kind);
    platform::engine::AddTo(shown.Take(1).Subscribe([this, tab](platform::widgets::Tween*) {
        // The tab shown last is restored first; a requested tab is applied on top of it
        // afterwards.
        if (selectTabNum_ == 0)
            BuildPresents();
        else if (auto* web = webView())
            web->SetVisibility(true);
        if (!tab) return;
        const int n = static_cast<int>(*tab);
        // The number indexes tabs_, so a value outside 0 to 2 is dropped and the last tab stays.
        if (n < 0 || n > 2) return;
        SceneObject* o = tabs_[n].Get();
        auto* t = o ? o->GetComponent<platform::widgets::Toggle>() : nullptr;
        if (!t) return;
        if (t->Started()) {
            // A started toggle is set with its notification, and the listener from init then calls
            // TabSwitch.
            t->Set(true, true);
            return;
        }
        // A tab that has not started yet only takes the value; its start
        // notification is the one its handler skips, so the switch runs here.
        t->Set(true, false);
        TabSwitch(n);
    }),
                            Object());
    return shown;
}

// Stores the number and sets the web view to match. 1 and 2 load a page and show it, 0 hides it,
// and another number is stored without changing the view.
void MailboxDialog::TabSwitch(std::int32_t n) {
    platform::engine::Log::Info(
        platform::Format("TabSwitch_tab___:{0}  value:{1}", n,
                         n >= 0 && n < 3 && ToggleOn(tabs_[n]) ? "True" : "False"));
    selectTabNum_ = n;
    auto& s = ScreenServices::Get();
    if (n == 1 || n == 2) {
        // The flag tells the two pages apart: true asks for the address of tab 1, false for that
        // of tab 2.
        loadWeb(s.PageUrl ? s.PageUrl(n == 1) : std::string());
        if (auto* web = webView()) web->SetVisibility(true);
    } else if (n == 0) {
        if (auto* web = webView()) web->SetVisibility(false);
    }
}

void MailboxDialog::loadWeb(const std::string& url) {
    // The query brings its own "?", so the address passed in must not already have one.
    if (auto* web = webView()) web->LoadURL(url + displayQuery_);
}

void MailboxDialog::Close() {
    // The page has its own visibility, switched apart from the dialog's, so it is turned off
    // before the dialog closes.
    if (auto* web = webView()) web->SetVisibility(false);
    BaseDialog::Close();
}

void MailboxDialog::BuildPresents() {
    SceneObject* scroll = Find(Object(), "MailView/Scroll View");
    SceneObject* grid = GridUnder(scroll);
    if (!grid) return;
    ClearList(grid);
    auto owner = BaseUI::Own();
    std::vector<::Data::Present> presents;
    if (owner && owner->Present())
        for (std::int32_t i = 0; i < owner->Present()->Count(); ++i)
            presents.push_back((*owner->Present())[i]);
    bool any = false;
    // The blank picture depends on State, not on the number of presents. States 1, 0, 1 hide it;
    // an empty list, or one with no 0 in it, shows it.
    for (const auto& p : presents) any = any || p.State == 0;
    Show(Object(), "MailView/Sprite_MailBoxBlank", !any);
    for (std::size_t i = 0; i < presents.size(); ++i) {
        const ::Data::Present present = presents[i];
        SceneObject* row = AddListCell(grid, "Components/mailbox");
        // The template is the same for every row, so the loop ends at the first one that cannot be
        // made.
        if (!row) break;
        if (auto* cell = row->GetComponent<Cells::Item>()) cell->SetPresent(present);
        Ref<SceneObject> r = row;
        // The place in the owner's list as read now. Take removes just its own row, so the
        // remaining rows keep the index they were given here.
        const auto index = static_cast<std::int32_t>(i);
        WidgetEx::AddClickListener(row, [this, r, index, present] {
            BaseUI* screen = BaseUI::Current();
            auto* d = screen ? screen->GetDialog<PresentDialog>() : nullptr;
            if (!d) return;
            // Replaced on each click and set before Open, so "Submit" takes the present of the row
            // clicked last.
            d->OnSubmit = [this, r, index] { Take(index, r); };
            d->Open(ShowKind::Scale, present);
        });
    }
    RevealList(grid, {-1});
}

// Takes the present first and touches the list only on success; with no owner or no result the row
// stays as it was.
void MailboxDialog::Take(std::int32_t index, Ref<SceneObject> row) {
    auto owner = BaseUI::Own();
    if (!owner) return;
    const auto result = owner->ExecutePresentGet(index);
    if (!result) return;
    SceneObject* r = row.Get();
    // The effect reads the position of the row, so it has to start before the row is destroyed.
    if (BaseUI* screen = BaseUI::Current(); screen && r)
        screen->createItemParticleManagerLocal(result->itemCode, r->GetTransform().LocalPosition());
    if (r) platform::engine::Engine::Destroy(r);
    SceneObject* scroll = Find(Object(), "MailView/Scroll View");
    SceneObject* grid = GridUnder(scroll);
    if (!grid) return;
    // The list is hidden while its Grid is enabled again, then revealed so the rows can close the
    // gap.
    grid->SetActive(false);
    if (auto* g = grid->GetComponent<platform::widgets::Grid>()) g->SetEnabled(true);
    RevealList(grid, {0, scroll});
}

// ---- present confirmation -------------------------------------------------------

void PresentDialog::init() {
    OnClick(Object(), "Submit", [this] {
        if (OnSubmit) {
            // Runs from a copy, so the callback may replace OnSubmit without destroying the
            // function being executed.
            auto run = OnSubmit;
            run();
        }
        Close();
    });
}

ShowStream PresentDialog::Open(ShowKind kind, const UI::Parameter& parameter) {
    // Without a boxed Present the texts are left as they are and the dialog still opens.
    if (const auto* p = Unbox<::Data::Present>(parameter)) {
        SetText(Object(), "Title", p->Title);
        SetFirstText(Object(), "Message", p->Description);
    }
    return BaseOpen(kind);
}

}  // namespace Tarvel::UI
