#pragma once
// The small dialogs of the farm screen: the decoration bonus, the locked-land
// unlock, the wagon sale, the favourite character, the item detail and the
// reached challenge goal. Each is created once per screen and refilled at each
// opening.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "data/records/Item.h"
#include "data/records/UserItem.h"
#include "map/objects/Tuple.h"
#include "ui/framework/BaseDialog.h"

namespace Tarvel::UI {

class DecoBoostDialog : public BaseDialog {
  public:
    // The characters whose bonus is listed, in row order.
    static const std::vector<std::string>& Characters();
    // The bonus percent of a multiplier: multiplier x 100 rounded to the
    // nearest whole number, minus 100 (1.25 gives 25, 1.05 gives 5).
    static std::int32_t BonusPercent(float multiplier);

    ShowStream Open(ShowKind kind = ShowKind::Scale, const Parameter& parameter = {}) override;
    void decoboost(const std::string& code);
};

class TupleDialog : public BaseDialog {
  public:
    using SendParam = MapObjects::Tuple::SendParam;
    // Run after the patch was cleared; set by the opener.
    std::function<void()> OnSuccess;
    std::optional<SendParam> param;

    ShowStream Open(ShowKind kind = ShowKind::Scale, const Parameter& parameter = {}) override;
    void createGrid(const SendParam& p);

  protected:
    void init() override;

  private:
    void Unlock();
};

class WagonDialog : public BaseDialog {
  public:
    std::int32_t index = 0;
    std::int32_t saleCount = 1;

    ShowStream Open(ShowKind kind = ShowKind::Scale, const Parameter& parameter = {}) override;
    // The warehouse entries when only "Warehouse" is on, else the silo's.
    std::vector<::Data::UserItem> userItemList() const;
    void createGrid();

  protected:
    void init() override;

  private:
    void Pick(const ::Data::UserItem& entry);
    void ShowPrice(const ::Data::UserItem& entry);
    void Sell(const ::Data::UserItem& entry);
    bool ToggleOn(const char* path) const;
};

class TargetHeroDialog : public BaseDialog {
  public:
    ShowStream Open(ShowKind kind = ShowKind::Scale, const Parameter& parameter = {}) override;
};

class ItemDetailDialog : public BaseDialog {
  public:
    // The preview layout of an item category.
    static std::string PreviewLayout(::Data::ItemCategory category);
    ShowStream Open(ShowKind kind = ShowKind::Scale, const Parameter& parameter = {}) override;
};

class ChallengeUpDialog : public BaseDialog {
  public:
    static constexpr float kMaskFadeSeconds = 1.4f;
    ShowStream Open(ShowKind kind = ShowKind::Scale, const Parameter& parameter = {}) override;
    void Close() override;
    using BaseDialog::Close;
};

void RegisterFarmDialogs();

}  // namespace Tarvel::UI
