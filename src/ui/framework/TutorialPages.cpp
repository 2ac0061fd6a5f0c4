/*
 * Walks a tutorial page's message lists through the current screen's one TutorialDialog0. Open
 * shows the first preface message in place of the page, and each press of Submit then runs
 * MessageStep until the list ends and the page itself opens. Back closes the page and runs the
 * second list the same way through AfterStep, putting OnClose off until its last message is
 * submitted. Both runs share prefaceIndex and the message dialog's OnSubmit, so each run sets both
 * anew before its first step.
 */
#include "ui/framework/TutorialPages.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "foundation/WidgetEx.h"
#include "platform/base/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/widgets/Tween.h"
#include "ui/effects/TutoriAnimation.h"
#include "ui/framework/BaseUI.h"
#include "ui/framework/DialogRegistry.h"
#include "ui/framework/Find.h"

namespace Tarvel::UI {

using platform::engine::Log;
using platform::engine::SceneObject;
using platform::engine::Vector3;

// ---- message dialog ----------------------------------------------------------------

void TutorialDialog0::init() {
    OnClick(Object(), "Submit", [this] { Submit(); });
}

void TutorialDialog0::SetParam(const std::string& title, const std::string& description) {
    SetText(Object(), "Title", title);
    SetText(Object(), "Message", description);
}

// OnSubmit wins over CloseCallBack, which is only handed to the close when no submit action is
// set.
void TutorialDialog0::Submit() {
    if (OnSubmit) {
        // Runs a copy because the action may clear OnSubmit while it is still running, as the
        // close callbacks of MessageStep and AfterStep do; that would destroy the callable under
        // its own feet.
        auto run = OnSubmit;
        run();
    } else if (CloseCallBack) {
        BaseDialog::Close(CloseCallBack);
    } else {
        BaseDialog::Close();
    }
}

ShowStream TutorialDialog0::Open(ShowKind kind, const UI::Parameter& parameter) {
    Object().GetTransform().SetLocalScale(Vector3::Zero());
    if (const auto* p = Unbox<Parameter>(parameter)) SetParam(p->Title, p->Description);
    depthCheck();
    DialogOverlayOpen();
    return BaseOpen(kind);
}

// ---- pages ------------------------------------------------------------------------------

void TutorialBase::ReadProperties(const nlohmann::json& p) {
    BaseDialog::ReadProperties(p);
    // A missing key keeps the list as it is, while a present one replaces it, so an empty array
    // clears it. An entry without a title gets an empty one, which TitleOf later swaps for the
    // page's own.
    auto read = [&p](const char* key, std::vector<TutorialPreface>& out) {
        if (!p.contains(key)) return;
        out.clear();
        for (const auto& e : p.at(key))
            out.push_back({e.value("title", std::string()), e.value("comment", std::string())});
    };
    read("tutorialPreface", tutorialPreface);
    read("tutorialPrefaceNext", tutorialPrefaceNext);
    if (p.contains("isMessageOnly")) isMessageOnly = p.at("isMessageOnly").get<bool>();
}

void TutorialBase::init() {
    OnClick(Object(), "Back", [this] { Back(); });
}

void TutorialBase::OnEnable() {
    // The flag is set before the lookup, so the hint gets one chance per page object and later
    // enables do nothing.
    if (hintPlayed_) return;
    hintPlayed_ = true;
    // A page may carry a hint that plays as it first shows (none of the pages
    // shipped today does).

    if (SceneObject* a = FindOptional(Object(), "Animation")) {
        if (auto* path = a->GetComponent<TutoriAnimation>())
            path->Play();
        else
            platform::widgets::Tween::PlayAll(*a, true);
    }
}

std::string TutorialBase::TitleOf(const TutorialPreface& p) const {
    return p.title.empty() ? TextOf(Object(), "Title") : p.title;
}

// Looks at direct children of the screen only. TutorialDialog0 is no TutorialBase, so the message
// dialog is never closed here.
void TutorialBase::CloseOtherPages() {
    BaseUI* screen = BaseUI::Current();
    if (!screen) return;
    for (SceneObject* c : screen->Object().Children()) {
        if (!c->ActiveSelf() || c->IsDestroyed()) continue;
        if (auto* page = c->GetComponent<TutorialBase>(); page && page != this && page->IsActive())
            page->Back();
    }
}

// With messages to show, the page stays unopened and the returned stream is the message dialog's,
// not the page's. Without messages, a screen or a message dialog, the page opens at once.
ShowStream TutorialBase::Open(ShowKind kind, const UI::Parameter& parameter) {
    CloseOtherPages();
    if (tutorialPreface.empty()) return BaseOpen(kind);
    BaseUI* screen = BaseUI::Current();
    auto* message = screen ? screen->GetDialog<TutorialDialog0>() : nullptr;
    if (!message) return BaseOpen(kind);
    prefaceIndex = 0;
    parameter_ = parameter;
    kind_ = kind;
    message->Object().GetTransform().SetLocalScale(Vector3::Zero());
    const auto& first = tutorialPreface.front();
    auto shown = message->Open(kind, TutorialDialog0::Parameter{TitleOf(first), first.comment});
    message->OnSubmit = [this] { MessageStep(); };
    return shown;
}

// With three messages, Open shows index 0, two submits show 1 and 2, and the third raises the
// index to 3, the list's size, which closes the dialog.
void TutorialBase::MessageStep() {
    auto* message = BaseUI::Current() ? BaseUI::Current()->GetDialog<TutorialDialog0>() : nullptr;
    if (!message) return;
    ++prefaceIndex;
    if (prefaceIndex >= 0 && static_cast<std::size_t>(prefaceIndex) < tutorialPreface.size()) {
        const auto& e = tutorialPreface[static_cast<std::size_t>(prefaceIndex)];
        message->SetParam(TitleOf(e), e.comment);
        return;
    }
    // The callback tests this reference before it touches the page, which may be gone by the time
    // the message has closed.
    platform::engine::Ref<SceneObject> self = &Object();
    message->BaseDialog::Close([this, self, message] {
        // The dialog is shared, so the handlers are dropped to keep its next use from calling back
        // into this page.
        message->OnSubmit = nullptr;
        message->CloseCallBack = nullptr;
        if (!self) return;
        Object().GetTransform().SetLocalScale(Vector3::Zero());
        // Calls BaseOpen, since Open would start the messages over. A message-only page never
        // shows and so has no Back to run OnClose, which is why it runs here.
        if (!isMessageOnly)
            BaseOpen(kind_);
        else if (OnClose)
            OnClose();
    });
}

void TutorialBase::Close(std::function<void()> callBack) {
    CloseSteps(false, std::move(callBack));
}

void TutorialBase::Back() {
    Close([this] {
        if (tutorialPrefaceNext.empty()) {
            if (OnClose) OnClose();
            return;
        }
        auto* message =
            BaseUI::Current() ? BaseUI::Current()->GetDialog<TutorialDialog0>() : nullptr;
        if (!message) {
            if (OnClose) OnClose();
            return;
        }
        // The opening messages left the index at the size of their list; without the reset
        // AfterStep would skip messages.
        prefaceIndex = 0;
        const auto& first = tutorialPrefaceNext.front();
        message->Open(ShowKind::Scale, TutorialDialog0::Parameter{TitleOf(first), first.comment});
        message->OnSubmit = [this] { AfterStep(); };
    });
}

// The counterpart of MessageStep for the list after Back; its end runs OnClose instead of opening
// the page.
void TutorialBase::AfterStep() {
    auto* message = BaseUI::Current() ? BaseUI::Current()->GetDialog<TutorialDialog0>() : nullptr;
    if (!message) return;
    ++prefaceIndex;
    if (prefaceIndex >= 0 && static_cast<std::size_t>(prefaceIndex) < tutorialPrefaceNext.size()) {
        Log::Info("next !!");
        const auto& e = tutorialPrefaceNext[static_cast<std::size_t>(prefaceIndex)];
        message->SetParam(TitleOf(e), e.comment);
        return;
    }
    Log::Info("close !!");
    platform::engine::Ref<SceneObject> self = &Object();
    message->BaseDialog::Close([this, self, message] {
        message->OnSubmit = nullptr;
        message->CloseCallBack = nullptr;
        if (self && OnClose) OnClose();
    });
}

namespace {
// The sequence counts from 0 and the pages from 1: N = 0 registers TutorialDialog<1> as
// "TutorialDialog1", and N = 47 gives "TutorialDialog48".
template <int... N>
void RegisterPages(std::integer_sequence<int, N...>) {
    (DialogRegistry::Register<TutorialDialog<N + 1>>("TutorialDialog" + std::to_string(N + 1)),
     ...);
}
}  // namespace

// The first and last pages are classes of their own rather than instances of the TutorialDialog
// template, so they are registered apart from the sequence.
void RegisterTutorialPages() {
    DialogRegistry::Register<TutorialDialog0>("TutorialDialog0");
    RegisterPages(std::make_integer_sequence<int, 48>{});
    DialogRegistry::Register<TutorialDialog49>("TutorialDialog49");
}

}  // namespace Tarvel::UI
