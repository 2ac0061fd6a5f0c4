#pragma once
// The small pop-ups over map objects: the status and finish-now bar of a
// building or a production slot, the move bar over a lifted object and the
// toast.
#include <cstdint>
#include <optional>
#include <string>

#include "data/records/Item.h"
#include "data/records/UserItem.h"
#include "platform/engine/Ref.h"
#include "platform/rx/Disposable.h"
#include "ui/farm/FarmPanel.h"

namespace MapObjects {
class MapObject;
}

namespace Tarvel::UI::Farm {

class PopupBar : public FarmPanel {
  public:
    using FarmPanel::FarmPanel;

    platform::engine::Ref<SceneObject> toastView;
    platform::engine::Ref<SceneObject> statusView;
    platform::engine::Ref<SceneObject> movedView;
    // What the status bar counts down.
    std::optional<::Data::UserItem> checkItem;
    std::optional<::Data::UserCrafting> checkCrafting;

    void Init();
    void End() override;
    // Status bar of an own placed object under construction.
    void ShowStatus(Vector3 worldPos, std::int32_t index);
    // Status bar of one production slot (every slot when isAll).
    void ShowStatus(Vector3 worldPos, std::int32_t index, std::int32_t slot, bool isAll);
    void CloseStatus();
    // Counts the status bar down (every frame).
    void refreshStatus();
    // Move bar over an object being moved; follows it every frame.
    void OpenMoved(MapObjects::MapObject* object, std::int32_t index);
    void CloseMoved();
    // A short message that fades in above the point, rises and fades out.
    void ShowToast(Vector3 worldPos, const std::string& text);
    // The level-gate message of an item.
    void ShowToast(Vector3 worldPos, const ::Data::Item& item);

  private:
    // What the finish-now button acts on.
    struct StatusTarget {
        std::int32_t index = -1;
        std::int32_t slot = -1;
        bool isAll = false;
        Vector3 worldPos{};
    };
    void finishBuilding(std::int32_t index);
    void finishSlot(const StatusTarget& target);

    StatusTarget status_;
    platform::rx::Disposable mover_;
};

}  // namespace Tarvel::UI::Farm
