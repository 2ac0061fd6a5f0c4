/*
 * Sorts panels for drawing, gives a clipping panel its entry in the render list and keeps enabled
 * panels known to hit testing. A clip lookup goes from ClipIndex to FindClipIndex, which asks the
 * nearest panel above for its own index first, so outer clips enter the list before the inner ones
 * that refer to them. Two caches avoid repeated work: one holds the answer for a single build, the
 * other remembers where the panel's last entry was.
 */
#include "platform/widgets/Panel.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/base/Errors.h"
#include "platform/engine/Application.h"
#include "platform/engine/SceneObject.h"
#include "platform/render/RenderList.h"
#include "platform/widgets/HitRegistry.h"
#include "platform/widgets/JsonRead.h"

namespace platform::widgets {

Panel::SortKey Panel::Key() const {
    return {render::SortingLayers::Value(sortingLayer_), useSortingOrder_ ? sortingOrder_ : 0,
            depth_};
}

std::vector<Panel*> Panel::InHierarchy(engine::SceneObject& root, bool includeInactive) {
    return root.GetComponentsInChildren<Panel>(includeInactive);
}

std::int32_t Panel::ClipIndex(render::RenderList& list) const {
    // While one build's drawables submit, the panels and their places stand
    // still: the first widget's answer holds for the others.
    const std::int64_t build = render::RenderServer::SubmittingBuild();
    // Build 0 never uses the stored answer, so a call made outside a submission searches again.
    if (build != 0 && clipBuild_ == build) return clipAnswer_;
    const std::int32_t answer = FindClipIndex(list);
    clipBuild_ = build;
    clipAnswer_ = answer;
    return answer;
}

std::int32_t Panel::FindClipIndex(render::RenderList& list) const {
    // The search starts at the parent, so the panel cannot find itself as its own outer panel.
    const engine::SceneObject* above = Object().Parent();
    const Panel* outer = above ? above->GetComponentInParent<Panel>() : nullptr;
    const std::int32_t parent = outer ? outer->ClipIndex(list) : -1;
    if (clipping_ != Clipping::Rect) return parent;
    render::ClipRect clip;
    clip.transform = render::Affine2D::FromMatrix(GetTransform().LocalToWorld());
    const float cx = clipCenter_.x + clipOffset_.x, cy = clipCenter_.y + clipOffset_.y;
    // The rectangle is stored by its lower corner. Centre (10, 0), offset (0, -50) and size (200,
    // 100) give x = 10 - 100 = -90 and y = -50 - 50 = -100.
    clip.rect = {cx - clipSize_.x / 2, cy - clipSize_.y / 2, clipSize_.x, clipSize_.y};
    clip.parent = parent;
    const auto& clips = list.Clips();
    // The same list may have been refilled since the last search, so the remembered index counts
    // only if the entry there still has an equal transform, rectangle and parent. Otherwise a new
    // clip is added.
    if (clipList_ == &list && clipIndex_ >= 0 &&
        clipIndex_ < static_cast<std::int32_t>(clips.size())) {
        const auto& c = clips[static_cast<std::size_t>(clipIndex_)];
        if (c.transform == clip.transform && c.rect == clip.rect && c.parent == clip.parent)
            return clipIndex_;
    }
    clipList_ = &list;
    clipIndex_ = list.AddClip(clip);
    return clipIndex_;
}

// Tests this panel's own rectangle only, edges included; the clips of outer panels are not
// considered.
bool Panel::ClipContains(engine::Vector3 world) const {
    if (clipping_ != Clipping::Rect) return true;
    const auto p = GetTransform().InverseTransformPoint(world);
    const float cx = clipCenter_.x + clipOffset_.x, cy = clipCenter_.y + clipOffset_.y;
    return std::abs(p.x - cx) <= clipSize_.x / 2 && std::abs(p.y - cy) <= clipSize_.y / 2;
}

void Panel::OnEnable() {
    static std::atomic<std::uint32_t> enabled{0};
    // Enabling again takes a new, larger number, which moves the panel above others of the same
    // key.
    order_ = ++enabled;
    detail::HitRegister(Object(), detail::HitKind::Panel);
}

void Panel::OnDisable() {
    detail::HitUnregister(Object(), detail::HitKind::Panel);
}

// The enable order and the clip caches are left out, because they belong to one live panel and not
// to its settings.
void Panel::CopyFrom(const Panel& o) {
    alpha_ = o.alpha_;
    depth_ = o.depth_;
    clipping_ = o.clipping_;
    clipCenter_ = o.clipCenter_;
    clipSize_ = o.clipSize_;
    clipOffset_ = o.clipOffset_;
    sortingLayer_ = o.sortingLayer_;
    sortingOrder_ = o.sortingOrder_;
    useSortingOrder_ = o.useSortingOrder_;
}

void Panel::SetAlpha(float alpha) {
    // NaN is handled first because clamp would let it through.
    alpha_ = std::isnan(alpha) ? 0.0f : std::clamp(alpha, 0.0f, 1.0f);
}

void Panel::SetClipRegion(engine::Vector2 center, engine::Vector2 size) {
    clipCenter_ = center;
    clipSize_ = {std::max(size.x, 0.0f), std::max(size.y, 0.0f)};
}

engine::Vector2 Panel::ViewSize() const {
    if (clipping_ == Clipping::Rect) return clipSize_;
    return {static_cast<float>(engine::Application::ScreenWidth()),
            static_cast<float>(engine::Application::ScreenHeight())};
}

void Panel::ReadProperties(const nlohmann::json& p) {
    float alpha = alpha_;
    json::Read(p, "alpha", alpha);
    SetAlpha(alpha);
    json::Read(p, "depth", depth_);
    std::string clipping;
    json::Read(p, "clipping", clipping);
    // An empty value keeps the current mode. An unknown one throws after alpha and depth have
    // already been applied.
    if (clipping == "None")
        clipping_ = Clipping::None;
    else if (clipping == "Rect")
        clipping_ = Clipping::Rect;
    else if (!clipping.empty())
        throw FormatException("property 'clipping' must be \"None\" or \"Rect\"");
    engine::Vector2 center = clipCenter_, size = clipSize_;
    json::Read(p, "clipCenter", center);
    json::Read(p, "clipSize", size);
    SetClipRegion(center, size);
    json::Read(p, "clipOffset", clipOffset_);
    json::Read(p, "sortingLayer", sortingLayer_);
    json::Read(p, "sortingOrder", sortingOrder_);
    json::Read(p, "useSortingOrder", useSortingOrder_);
}

}  // namespace platform::widgets
