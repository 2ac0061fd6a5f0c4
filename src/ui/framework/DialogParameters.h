#pragma once
// Parameters one area opens another area's dialog with: the dialog is reached
// by its name through the registry (BaseUI::GetDialog), its parameter type is
// declared here so that the opener does not include the dialog.
#include <cstdint>

namespace Tarvel::UI {

// The mailbox's tabs (MailboxDialog).
enum class MailBoxTabType : std::int32_t {
    MailBox = 0,  // presents
    Info = 1,     // news page
    Event = 2,    // event page
};

}  // namespace Tarvel::UI
