// The 2D physics per frame: 1,000 trigger colliders, one ray cast under a touch
// and the trigger pass.
//
//   Farm       980 placed diamonds that stand still and 20 moving colliders
//              (walkers, the drag picture) that move every frame
//   AllMoving  all 1,000 colliders move every frame (worst case)
//
// Goal: under 1% of the 33.3 ms frame, i.e. a Time per iteration under 333 us.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/physics2d/Physics2D.h"

namespace {

using namespace platform;
using engine::Engine;

constexpr int kColliders = 1000;
constexpr float kCellX = 0.9246992f, kCellY = 0.4758686f;

void RunFrames(benchmark::State& state, int moving) {
    Engine::Reset();
    std::vector<physics2d::Collider2D*> movers;
    for (int i = 0; i < kColliders; ++i) {
        auto* o = Engine::CreateObject("c");
        const float x = static_cast<float>(i % 40) * kCellX,
                    y = static_cast<float>(i / 40) * kCellY;
        o->GetTransform().SetPosition({x, y, 0});
        physics2d::Collider2D* c = nullptr;
        if (i < kColliders - moving) {
            auto* p = o->AddComponent<physics2d::PolygonCollider2D>();
            p->SetPoints({{-kCellX, 0}, {0, -kCellY}, {kCellX, 0}, {0, kCellY}});
            c = p;
        } else {
            auto* circle = o->AddComponent<physics2d::CircleCollider2D>();
            circle->SetRadius(0.3f);
            circle->SetMoving(true);
            c = circle;
            movers.push_back(c);
        }
        c->SetTrigger(true);
    }
    physics2d::Physics2D::Simulate();
    int frame = 0;
    std::size_t hits = 0;
    for (auto _ : state) {
        ++frame;
        for (std::size_t k = 0; k < movers.size(); ++k) {
            auto& t = movers[k]->GetTransform();
            const engine::Vector3 p = t.LocalPosition();
            const float dx =
                0.05f * std::sin(static_cast<float>(frame + static_cast<int>(k)) * 0.1f);
            t.SetLocalPosition({p.x + dx, p.y, p.z});
        }
        hits += physics2d::Physics2D::RaycastAll({18, 12}, {0, 0}).size();
        physics2d::Physics2D::Simulate();
    }
    benchmark::DoNotOptimize(hits);
    state.counters["pairs"] = static_cast<double>(physics2d::Physics2D::OverlappingPairCount());
    Engine::Reset();
    physics2d::Physics2D::Simulate();
}

void BM_Farm(benchmark::State& state) {
    RunFrames(state, 20);
}
void BM_AllMoving(benchmark::State& state) {
    RunFrames(state, kColliders);
}

BENCHMARK(BM_Farm)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AllMoving)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
