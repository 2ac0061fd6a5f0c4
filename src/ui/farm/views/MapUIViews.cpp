/*
 * Connects the farm views to the map screen. The views put their questions and requests to a host
 * object, which passes them on to the screen, its header and footer, or the map. ViewsOf creates
 * that host on first use and hands over pointers to the screen's own fields, so both sides work on
 * the same state.
 */
#include "ui/farm/views/MapUIViews.h"

#include "core/DataManager.h"
#include "map/objects/MapObject.h"
#include "platform/engine/SceneObject.h"
#include "ui/farm/views/DragCells.h"
#include "ui/framework/bars/HeaderNav.h"

namespace Tarvel::UI {

namespace {

using platform::engine::SceneObject;

class MapUIHost final : public Farm::FarmHost {
  public:
    explicit MapUIHost(MapUI& ui) : ui_(ui) {}
    BaseUI& Screen() override { return ui_; }
    bool IsMapAction() override { return ui_.IsMapAction(); }
    void ClosePopups() override { ui_.Close(); }
    void CloseBalloon() override { ui_.CloseBalloon(); }
    bool IsShopUse(Farm::Vector3 viewport, std::int32_t index) override {
        return ui_.isShopUse(viewport, index);
    }
    bool IsBalloonShown() override {
        SceneObject* b = ui_.balloonView.Get();
        return b && b->ActiveSelf();
    }
    // A static flag, so it covers whichever map object is lifted.
    bool IsObjectLifted() override { return MapObjects::MapObject::isSelectedStatic; }
    void ShowFooter(bool shown) override {
        // The footer is switched through its scene object, so one that isn't a component is left
        // alone.
        if (auto* footer = dynamic_cast<platform::engine::Component*>(ui_.footerNav()))
            footer->Object().SetActive(shown);
    }
    void ShowTicketArea(bool shown) override {
        if (HeaderNav* header = ui_.headerNav()) {
            if (shown)
                header->ShowTicketArea();
            else
                header->HideTicketArea();
        }
    }
    void FillShopCell(SceneObject& cell, const ::Data::Item& item) override {
        // A shop cell fills itself from the item; other cells fall back to the base class.
        if (auto* shop = cell.GetComponent<Cells::Shop>())
            shop->SetItem(item);
        else
            FarmHost::FillShopCell(cell, item);
    }

  private:
    MapUI& ui_;
};

}  // namespace

Farm::FarmViews& ViewsOf(MapUI& screen) {
    Farm::FarmViews& views = Farm::FarmViews::Of(screen);
    // An adopted host marks the views as bound, so later calls skip the setup.
    if (!views.HasHost()) {
        views.AdoptHost(std::make_unique<MapUIHost>(screen));
        views.BindFields(Farm::FarmFields{&screen.tapPleaseAnimation,
                                          &screen.fingerGestureAnimation, &screen.navView,
                                          &screen.friendView, &screen.wagonView, &screen.eventView,
                                          &screen.currentPage, &MapUI::SelectedCategory()});
        // Starts at the current level; without an own record the field keeps its value.
        if (auto own = DataManager::Instance().Owner) views.milestoneLevel = own->Lv().Lv;
    }
    return views;
}

}  // namespace Tarvel::UI
