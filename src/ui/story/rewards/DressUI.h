#pragma once
// The avatar wardrobe: the avatar and a panel of wardrobe items by category.
// A tap previews the item and asks to change into it or buy it; confirming
// commits it to the record (buying first when needed).
#include <array>
#include <cstdint>
#include <string>

#include "data/records/Item.h"
#include "platform/engine/Ref.h"
#include "ui/framework/BaseUI.h"

namespace MapObjects {
class Player;
}

namespace Tarvel::UI {

class DressUI : public BaseUI {
  public:
    struct CategorySearch {
        std::string Name;
        ::Data::ItemCategory Category{};
    };
    static const std::array<CategorySearch, 7>& categoryList();

    void initAvatar();
    void changeAvatar(::Data::ItemCategory category);
    void createAvatarGrid();
    const CategorySearch& selectedCategorySearch() const {
        return categoryList()[static_cast<std::size_t>(selectedCategoryIndex_)];
    }
    int selectedCategoryIndex() const { return selectedCategoryIndex_; }
    ::Data::ItemCategory category() const { return category_; }
    // Whether the item is listed under the category mask now.
    static bool Listed(const ::Data::Item& item, ::Data::ItemCategory mask,
                       std::int64_t ownedCount);

  protected:
    void OnInit() override;

  private:
    void StepFilter(int delta);
    void Tapped(const ::Data::Item& item,
                platform::engine::Ref<platform::engine::SceneObject> cell);
    void Submit(const ::Data::Item& item,
                platform::engine::Ref<platform::engine::SceneObject> cell);
    void Purchase(const ::Data::Item& item,
                  platform::engine::Ref<platform::engine::SceneObject> cell);
    // Moves the tutorial's tap hint to an object of the panel ("Tab/Dress",
    // the grid's first place), the panel at local height panelY.
    void PointHint(const char* path, float panelY);
    float NavY() const;
    void bindAvatar();

    platform::engine::Ref<platform::engine::SceneObject> particle_, navView_, player_, hint_;
    ::Data::ItemCategory category_ = ::Data::ItemCategory::Hair;
    int selectedCategoryIndex_ = 0;
};

}  // namespace Tarvel::UI
