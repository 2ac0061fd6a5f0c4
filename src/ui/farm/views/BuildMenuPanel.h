#pragma once
// The build menu: the sliding panel "Nav", its craft page with four category
// tabs and the decoration filter, and the craft tab's badge.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/player/User.h"
#include "data/records/Item.h"
#include "platform/engine/Ref.h"
#include "ui/farm/FarmPanel.h"

namespace Tarvel::UI::Farm {

// One entry of the decoration filter.
struct CategorySearch {
    std::string Name;
    ::Data::ItemCategory Category{};
    bool operator==(const CategorySearch&) const = default;
};

class BuildMenuPanel : public FarmPanel {
  public:
    using FarmPanel::FarmPanel;

    // The menu's Nav part, read only.
    SceneObject* NavView() const { return navView_.Get(); }
    std::int32_t selectedCategoryIndex = 0;

    void Init();
    static const std::vector<CategorySearch>& categoryList();
    ::Data::ItemCategory category() const;
    const CategorySearch& selectedCategorySearch() const;
    // Opens the menu on the tab of a category.
    void TriggerNav(::Data::ItemCategory c);
    void openNav(std::optional<::Data::ItemCategory> opCategory);
    void CloseNav();
    bool IsNavOpen() const;
    void createShopGrid(bool fadeInAnimFlg);
    // The items the shop grid lists for a mask, in table order.
    static std::vector<::Data::Item> ShopItems(::Data::ItemCategory mask, const ::Data::User& own);
    static bool BadgeRule(const ::Data::User& own);
    void RefreshBadge();
    // Fills a build-menu cell with its item (the placement drag source);
    // `onDragStart` runs when a drag of it starts.
    static void FillShopCell(SceneObject& cell, const ::Data::Item& item,
                             std::function<void()> onDragStart);

  private:
    platform::engine::Ref<SceneObject> navView_;
    // The tutorial's finger hint of a tab, at its place when it has one.
    void ShowTabHint(const char* layout, const std::optional<platform::engine::Vector3>& pos);
    void StepHintsAfterSlide();
};

}  // namespace Tarvel::UI::Farm
