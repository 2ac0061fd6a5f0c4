#pragma once
// The mission board's away notice: time until the balloon returns, the first
// offers of the next mission and a renewal for four crystals. Opened with the
// board's placed index; closes by itself once the balloon is back.
#include <cstdint>
#include <optional>

#include "data/records/UserItem.h"
#include "ui/framework/BaseDialog.h"

namespace Tarvel::UI {

class MissionWarningDialog : public BaseDialog {
  public:
    static constexpr std::int64_t kRenewPrice = 4;

    std::optional<::Data::UserItem> userItem;

    ShowStream Open(ShowKind kind = ShowKind::Scale, const Parameter& parameter = {}) override;

  protected:
    void OnUpdate() override;

  private:
    void showLimit();
    void renew();
    std::optional<std::int32_t> index_;
};

}  // namespace Tarvel::UI
