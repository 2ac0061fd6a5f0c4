#pragma once
// The production balloons: the large one with its pages of recipes, feeds,
// seeds or tools and its reservation slots, and the small harvest balloon.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "data/records/Item.h"
#include "platform/engine/Ref.h"
#include "ui/farm/FarmPanel.h"

namespace Tarvel::UI::Farm {

class BalloonPanel : public FarmPanel {
  public:
    using FarmPanel::FarmPanel;
    // The item-chosen action of a balloon.
    using ItemAction = std::function<void(const std::optional<::Data::Item>&)>;

    platform::engine::Ref<SceneObject> balloonView;
    platform::engine::Ref<SceneObject> balloonSView;
    ItemAction OnSuccess;

    void Init();
    void OpenBalloon(Vector3 pos, std::int32_t index, ItemAction success);
    void OpenHarvest(Vector3 pos, std::int32_t index, ItemAction action);
    // Hides both balloons at once.
    void CloseBalloon();
    // The large balloon is shown.
    bool IsShown() const;
    // Binds the first free slot cell of the large balloon to a production.
    bool AddSlot(std::int32_t index, std::int32_t craftKey);
    void showFingerGesture(const std::string& objName, Vector3 pos);
    void createCraftingGrid(const ::Data::Item& item);
    void createIncubatorGrid(std::int32_t index);
    void createBalloonAnimal(const ::Data::Item& item);
    void createBalloonObstacle(const ::Data::Item& item);
    void createHarvest();
    void createSlot(SceneObject* slotGrid, std::int32_t index, std::int32_t craftKey);
    // The large balloon's page and last page index (-1 without pages).
    std::int32_t PagerPage() const;
    std::int32_t PagerMaxPage() const;

  private:
    // Pager of the large balloon, made anew by each build.
    struct Pager;
    void buildPager(SceneObject* balloon, std::size_t count, bool withSlots,
                    const std::function<void(SceneObject* page, std::size_t i)>& fill);
    void clearSmall();

    std::shared_ptr<Pager> pager_;
};

}  // namespace Tarvel::UI::Farm
