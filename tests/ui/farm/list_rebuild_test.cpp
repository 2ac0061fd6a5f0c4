// A farm list rebuilt within one frame (a tab switch): the new cells take the
// first places, not the places after the cells still waiting to go.
#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/widgets/Grid.h"
#include "tests/ui/ScreenFixture.h"
#include "ui/framework/Lists.h"

namespace Tarvel::UI::testing {
namespace {

using platform::engine::Engine;
using platform::engine::SceneObject;

class ListRebuildTest : public ScreenTest {};

TEST_F(ListRebuildTest, NewCellsStartAtTheFirstPlaceAfterARebuildInTheSameFrame) {
    SceneObject* owner = Engine::CreateObject("Menu");
    SceneObject* grid = Engine::CreateObject("UIGrid", owner);
    auto* layout = grid->AddComponent<platform::widgets::Grid>();
    layout->SetCellSize(160, 190);
    for (const char* name : {"a", "b", "c", "d"}) Engine::CreateObject(name, grid);
    Frames(2);
    ASSERT_FLOAT_EQ(grid->Find("d")->GetTransform().LocalPosition().x, 480);

    ClearList(grid);
    SceneObject* first = Engine::CreateObject("e", grid);
    SceneObject* second = Engine::CreateObject("f", grid);
    RevealList(grid, ListReveal{-1});
    Frames(2);
    EXPECT_EQ(grid->ChildCount(), 2u);
    EXPECT_FLOAT_EQ(first->GetTransform().LocalPosition().x, 0);
    EXPECT_FLOAT_EQ(second->GetTransform().LocalPosition().x, 160);
}

}  // namespace
}  // namespace Tarvel::UI::testing
