#pragma once
// The map's view of the farm screen: forwards the map objects' openers to the
// farm screen while it lives, and the payment, cost and error displays to the
// current screen. Without them every call does the neutral thing.
#include "map/MapScreen.h"
#include "platform/engine/Ref.h"

namespace Tarvel::UI {

class MapUI;

class FarmSeam : public Map::MapScreen {
  public:
    explicit FarmSeam(MapUI* screen);

    bool IsMapAction() override;
    void Close() override;
    void CloseNav() override;
    void CloseBalloon() override;
    void CloseMoved() override;
    void ShowToast(const std::string& text, V3 viewport) override;
    void GemUseCall(std::int64_t gem, std::function<void()> ok,
                    std::function<void()> cancel) override;
    void CreateCostUI(const ::Data::CostResult& cost, V3 screen) override;
    void ShowError(std::exception_ptr error) override;
    void ShowError(std::exception_ptr error, std::function<void()> retry,
                   std::function<void()> close) override;
    std::optional<V3> WorldToLocalPoint(V3 viewport) override;
    void TriggerNav(::Data::ItemCategory category) override;
    void OpenDialog(const std::string& name, std::any parameter,
                    std::function<void()> onClose) override;
    void OpenConfirm(const std::string& title, const std::string& description,
                     std::function<bool()> submit) override;
    void CreateItemParticle(Map::IconTarget target, const std::string& code, V3 pos) override;
    void CreateItemParticleLocal(Map::IconTarget target, const std::string& code,
                                 V3 local) override;
    void PlayPath(platform::engine::SceneObject& object, std::function<void()> end) override;

    bool isShopUse(V3 worldPos, std::int32_t index) override;
    void OpenBalloon(V3 pos, std::int32_t index, ItemAction success) override;
    void OpenHarvest(V3 pos, std::int32_t index, ItemAction action) override;
    bool AddSlot(std::int32_t index, std::int32_t craftKey) override;
    void OpenBoard(V3 pos, std::int32_t index, ::Data::MissionCategory category,
                   std::function<void(std::int32_t)> delivery) override;
    void CloseBoard(::Data::MissionCategory category) override;
    void OnBoardReward() override;
    void OpenMissionWarning(std::int32_t index) override;
    void ShowStatus(V3 worldPos, std::int32_t index) override;
    void ShowStatus(V3 worldPos, std::int32_t index, std::int32_t slot, bool isAll) override;
    void OpenMoved(MapObjects::MapObject& object, std::int32_t index) override;
    void OpenHome(V3 worldPos, std::int32_t index) override;
    void OpenBell(V3 worldPos, std::int32_t index) override;
    void OpenMailbox(V3 worldPos, std::int32_t index) override;
    void OpenSilo(V3 worldPos, std::int32_t index) override;
    void OpenWarehouse(V3 worldPos, std::int32_t index) override;
    void OpenWagon(V3 worldPos, std::int32_t index) override;
    void OpenTuple(std::int32_t lv, std::int32_t index, std::int32_t count,
                   std::function<void()> onSuccess) override;
    void OpenTargetHero(const ::Data::UserHero& hero) override;
    void showTapPlease(V3 position, V3 labelOffset) override;
    void TutorialHelperDisabled() override;
    void ShowBarnFinger(MapObjects::MapObject& barn) override;
    void PlayGrassRemoveParticle() override;
    void PlantAnimation(const std::string& code, V3 screen) override;

  private:
    MapUI* ui() const;
    platform::engine::Ref<MapUI> screen_;
};

}  // namespace Tarvel::UI
