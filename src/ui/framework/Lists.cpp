/*
 * Rebuilds the cells of a grid without showing the half-built state. RebuildList chains the steps:
 * ClearList hides and empties the grid, the cells are instantiated and filled, and RevealList
 * schedules the return for the next frame. A caller that takes the steps singly must keep that
 * order, because the first switches the grid off and the last switches it on. The scheduled work
 * outlives the call, so it holds object references that can be tested, not plain pointers.
 */
#include "ui/framework/Lists.h"

#include "foundation/EngineEx.h"
#include "platform/base/ErrorSink.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Transform.h"
#include "platform/rx/Time.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/ScrollView.h"
#include "ui/framework/BaseUI.h"
#include "ui/framework/Find.h"

namespace Tarvel::UI {

using platform::engine::Ref;
using platform::engine::SceneObject;
namespace W = platform::widgets;

SceneObject* GridUnder(SceneObject* scrollView) {
    if (!scrollView) return nullptr;
    // Only direct children are looked at; a grid nested deeper is not found.
    for (SceneObject* c : scrollView->Children())
        if (c->GetComponent<W::Grid>()) return c;
    return nullptr;
}

void ClearList(SceneObject* grid) {
    if (!grid) return;
    grid->SetActive(false);
    // The layout runs again once the grid is back: a grid that laid out
    // before would otherwise leave every new cell where its layout put it.
    if (auto* g = grid->GetComponent<W::Grid>()) {
        g->SetEnabled(true);
        g->SetRepositionNow(true);
    }
    // The old cells go at the end of the frame; switched off now, the layout
    // no longer counts them when the grid comes back before then (the new
    // cells would sit behind as many empty places).
    for (SceneObject* cell : grid->Children()) cell->SetActive(false);
    EngineEx::RemoveAllChild(grid->GetTransform());
}

SceneObject* AddListCell(SceneObject* grid, const std::string& layout) {
    if (!grid) return nullptr;
    SceneObject* cell = BaseUI::InstantiateLayout(layout, grid);
    if (!cell) ReportMissingPart("layout " + layout);
    return cell;
}

void ResetScroll(SceneObject* scrollView) {
    if (!scrollView) return;
    if (auto* s = scrollView->GetComponent<W::ScrollView>()) s->ResetPosition();
}

namespace {
void ResetScrollOf(SceneObject& grid, SceneObject* scroll) {
    if (scroll) {
        ResetScroll(scroll);
        return;
    }
    // With no scroll view given, the search goes upwards from the grid, and finding none is no
    // error.
    if (auto* s = grid.GetComponentInParent<W::ScrollView>()) s->ResetPosition();
}
}  // namespace

void RevealList(SceneObject* grid, const ListReveal& reveal) {
    if (!grid) return;
    Ref<SceneObject> s = reveal.scroll;
    // Remembers that a scroll view was given, because a destroyed one and none at all both read as
    // null later. Without it, a destroyed one would make the reset fall back to another scroll
    // view above the grid.
    const bool ownScroll = reveal.scroll != nullptr;
    const int after = reveal.resetScrollAfter;
    const bool show = reveal.showGrid;
    EngineEx::detail::OnNextFrame(*grid, [s, ownScroll, after, show](SceneObject& g) {
        // The grid is switched on before its layout runs and before any scroll reset, so the reset
        // meets the new positions.
        if (show) g.SetActive(true);
        if (auto* layout = g.GetComponent<W::Grid>()) layout->Reposition();
        if (after < 0) return;
        if (ownScroll && !s.Get()) return;
        if (after == 0) {
            ResetScrollOf(g, s.Get());
            return;
        }
        Ref<SceneObject> gridRef = &g;
        // The timer is tied to the grid and ends with it. With resetScrollAfter = 2 the grid
        // returns on the next frame and the scroll view is reset two frames after that.
        platform::engine::AddTo(
            platform::rx::TimerFrame(after).Subscribe([gridRef, s, ownScroll](std::int64_t) {
                SceneObject* o = gridRef.Get();
                if (!o || (ownScroll && !s.Get())) return;
                ResetScrollOf(*o, s.Get());
            }),
            g);
    });
}

void RebuildList(SceneObject* grid, const std::string& cellLayout, int count,
                 const std::function<void(SceneObject&, int)>& fill, const ListReveal& reveal) {
    if (!grid) return;
    ClearList(grid);
    const std::string file = BaseUI::LayoutFile(cellLayout);
    // Checked once before the loop, so a missing layout is reported once and not per cell. The
    // grid still comes back, empty, as it does for a count of 0.
    if (count > 0 && !platform::engine::Templates::Exists(file)) {
        ReportMissingPart("layout " + cellLayout);
    } else if (count > 0) {
        auto tpl = platform::engine::Templates::Load(file);
        for (int i = 0; i < count; ++i)
            if (SceneObject* cell = tpl->Instantiate(grid)) {
                // A cell whose fill throws stays in the grid as far as it was filled.
                try {
                    fill(*cell, i);
                } catch (...) {
                    platform::ReportException("list cell", std::current_exception());
                }
            }
    }
    RevealList(grid, reveal);
}

}  // namespace Tarvel::UI
