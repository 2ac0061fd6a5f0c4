#pragma once
// The wagon view: the displayed farm's wagon slots, page by page, with the
// shortcuts to the neighbouring friends' farms.
#include <cstdint>

#include "data/player/User.h"
#include "platform/engine/Ref.h"
#include "ui/farm/FarmPanel.h"

namespace Tarvel::UI::Farm {

class WagonPanel : public FarmPanel {
  public:
    using FarmPanel::FarmPanel;

    platform::engine::Ref<SceneObject> wagonView;
    std::int32_t currentPage = 0;

    void Init();
    void OpenWagon(Vector3 worldPos, std::int32_t index);
    void createWagonGrid();
    void WagonBack();
    void VisitShortcut(bool right);
    // The view is shown.
    bool IsOpen() const;

  private:
    void WagonSlotTap(std::int32_t n, const ::Data::Wagon& slot, SceneObject* cell);
};

}  // namespace Tarvel::UI::Farm
