#pragma once
// The gacha screen: three draw tabs, the crystal balance, the draw
// confirmation with its price, the draw request, and the reveal scene loaded
// over the screen once the answer has arrived.
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "data/records/ServerPayload.h"
#include "ui/framework/BaseUI.h"
#include "ui/framework/NewMarks.h"
#include "ui/story/rewards/GachaAnimationRoot.h"

namespace Tarvel::UI {

class GachaUI : public BaseUI {
  public:
    // The tab the screen opens on; every tab change stores it here.
    static inline std::optional<GachaAnimationRoot::GachaType> gachaType;
    // The answer of the last successful draw.
    static inline std::optional<::Data::GachaResult> gachaResult;
    // The item codes the player held before the last draw was applied.
    static inline NewMarks ownedBeforeDraw;

    static constexpr std::int64_t kSinglePrice = 200;
    static constexpr std::int64_t kTenPrice = 1800;
    static std::int64_t Price(std::int32_t count) {
        return count == 10 ? kTenPrice : count * kSinglePrice;
    }

    void SetActive(bool b) override;
    void gachaDialog(::Data::GachaCategory category, std::int32_t count);
    // The crystals left after paying the cost, never below 0.
    std::int64_t num(std::int64_t cost) const;
    bool isSceneChange() const { return isSceneChange_; }

  protected:
    void OnInit() override;

  private:
    void FillBalances();
    void Submit(::Data::GachaCategory category, std::int32_t count);
    bool isSceneChange_ = false;
};

}  // namespace Tarvel::UI
