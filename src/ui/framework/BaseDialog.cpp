/*
 * Opens, stacks and closes dialogs that are direct children of the current screen. An opening
 * closes the footer, tells the hook, takes a depth above the active dialogs, puts the overlay one
 * below it and then starts the tween. Closing goes through CloseSteps, which runs OnClose first
 * and removes the overlay while the hide is still running. isActive_ records the intended state,
 * while the object itself stays active until its hide ends, so the two can differ for a while.
 */
#include "ui/framework/BaseDialog.h"

#include <algorithm>

#include "foundation/EngineEx.h"
#include "foundation/WidgetEx.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Template.h"
#include "platform/engine/Transform.h"
#include "platform/widgets/BoxCollider.h"
#include "ui/framework/BaseUI.h"

namespace Tarvel::UI {

using platform::engine::SceneObject;
using platform::widgets::Panel;

const std::string& BaseDialog::ClassName() const {
    return Object().Name();
}

Panel* BaseDialog::RootPanel() const {
    return Object().GetComponent<Panel>();
}

std::string BaseDialog::OverlayObjectName() const {
    return ClassName() + "_" + kOverlayName;
}

// Skips an overlay already marked destroyed, so a dialog reopened right after closing gets a new
// one instead of the one about to vanish.
SceneObject* BaseDialog::OverlayObject() const {
    const std::string name = OverlayObjectName();
    for (SceneObject* c : Object().Children())
        if (c->Name() == name && !c->IsDestroyed()) return c;
    return nullptr;
}

void BaseDialog::OnCreate() {
    auto* collider = Object().GetComponent<platform::widgets::BoxCollider>();
    if (!collider) collider = Object().AddComponent<platform::widgets::BoxCollider>();
    collider->SetSize({1334, 750, 0});
    for (SceneObject* c : Object().Children())
        if (c->Name() == "Close") {
            WidgetEx::AddClickListener(c, [this] { Close(); });
            break;
        }
    init();
    // BaseOpen sets isActive_ before it shows the object, so a dialog first woken by its own
    // opening stays visible here, and one woken earlier is hidden.
    Object().SetActive(isActive_);
}

// With root depths 100 and 110 active, the next is 120. A closing dialog still counts while its
// object is active: alone at 99 it gives 109. With no dialog or no screen the result is 100.
std::int32_t BaseDialog::NextDepth() {
    BaseUI* screen = BaseUI::Current();
    if (!screen) return kBaseDepth;
    std::int32_t top = INT32_MIN;
    for (SceneObject* c : screen->Object().Children()) {
        if (!c->ActiveSelf() || c->IsDestroyed()) continue;
        auto* d = c->GetComponent<BaseDialog>();
        if (!d) continue;
        if (auto* p = d->RootPanel()) top = std::max(top, p->Depth());
    }
    if (top == INT32_MIN) return kBaseDepth;
    return std::max(kBaseDepth, top + kDepthStep);
}

// Numbers the panels one by one from the given depth. NextDepth looks at root depths only, so the
// step of 10 is the room a dialog has: from 100, nine panels end at 108 and leave 109 for the
// overlay of the next dialog at 110.
void BaseDialog::SetPanelDepths(std::int32_t depth) {
    SceneObject* overlay = OverlayObject();
    for (Panel* p : Panel::InHierarchy(Object(), true)) {
        if (overlay && (&p->Object() == overlay || p->Object().IsChildOf(*overlay))) continue;
        p->SetDepth(depth++);
    }
}

void BaseDialog::depthCheck() {
    SetPanelDepths(NextDepth());
}

void BaseDialog::DialogOverlayOpen() {
    SceneObject* overlay = OverlayObject();
    if (!overlay) {
        overlay =
            BaseUI::InstantiateLayout(std::string("Prefabs/Components/") + kOverlayName, &Object());
        if (!overlay) return;
        overlay->SetName(OverlayObjectName());
    }
    // Keep the overlay first so that it never hides the dialog's own children
    // from the hit test.
    overlay->SetAsFirstSibling();
    Panel* root = RootPanel();
    if (auto* p = overlay->GetComponent<Panel>(); p && root) {
        p->SetUseSortingOrder(root->UseSortingOrder());
        p->SetSortingLayer(root->SortingLayer());
        p->SetSortingOrder(root->SortingOrder());
        // Needs the root's final depth, which is why BaseOpen calls depthCheck first. A root at
        // 110 puts the overlay at 109, above the dialog below.
        p->SetDepth(root->Depth() - 1);
    }
}

void BaseDialog::DialogOverlayDelete() {
    if (SceneObject* overlay = OverlayObject()) platform::engine::Engine::Destroy(overlay);
}

ShowStream BaseDialog::Open(ShowKind kind, const Parameter&) {
    return BaseOpen(kind);
}

ShowStream BaseDialog::BaseOpen(ShowKind kind) {
    if (BaseUI* screen = BaseUI::Current()) screen->FooterNavClose();
    if (auto& hook = BaseUI::DialogOpening(); hook) hook(*this);
    depthCheck();
    DialogOverlayOpen();
    isActive_ = true;
    // A hide still running must not deactivate the dialog once this showing's
    // tween ends.
    if (auto* t = Object().GetComponent<platform::widgets::TweenScale>()) t->ClearOnFinished();
    if (kind == ShowKind::Plain) {
        auto s = EngineEx::Show<platform::widgets::Tween>(&Object());
        return s.AsObservable();
    }
    auto s = EngineEx::Show<platform::widgets::TweenScale>(&Object());
    // Only changes the item type from TweenScale to the base Tween that ShowStream carries; timing
    // and completion are unchanged.
    return s.AsObservable().Select(
        [](platform::widgets::TweenScale* t) -> platform::widgets::Tween* { return t; });
}

// OnClose runs while the dialog still counts as active. Clearing isActive_ then keeps allClose
// from closing it a second time during the hide, and depth 99 puts it under a dialog opened from
// the base depth of 100.
void BaseDialog::CloseSteps(bool runOnClose, std::function<void()> after) {
    if (runOnClose && OnClose) OnClose();
    isActive_ = false;
    if (Panel* p = RootPanel()) p->SetDepth(kHidingDepth);
    auto hide = EngineEx::Hide<platform::widgets::TweenScale>(&Object());
    if (after) {
        // The callback is held by a shared pointer so that copies of the completion handler share
        // one callable. It runs when the hide completes, not when Close returns.
        auto done = std::make_shared<std::function<void()>>(std::move(after));
        hide.Subscribe([](platform::widgets::TweenScale*) {}, [done] { (*done)(); });
    }
    DialogOverlayDelete();
}

void BaseDialog::Close() {
    CloseSteps(true, nullptr);
}

void BaseDialog::Close(std::function<void()> callBack) {
    CloseSteps(true, std::move(callBack));
}

void BaseDialog::allClose() {
    BaseUI* screen = BaseUI::Current();
    if (!screen) return;
    for (SceneObject* c : screen->Object().Children()) {
        if (!c->ActiveSelf() || c->IsDestroyed()) continue;
        if (auto* d = c->GetComponent<BaseDialog>(); d && d->IsActive()) d->Close();
    }
}

}  // namespace Tarvel::UI
