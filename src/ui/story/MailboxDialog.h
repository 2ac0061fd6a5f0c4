#pragma once
// The mailbox dialog.
#include <cstdint>

namespace Tarvel::UI {

class MailboxDialog {
  public:
    enum class MailBoxTabType : std::int32_t {
        MailBox = 0,  // presents
        Info = 1,     // news page
        Event = 2,    // event page
    };
};

}  // namespace Tarvel::UI
