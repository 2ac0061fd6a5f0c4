// Routing one touch sequence (press on a list cell, six moves that drag the
// list, release) through a UI of 500 widgets: 10 panels of 25 cells, each cell
// a button with a sprite and a label. The goal is under 1% of a 33.3 ms frame.
// The dragged list is moved back to where it started after each sequence, so every sequence presses
// the same cell; the run stops with an error if a press hits anything else.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Application.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/widgets/BoxCollider.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/InputRouter.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Panel.h"
#include "platform/widgets/Registration.h"
#include "platform/widgets/ScrollView.h"
#include "platform/widgets/Sprite.h"
#include "platform/widgets/UIEvents.h"

namespace {

using namespace platform;
using engine::Engine;
using engine::Touch;
using engine::TouchPhase;

void BuildUi() {
    Engine::Reset();
    engine::Application::SetScreenSize(1334, 750);
    widgets::RegisterComponents();
    auto* root = Engine::CreateObject("UI");
    root->AddComponent<engine::UiRoot>();
    for (int p = 0; p < 10; ++p) {
        auto* list = Engine::CreateObject("List" + std::to_string(p), root);
        list->GetTransform().SetLocalPosition({-600.0f + 130.0f * p, 0, 0});
        auto* panel = list->AddComponent<widgets::Panel>();
        panel->SetDepth(p);
        panel->SetClipping(widgets::Panel::Clipping::Rect);
        panel->SetClipRegion({0, 0}, {120, 700});
        list->AddComponent<widgets::ScrollView>()->SetMovement(
            widgets::ScrollView::Movement::Vertical);
        for (int c = 0; c < 25; ++c) {
            auto* cell = Engine::CreateObject("Cell" + std::to_string(c), list);
            cell->GetTransform().SetLocalPosition({0, 330.0f - 60.0f * c, 0});
            auto* sprite = cell->AddComponent<widgets::Sprite>();
            sprite->SetSize(110, 55);
            cell->AddComponent<widgets::BoxCollider>()->SetAutoSize(true);
            cell->AddComponent<widgets::Button>();
            auto* text = Engine::CreateObject("Label", cell);
            text->AddComponent<widgets::Label>()->SetText("item");
        }
    }
    Engine::Frame();
}

void BM_RouteTouchSequence(benchmark::State& state) {
    BuildUi();
    // Over the middle of the sixth list.
    const float x = 667 - 600 + 130 * 5, y = 375 + 30;
    std::vector<std::vector<Touch>> frames;
    frames.push_back({{0, TouchPhase::Began, {x, y}}});
    for (int i = 1; i <= 6; ++i) frames.push_back({{0, TouchPhase::Moved, {x, y + 8.0f * i}}});
    frames.push_back({{0, TouchPhase::Ended, {x, y + 48}}});
    auto* list = Engine::FindObject("List5")->GetComponent<widgets::ScrollView>();
    const engine::Vector3 start = list->ContentPosition();
    engine::SceneObject* pressed = nullptr;
    auto handler = widgets::UIEvents::onPress.Add([&](engine::SceneObject* o, bool down) {
        if (down) pressed = o;
    });
    engine::SceneObject* expected = nullptr;
    std::int64_t turn = 0;
    for (auto _ : state) {
        pressed = nullptr;
        for (const auto& f : frames) widgets::InputRouter::Process(f);
        list->MoveRelative(start - list->ContentPosition());
        ++turn;
        // The first press names the cell: a cell of the sixth list.
        if (!expected && pressed && pressed->Name().starts_with("Cell") && pressed->Parent() &&
            pressed->Parent()->Name() == "List5")
            expected = pressed;
        if (!pressed || pressed != expected) {
            state.SkipWithError(("press " + std::to_string(turn) + " hit " +
                                 (pressed ? pressed->Name() : std::string("nothing")))
                                    .c_str());
            break;
        }
    }
    handler->Dispose();
    state.counters["frame_percent"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 0.0333 / 100,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    Engine::Reset();
}
BENCHMARK(BM_RouteTouchSequence)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
