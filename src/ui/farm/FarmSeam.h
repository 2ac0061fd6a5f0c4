#pragma once
// The map's view of the farm screen: routes the map's requests to the farm
// screen's panels while the screen lives, and the payment, cost and error
// displays to the current screen. A request that nothing answers (no farm
// screen, no current screen) is logged and does the neutral thing.
#include "map/MapScreen.h"
#include "platform/engine/Ref.h"

namespace Tarvel::UI {

class MapUI;

// The handlers of a visit over the map's requests, one per request kind. No
// handler takes every kind, so a new kind is a compile error until each
// router says what it does with it.
template <class... F>
struct Routes : F... {
    using F::operator()...;
};
template <class... F>
Routes(F...) -> Routes<F...>;

class FarmSeam : public Map::MapScreen {
  public:
    explicit FarmSeam(MapUI* screen);

    void Request(Map::MapRequest request) override;
    bool IsMapAction() override;
    bool IsShopUse(platform::engine::Vector3 worldPos, std::int32_t index) override;
    void GemUseCall(std::int64_t gem, std::function<void()> ok,
                    std::function<void()> cancel) override;
    std::optional<platform::engine::Vector3> WorldToLocalPoint(
        platform::engine::Vector3 viewport) override;

  private:
    MapUI* ui() const;
    platform::engine::Ref<MapUI> screen_;
};

}  // namespace Tarvel::UI
