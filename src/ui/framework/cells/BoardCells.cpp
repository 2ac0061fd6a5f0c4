/*
 * Fills the cells of the quest board from quest and crafting records. A Mission cell serves as a
 * quest, a countdown or one line of an offer: SetQuest and SetTimer switch the same children on
 * and off, and IsTimer reads the result back from them. What the player can deliver is judged by
 * the item counts of the own record at the moment a cell is filled, so a later change shows only
 * after another call.
 */
#include "ui/framework/cells/BoardCells.h"

#include "foundation/Define.h"
#include "platform/base/Format.h"
#include "platform/engine/SceneObject.h"
#include "platform/widgets/Sprite.h"
#include "ui/framework/BaseUI.h"
#include "ui/framework/Find.h"
#include "ui/framework/cells/FinishPrice.h"

namespace Tarvel::UI::Cells {

using platform::engine::SceneObject;

namespace {
// Without an own record each item counts as 0.
std::int64_t Owned(const Tarvel::String& code) {
    auto u = BaseUI::Own();
    return u ? u->GetItemCount(code) : 0;
}
void ShowChildren(SceneObject& root, const std::string& path, bool on) {
    if (SceneObject* o = Find(root, path))
        for (SceneObject* c : o->Children()) c->SetActive(on);
}
}  // namespace

void Mission::SetQuest(const ::Data::UserCrafting& slot) {
    const ::Data::Quest quest = slot.Quest();
    SceneObject& o = Object();
    SetSprite(o, "UISlicedSprite", "btn_default_mini", false);
    ShowChildren(o, "UISlicedSprite", true);
    SetText(o, "Coin", platform::Format("{0}", quest.Coin));
    SetText(o, "Exp", platform::Format("{0}", quest.Exp));
    SetText(o, "ev_point/Label", platform::Format("{0,4}個", quest.Point));
    SetSprite(o, "UISprite/Icon", platform::Format("img_wish_{0}", quest.Client));
    // Brings back the parts SetTimer hides, so a cell can go from countdown to quest.
    for (const char* path : {"Coin", "Exp", "UISprite"}) Show(o, path, true);
    Show(o, "Sprite", false);
    auto owner = BaseUI::Own();
    Show(o, "ev_point", owner && owner->Event().has_value());
    if (slot.State == 1) {
        SetInteractable(o, "", false);
        Tint(o, "UISlicedSprite", Define::MASK);
    }
    // The marker means ready: set for any state but 0, for a quest without an offer, or when each
    // line is covered. Holding 2 of a needed 3 on a single line is enough to clear it. Lines with
    // an empty code are skipped.
    bool clear = slot.State != 0 || !quest.Offer;
    if (!clear) {
        clear = true;
        for (const auto& line : *quest.Offer)
            if (!line.Code.empty() && Owned(line.Code) < line.Count) {
                clear = false;
                break;
            }
    }
    Show(o, "clearmarker", clear);
    Show(o, "ticketmarker", quest.Ticket() > 0);
}

void Mission::SetTimer() {
    SceneObject& o = Object();
    SetSprite(o, "UISlicedSprite", "btn_quest_empty", false);
    ShowChildren(o, "UISlicedSprite", false);
    for (const char* path :
         {"Sprite", "ev_point", "Coin", "Exp", "UISprite", "clearmarker", "ticketmarker"})
        Show(o, path, false);
}

// Coin is shown by SetQuest and hidden by SetTimer, so its visibility tells the two modes apart;
// nothing else may toggle it.
bool Mission::IsTimer() const {
    return !IsShown(Object(), "Coin");
}

void Mission::SetOffer(const std::optional<::Data::Gift>& line, bool delivered) {
    if (!line) return;
    SceneObject& o = Object();
    SetSprite(o, "UISprite/Icon", line->Code);
    SetText(o, "Count", platform::Format("x{0}", line->Count));
    Show(o, "clearmarker", false);
    Show(o, "okmarker", false);
    if (Owned(line->Code) >= line->Count) Show(o, "clearmarker", true);
    // Comes last because it overrides the check above: a delivered line shows okmarker alone, even
    // if the player still holds enough of the item.
    if (delivered) {
        Tint(o, "UISlicedSprite", Define::MASK);
        Tint(o, "UISprite/Icon", Define::MASK);
        SetInteractable(o, "", false);
        Show(o, "clearmarker", false);
        Show(o, "okmarker", true);
    }
}

void Offer::HandlePress(bool) {
    Show(Object(), "Hint", true);
}

void Offer::HandleClick() {
    Show(Object(), "Hint", false);
}

void Notice::SetQuest(const ::Data::Quest& quest) {
    SetText(Object(), "Name", quest.Client);
    SetText(Object(), "Coin", platform::Format("{0}", quest.Coin));
}

}  // namespace Tarvel::UI::Cells
