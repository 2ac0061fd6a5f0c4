/*
 * Fills and opens the message and confirm dialogs and decides what their closing runs. Open writes
 * the texts only when the parameter holds the dialog's own Parameter type; otherwise the texts
 * stay as they are and the dialog opens all the same.
 */
#include "ui/framework/MessageDialogs.h"

#include "platform/engine/SceneObject.h"
#include "platform/widgets/Label.h"
#include "ui/framework/DialogRegistry.h"
#include "ui/framework/Find.h"
#include "ui/framework/TutorialPages.h"

namespace Tarvel::UI {

using platform::engine::Color;
using platform::engine::SceneObject;
using platform::widgets::Label;

Color MessageGrey() {
    return {0x50 / 255.0f, 0x50 / 255.0f, 0x50 / 255.0f, 1};
}

ShowStream ErrorDialog::Open(ShowKind kind, const UI::Parameter& parameter) {
    if (const auto* p = Unbox<Parameter>(parameter)) {
        SetText(Object(), "Title", p->Title);
        // A '[' and a ']' anywhere count as markup, so even "[1]" turns the text white.
        const bool markup = p->Description.find('[') != std::string::npos &&
                            p->Description.find(']') != std::string::npos;
        SetTextColor(Object(), "Message", markup ? Color::White() : MessageGrey());
        SetText(Object(), "Message", p->Description);
    }
    return BaseOpen(kind);
}

void ConfirmDialog::init() {
    OnClick(Object(), "Submit", [this] { Submit(); });
}

void ConfirmDialog::Submit() {
    if (OnSubmit) {
        // Runs a copy, so the callback may replace OnSubmit while it is running.
        auto run = OnSubmit;
        run();
        return;
    }
    if (CloseCallBack) {
        // Goes straight to the base class: this class's own Close would run the callback too,
        // before the hide.
        BaseDialog::Close(CloseCallBack);
        return;
    }
    BaseDialog::Close();
}

void ConfirmDialog::Close() {
    if (CloseCallBack) {
        auto run = CloseCallBack;
        run();
    }
    BaseDialog::Close();
}

ShowStream ConfirmDialog::Open(ShowKind kind, const UI::Parameter& parameter) {
    if (const auto* p = Unbox<Parameter>(parameter)) {
        SetText(Object(), "Title", p->Title);
        SetTextColor(Object(), "Message", p->IsBBCode ? Color::White() : MessageGrey());
        SetText(Object(), "Message", p->Description);
    }
    return BaseOpen(kind);
}

void RegisterFrameworkDialogs() {
    DialogRegistry::Register<ErrorDialog>("ErrorDialog");
    DialogRegistry::Register<ConfirmDialog>("ConfirmDialog");
    RegisterTutorialPages();
}

}  // namespace Tarvel::UI
