#pragma once
// A panel: the group that draws the widgets below it. It has its own alpha
// (multiplied into its widgets), a depth that orders panels, and optionally a
// clipping rectangle: the region of its local space that stays visible (scroll
// views show their content through it). The clip offset moves the visible
// region; a scroll view shifts it opposite to the content it moves.
//
// Drawing order of panels: sorting layer (render::SortingLayers), then
// the sorting order when the panel uses it (0 otherwise), then depth; panels
// equal in all three draw whole, one above the other, the one enabled last on
// top (Order()), so their widgets never interleave.
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "platform/base/Math.h"
#include "platform/widgets/Widget.h"

namespace platform::widgets {

class Panel : public Element, public Cloneable {
  public:
    enum class Clipping { None, Rect };

    float Alpha() const override { return alpha_; }
    void SetAlpha(float alpha) override;

    std::int32_t Depth() const { return depth_; }
    void SetDepth(std::int32_t depth) { depth_ = depth; }

    Clipping GetClipping() const { return clipping_; }
    void SetClipping(Clipping clipping) { clipping_ = clipping; }
    // Centre and size of the clipping rectangle in the panel's local space.
    engine::Vector2 ClipCenter() const { return clipCenter_; }
    engine::Vector2 ClipSize() const { return clipSize_; }
    // Negative sizes become 0.
    void SetClipRegion(engine::Vector2 center, engine::Vector2 size);
    engine::Vector2 ClipOffset() const { return clipOffset_; }
    void SetClipOffset(engine::Vector2 offset) { clipOffset_ = offset; }

    const std::string& SortingLayer() const { return sortingLayer_; }
    void SetSortingLayer(std::string name) { sortingLayer_ = std::move(name); }
    std::int32_t SortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(std::int32_t order) { sortingOrder_ = order; }
    bool UseSortingOrder() const { return useSortingOrder_; }
    void SetUseSortingOrder(bool on) { useSortingOrder_ = on; }

    // (sorting layer index, effective sorting order, depth): larger draws on
    // top.
    using SortKey = std::tuple<std::int32_t, std::int32_t, std::int32_t>;
    SortKey Key() const;
    // Tie-break between panels of one key: a number taken when the panel is
    // enabled, larger for the panel enabled later.
    std::uint32_t Order() const { return order_; }

    // The panels of the subtree, the root's first, then in hierarchy order
    // (depth first), inactive objects included when asked.
    static std::vector<Panel*> InHierarchy(engine::SceneObject& root, bool includeInactive = true);

    // The clip of the list that holds what this panel shows: its own
    // rectangle (when it clips) inside the clips of the panels above it; -1
    // when none clips. Added to the list once per build.
    std::int32_t ClipIndex(render::RenderList& list) const;

    // True when the point (world space) lies inside the clipping rectangle; a
    // panel that does not clip contains every point.
    bool ClipContains(engine::Vector3 world) const;

    // The size of what the panel shows: the clipping rectangle's size when it
    // clips, else the screen's size.
    engine::Vector2 ViewSize() const;

    // "alpha", "depth", "clipping" ("None" or "Rect"), "clipCenter" [x, y],
    // "clipSize" [w, h], "clipOffset" [x, y], "sortingLayer", "sortingOrder",
    // "useSortingOrder".
    void ReadProperties(const nlohmann::json& properties) override;

    std::shared_ptr<engine::Component> CloneComponent() const override { return CloneWith(*this); }
    void CopyFrom(const Panel& other);

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    std::int32_t FindClipIndex(render::RenderList& list) const;

    float alpha_ = 1;
    std::int32_t depth_ = 0;
    Clipping clipping_ = Clipping::None;
    engine::Vector2 clipCenter_{0, 0};
    engine::Vector2 clipSize_{0, 0};
    engine::Vector2 clipOffset_{0, 0};
    std::string sortingLayer_ = "Default";
    std::int32_t sortingOrder_ = 0;
    bool useSortingOrder_ = false;
    std::uint32_t order_ = 0;
    mutable const render::RenderList* clipList_ = nullptr;
    mutable std::int32_t clipIndex_ = -1;
    // The render-list build that last asked for the clip, and the answer then
    // (the same for every widget under the panel in that build).
    mutable std::int64_t clipBuild_ = 0;
    mutable std::int32_t clipAnswer_ = -1;
};

}  // namespace platform::widgets
