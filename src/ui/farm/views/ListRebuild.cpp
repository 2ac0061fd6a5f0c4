#include "ui/farm/views/ListRebuild.h"

#include "foundation/EngineEx.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Ref.h"
#include "platform/rx/Time.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/ScrollView.h"
#include "ui/framework/BaseUI.h"

namespace Tarvel::UI::Farm {

using platform::engine::Ref;
using platform::engine::SceneObject;

void ClearGrid(SceneObject* grid) {
    if (!grid) return;
    grid->SetActive(false);
    // The layout runs again once the grid is back: a grid that laid out
    // before would otherwise leave every new cell where its layout put it.
    if (auto* g = grid->GetComponent<platform::widgets::Grid>()) {
        g->SetEnabled(true);
        g->SetRepositionNow(true);
    }
    // The old cells go at the end of the frame; switched off now, the layout
    // no longer counts them when the grid comes back before then (the new
    // cells sat behind as many empty places).
    for (SceneObject* cell : grid->Children()) cell->SetActive(false);
    EngineEx::RemoveAllChild(grid->GetTransform());
}

SceneObject* AddCell(SceneObject* grid, const std::string& layout) {
    return grid ? BaseUI::InstantiateLayout(layout, grid) : nullptr;
}

void RevealGrid(SceneObject& owner, SceneObject* grid, SceneObject* scroll, int resetAfterFrames) {
    Ref<SceneObject> g = grid;
    Ref<SceneObject> s = scroll;
    EngineEx::detail::OnNextFrame(owner, [g, s, resetAfterFrames](SceneObject&) {
        if (auto* o = g.Get()) o->SetActive(true);
        if (resetAfterFrames == 1)
            if (auto* v = s.Get())
                if (auto* view = v->GetComponent<platform::widgets::ScrollView>())
                    view->ResetPosition();
    });
    if (resetAfterFrames > 1)
        platform::engine::AddTo(platform::rx::TimerFrame(resetAfterFrames).Subscribe([s](auto) {
            if (auto* v = s.Get())
                if (auto* view = v->GetComponent<platform::widgets::ScrollView>())
                    view->ResetPosition();
        }),
                                owner);
}

}  // namespace Tarvel::UI::Farm
