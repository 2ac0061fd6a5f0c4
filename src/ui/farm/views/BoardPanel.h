#pragma once
// The wish board (solo) and the mission board (multi): their cells, the quest
// detail with hand-in, cancel and renewal, and the mission offers.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "data/records/Quest.h"
#include "foundation/Exceptions.h"
#include "platform/engine/Ref.h"
#include "ui/farm/FarmPanel.h"

namespace Tarvel::UI::Farm {

class BoardPanel : public FarmPanel {
  public:
    using FarmPanel::FarmPanel;
    // The delivery action of a board (the delivered slot key; 0 for the
    // mission board).
    using DeliveryAction = std::function<void(std::int32_t)>;
    // The board last opened and the wish-board slot whose countdown is shown.
    struct BoardSelected {
        std::int32_t index = 0;
        std::optional<std::int32_t> key;
        bool operator==(const BoardSelected&) const = default;
    };

    std::map<::Data::MissionCategory, platform::engine::Ref<SceneObject>> boardView;
    BoardSelected boardSelected;
    DeliveryAction OnMissionSuccess;

    void Init();
    void OpenBoard(Vector3 pos, std::int32_t index, ::Data::MissionCategory category,
                   DeliveryAction callback);
    void CloseBoard(::Data::MissionCategory category);
    // A board is shown; throws when a board view is missing.
    bool IsOpen() const;
    void BoardOverlayOpen(::Data::MissionCategory category);
    void BoardOverlayDelete(::Data::MissionCategory category);
    // Enables the wish board's hand-in once the tutorial is complete.
    void OnBoardReward();
    void createQuest(std::int32_t index);
    void createMission(std::int32_t index);
    // Binds the quest-detail tap of a wish-board cell and returns it.
    std::function<void()> showDetail(SceneObject* cell, const ::Data::Quest& quest,
                                     std::int32_t key);
    // Binds the countdown tap of a waiting wish-board cell.
    void showTimer(SceneObject* cell, std::int32_t key);

  private:
    void refreshQuestBoard();
    void refreshMissionBoard();
    void questDetail(SceneObject* cell, const ::Data::Quest& quest, std::int32_t key);
    void handIn(SceneObject* cell, const ::Data::Quest& quest, std::int32_t key,
                const std::shared_ptr<std::vector<NotItem>>& ngItem);
    void cancelQuest(SceneObject* cell, std::int32_t key);
    void renewQuest(std::int32_t key);
    void offerDetail(SceneObject* cell, std::int32_t line, const ::Data::Gift& gift);
    void deliverOffer(SceneObject* cell, std::int32_t line, const ::Data::Gift& gift,
                      bool lastItemException);
    std::function<void()> retryOffer(SceneObject* cell, std::int32_t line,
                                     const ::Data::Gift& gift);
    void askDeparture();

    std::int32_t deliveryCount_ = 0;
    std::int32_t complateCount_ = 0;
};

}  // namespace Tarvel::UI::Farm
