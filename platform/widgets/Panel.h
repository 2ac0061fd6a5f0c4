#pragma once
// A panel: the group that draws the widgets below it. It has its own alpha
// (multiplied into its widgets), a depth that orders panels, and optionally a
// clipping rectangle: the region of its local space that stays visible (scroll
// views show their content through it). The clip offset moves the visible
// region; a scroll view shifts it opposite to the content it moves.
#include <cstdint>
#include <nlohmann/json_fwd.hpp>

#include "platform/engine/Math.h"
#include "platform/widgets/Widget.h"

namespace platform::widgets {

class Panel : public Element {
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

    // The size of what the panel shows: the clipping rectangle's size when it
    // clips, else the screen's size.
    engine::Vector2 ViewSize() const;

    // "alpha", "depth", "clipping" ("None" or "Rect"), "clipCenter" [x, y],
    // "clipSize" [w, h], "clipOffset" [x, y].
    void ReadProperties(const nlohmann::json& properties) override;

  private:
    float alpha_ = 1;
    std::int32_t depth_ = 0;
    Clipping clipping_ = Clipping::None;
    engine::Vector2 clipCenter_{0, 0};
    engine::Vector2 clipSize_{0, 0};
    engine::Vector2 clipOffset_{0, 0};
};

}  // namespace platform::widgets
