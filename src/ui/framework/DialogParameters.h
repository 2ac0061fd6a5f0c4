#pragma once
// Parameters one area opens another area's dialog with: the dialog is reached
// by its name through the registry (BaseUI::GetDialog), its parameter type is
// declared here so that the opener does not include the dialog.
#include <cstdint>
#include <functional>

#include "foundation/Exceptions.h"

namespace Tarvel::UI {

// The mailbox's tabs (MailboxDialog).
enum class MailBoxTabType : std::int32_t {
    MailBox = 0,  // presents
    Info = 1,     // news page
    Event = 2,    // event page
};

// The item-shortage dialog (ItemErrorDialog): the missing units, and what
// runs once they are bought.
struct ItemShortage {
    NotItemException error;
    std::function<void()> onSubmit;
};

// The last-items warning (LastItemErrorDialog): the items whose last units
// would go, and what runs on confirmation.
struct LastItems {
    LastItemException error;
    std::function<void()> onSubmit;
};

// The storage-full dialogs (SiloErrorDialog, WarehouseErrorDialog): what
// their expansion button runs.
struct StorageFullNotice {
    std::function<void()> onSubmit;
};

}  // namespace Tarvel::UI
