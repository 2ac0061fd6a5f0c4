// Benchmarks of the software renderer on one core:
//   1. one 1334 x 750 frame: 1,000 world sprites of 96 x 96 (a quarter of
//      them scaled, ten turned, a fifth tinted), 200 widget quads in UI
//      panels (a quarter nine-sliced) and 50 text runs with outlines; then
//      the parts alone, and 100 turned sprites (pixman's general transformed
//      path, the slow case);
//   2. the floor: copying the frame buffer 1,000 times with memcpy;
//   3. laying out and drawing 50 runs of 20 Japanese characters.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/render/ArtKit.h"
#include "platform/render/Canvas.h"
#include "platform/render/Text.h"

namespace {

using namespace platform;
using namespace platform::render;

constexpr int kW = 1334, kH = 750;

View ScreenView() {
    View v = View::Orthographic({0, 0}, kH / 2.0f, kW, kH);
    v.clear = engine::Color{0.2f, 0.3f, 0.2f, 1};
    return v;
}

std::shared_ptr<TextLayout> Label(const std::string& text, float size) {
    TextStyle style;
    style.fontSize = size;
    style.outlineDistance = 1;
    return std::make_shared<TextLayout>(
        TextEngine::Layout(FontFace::Default(), text, {1, 1, 1, 1}, style));
}

RenderList FrameList() {
    RenderList list;
    const TextureHandle sprites[4] = {
        ArtKit::Diamond(96, 96, {90, 170, 80, 255}), ArtKit::Diamond(96, 96, {170, 120, 80, 255}),
        ArtKit::Box(96, 96, {200, 200, 90, 255}, {60, 60, 20, 255}, 3),
        ArtKit::Dot(96, {240, 240, 255, 255})};
    std::uint32_t seed = 12345;
    auto rnd = [&](int n) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(n));
    };
    for (int i = 0; i < 1000; ++i) {
        DrawItem it;
        it.key = {0, rnd(20)};
        QuadShape q;
        q.texture = sprites[i % 4];
        q.rect = {-48, -48, 96, 96};
        it.shape = q;
        it.transform = Affine2D::Translation(static_cast<float>(rnd(kW) - kW / 2),
                                             static_cast<float>(rnd(kH) - kH / 2));
        if (i % 4 == 0) it.transform = it.transform * Affine2D::Scale(0.75f, 0.75f);
        if (i % 100 == 1) it.transform = it.transform * Affine2D::Rotation(15);
        if (i % 5 == 0) it.color = {1, 0.8f, 0.8f, 1};
        list.Add(it);
    }
    auto panel = ArtKit::Panel(32, 8, 2, {70, 120, 200, 255}, {240, 240, 255, 255});
    auto icon = ArtKit::Box(48, 48, {240, 200, 90, 255}, {90, 60, 20, 255}, 2);
    for (int i = 0; i < 200; ++i) {
        DrawItem it;
        it.pass = Pass::Ui;
        it.key = {0, 0, i / 20, i % 20};
        if (i % 4 == 0) {
            NineSliceShape n;
            n.texture = panel;
            n.border = {10, 10, 10, 10};
            n.rect = {0, 0, 160, 60};
            it.shape = n;
        } else {
            QuadShape q;
            q.texture = icon;
            q.rect = {0, 0, 48, 48};
            it.shape = q;
        }
        it.transform = Affine2D::Translation(static_cast<float>((i % 20) * 64 - 640),
                                             static_cast<float>((i / 20) * 70 - 350));
        list.Add(it);
    }
    for (int i = 0; i < 50; ++i) {
        DrawItem it;
        it.pass = Pass::Ui;
        it.key = {0, 0, 100, i};
        it.shape = TextShape{Label("Lv" + std::to_string(i) + " 収穫まであと3日", 20), {0, 0}};
        it.transform = Affine2D::Translation(static_cast<float>((i % 5) * 260 - 650),
                                             static_cast<float>((i / 5) * 70 - 330));
        list.Add(it);
    }
    return list;
}

void BM_Frame(benchmark::State& state) {
    const RenderList list = FrameList();
    Canvas canvas(kW, kH);
    const View v = ScreenView();
    canvas.DrawView(list, v);  // converts textures and fills the glyph cache once
    for (auto _ : state) {
        canvas.DrawView(list, v);
        benchmark::DoNotOptimize(canvas.Data());
    }
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond);

// The frame's parts alone: world sprites, widget quads, text runs.
void BM_FramePart(benchmark::State& state) {
    const RenderList all = FrameList();
    RenderList list;
    const auto part = state.range(0);
    for (std::size_t i = 0; i < all.Items().size(); ++i)
        if ((part == 0 && i < 1000) || (part == 1 && i >= 1000 && i < 1200) ||
            (part == 2 && i >= 1200))
            list.Add(all.Items()[i]);
    Canvas canvas(kW, kH);
    const View v = ScreenView();
    canvas.DrawView(list, v);
    for (auto _ : state) {
        canvas.DrawView(list, v);
        benchmark::DoNotOptimize(canvas.Data());
    }
}
BENCHMARK(BM_FramePart)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_TurnedSprites100(benchmark::State& state) {
    RenderList list;
    auto t = ArtKit::Diamond(96, 96, {90, 170, 80, 255});
    for (int i = 0; i < 100; ++i) {
        DrawItem it;
        it.shape = QuadShape{t, {}, {-48, -48, 96, 96}, false, false, Filter::Bilinear};
        it.transform = Affine2D::Translation(static_cast<float>((i % 10) * 120 - 600),
                                             static_cast<float>((i / 10) * 70 - 330)) *
                       Affine2D::Rotation(static_cast<float>(i * 7));
        list.Add(it);
    }
    Canvas canvas(kW, kH);
    const View v = ScreenView();
    for (auto _ : state) {
        canvas.DrawView(list, v);
        benchmark::DoNotOptimize(canvas.Data());
    }
}
BENCHMARK(BM_TurnedSprites100)->Unit(benchmark::kMillisecond);

void BM_FrameBufferMemcpyTimes1000(benchmark::State& state) {
    std::vector<std::uint8_t> a(static_cast<std::size_t>(kW) * kH * 4, 1), b(a.size());
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            std::memcpy(b.data(), a.data(), a.size());
            benchmark::ClobberMemory();
        }
        benchmark::DoNotOptimize(b.data());
    }
}
BENCHMARK(BM_FrameBufferMemcpyTimes1000)->Unit(benchmark::kMillisecond);

void BM_JapaneseLabels(benchmark::State& state) {
    auto face = FontFace::Default();
    std::vector<std::string> texts;
    const std::u32string kana = U"あいうえおかきくけこさしすせそたちつてとなにぬねの畑収穫牧場";
    for (int i = 0; i < 50; ++i) {
        std::u32string s;
        for (int k = 0; k < 20; ++k) s += kana[static_cast<std::size_t>((i * 7 + k) % kana.size())];
        std::string u8;
        for (char32_t c : s) {  // UTF-8 of the BMP characters above
            u8 += static_cast<char>(0xE0 | (c >> 12));
            u8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            u8 += static_cast<char>(0x80 | (c & 0x3F));
        }
        texts.push_back(u8);
    }
    Canvas canvas(kW, kH);
    View v = ScreenView();
    v.clear.reset();
    TextStyle style;
    style.fontSize = 22;
    style.maxWidth = 400;
    auto once = [&] {
        RenderList list;
        for (int i = 0; i < 50; ++i) {
            DrawItem it;
            it.pass = Pass::Ui;
            it.shape =
                TextShape{std::make_shared<TextLayout>(TextEngine::Layout(
                              face, texts[static_cast<std::size_t>(i)], {1, 1, 1, 1}, style)),
                          {0, 0}};
            it.transform = Affine2D::Translation(static_cast<float>((i % 3) * 440 - 660),
                                                 static_cast<float>((i / 3) * 24 - 360));
            list.Add(it);
        }
        canvas.DrawView(list, v);
    };
    once();  // glyph cache filled
    for (auto _ : state) {
        once();
        benchmark::DoNotOptimize(canvas.Data());
    }
}
BENCHMARK(BM_JapaneseLabels)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    RenderServer::Shutdown();
    return 0;
}
