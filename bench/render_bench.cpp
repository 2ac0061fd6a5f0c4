// Benchmarks of the software renderer on one core:
//   1. one 1334 x 750 frame: 1,000 world sprites of 96 x 96 (a quarter of
//      them scaled, ten turned, a fifth tinted), 200 widget quads in UI
//      panels (a quarter nine-sliced) and 50 text runs with outlines; then
//      the parts alone, and 100 turned sprites (pixman's general transformed
//      path, the slow case);
//   2. the floor: copying the frame buffer 1,000 times with memcpy;
//   3. laying out and drawing 50 runs of 20 Japanese characters;
//   4. screenshots: the copy out of the canvas and the PNG encodings.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/render/ArtKit.h"
#include "platform/render/Canvas.h"
#include "platform/render/Text.h"

namespace {

using namespace platform;
using namespace platform::render;

// Shared by the canvases, the scatter of sprites and the copy buffers, so the timings stay
// comparable. At four bytes a pixel a frame is 1334 * 750 * 4 = 4,002,000 bytes.
constexpr int kW = 1334, kH = 750;

// Centred on the origin with half the canvas height as its half extent, so a world unit covers one
// pixel and x runs from -667 to 667, y from -375 to 375.
View ScreenView() {
    View v = View::Orthographic({0, 0}, kH / 2.0f, kW, kH);
    v.clear = engine::Color{0.2f, 0.3f, 0.2f, 1};
    return v;
}

// The layout is finished here, so a list holding the result times only the drawing of text;
// BM_JapaneseLabels times layout as well.
std::shared_ptr<TextLayout> Label(const std::string& text, float size) {
    TextStyle style;
    style.fontSize = size;
    style.outlineDistance = 1;
    return std::make_shared<TextLayout>(
        TextEngine::Layout(FontFace::Default(), text, {1, 1, 1, 1}, style));
}

// Adds sprites as items 0 to 999, widgets as 1000 to 1199 and text runs as 1200 to 1249.
// BM_FramePart and BM_SpriteKind pick items by these indices, so a change of count or order here
// must be made there too.
RenderList FrameList() {
    RenderList list;
    const TextureHandle sprites[4] = {
        ArtKit::Diamond(96, 96, {90, 170, 80, 255}), ArtKit::Diamond(96, 96, {170, 120, 80, 255}),
        ArtKit::Box(96, 96, {200, 200, 90, 255}, {60, 60, 20, 255}, 3),
        ArtKit::Dot(96, {240, 240, 255, 255})};
    // A fixed seed repeats the same scene in every run, which keeps timings comparable.
    std::uint32_t seed = 12345;
    // Linear congruential generator that relies on unsigned wraparound. The low eight bits are
    // dropped because they repeat with short periods. The first call steps the seed to 87628868,
    // which shifts to 342300, so rnd(20) gives 0.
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
        // The scale is multiplied on the right, so it acts before the translation, about the
        // centre of the rectangle: the sprite shrinks to 72 x 72 in place. The rotation below
        // works the same way.
        if (i % 4 == 0) it.transform = it.transform * Affine2D::Scale(0.75f, 0.75f);
        // Indices 1, 101, 201 and so on are multiples of neither 4 nor 5, so a turned sprite is
        // never scaled or tinted as well.
        if (i % 100 == 1) it.transform = it.transform * Affine2D::Rotation(15);
        if (i % 5 == 0) it.color = {1, 0.8f, 0.8f, 1};
        list.Add(it);
    }
    auto panel = ArtKit::Panel(32, 8, 2, {70, 120, 200, 255}, {240, 240, 255, 255});
    auto icon = ArtKit::Box(48, 48, {240, 200, 90, 255}, {90, 60, 20, 255}, 2);
    for (int i = 0; i < 200; ++i) {
        DrawItem it;
        it.pass = Pass::Ui;
        // Ten groups of twenty widgets: item 45 gets group 2, position 5. The text runs below use
        // group 100, clear of these groups 0 to 9.
        it.key = {0, 0, i / 20, 0, i % 20};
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
        it.key = {0, 0, 100, 0, i};
        it.shape = TextShape{Label("Lv" + std::to_string(i) + " 収穫まであと3日", 20), {0, 0}};
        it.transform = Affine2D::Translation(static_cast<float>((i % 5) * 260 - 650),
                                             static_cast<float>((i / 5) * 70 - 330));
        list.Add(it);
    }
    return list;
}

// Draws the list once (converting textures, filling the glyph cache), then
// once an iteration.
void DrawEachIteration(benchmark::State& state, const RenderList& list) {
    Canvas canvas(kW, kH);
    const View v = ScreenView();
    canvas.DrawView(list, v);
    // Only the loop body is timed; the canvas set-up and the first draw above stay out of the
    // figure.
    for (auto _ : state) {
        canvas.DrawView(list, v);
        benchmark::DoNotOptimize(canvas.Data());
    }
}

void BM_Frame(benchmark::State& state) {
    DrawEachIteration(state, FrameList());
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond);

// The frame's parts alone: world sprites, widget quads, text runs.
void BM_FramePart(benchmark::State& state) {
    const RenderList all = FrameList();
    RenderList list;
    const auto part = state.range(0);
    // Splits by FrameList's order of adding, giving 1000, 200 or 50 items for arguments 0, 1 and
    // 2.
    for (std::size_t i = 0; i < all.Items().size(); ++i)
        if ((part == 0 && i < 1000) || (part == 1 && i >= 1000 && i < 1200) ||
            (part == 2 && i >= 1200))
            list.Add(all.Items()[i]);
    DrawEachIteration(state, list);
}
BENCHMARK(BM_FramePart)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The frame's world sprites by kind: 0 placed at whole pixels, 1 scaled to
// three quarters, 2 tinted, 3 turned by 15 degrees.
void BM_SpriteKind(benchmark::State& state) {
    const RenderList all = FrameList();
    RenderList list;
    const auto kind = state.range(0);
    for (std::size_t i = 0; i < 1000; ++i) {
        const bool scaled = i % 4 == 0, turned = i % 100 == 1, tinted = i % 5 == 0;
        // Sprites that are both scaled and tinted, such as number 20, count as scaled, so kind 2
        // holds only unscaled ones. Kinds 0 to 3 get 590, 250, 150 and 10 sprites.
        const int k = turned ? 3 : scaled ? 1 : tinted ? 2 : 0;
        if (k == kind) list.Add(all.Items()[i]);
    }
    DrawEachIteration(state, list);
    // The kinds differ in size, so divide the time by this count before comparing them.
    state.counters["sprites"] = static_cast<double>(list.Items().size());
}
BENCHMARK(BM_SpriteKind)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_TurnedSprites100(benchmark::State& state) {
    RenderList list;
    auto t = ArtKit::Diamond(96, 96, {90, 170, 80, 255});
    for (int i = 0; i < 100; ++i) {
        DrawItem it;
        it.shape = QuadShape{t, {}, {-48, -48, 96, 96}, false, false, Filter::Bilinear};
        // A grid of ten by ten, each sprite turned 7 degrees further than the one before, so many
        // angles are covered; number 0 stays upright.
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

// With 1,000 copies an iteration, the milliseconds reported read directly as microseconds for one
// copy.
void BM_FrameBufferMemcpyTimes1000(benchmark::State& state) {
    std::vector<std::uint8_t> a(static_cast<std::size_t>(kW) * kH * 4, 1), b(a.size());
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            std::memcpy(b.data(), a.data(), a.size());
            // Makes the compiler treat the memory as read, so it can't drop copies that the next
            // one overwrites.
            benchmark::ClobberMemory();
        }
        benchmark::DoNotOptimize(b.data());
    }
}
BENCHMARK(BM_FrameBufferMemcpyTimes1000)->Unit(benchmark::kMillisecond);

// Screenshots: the frame above copied out of the canvas into a texture (and,
// for comparison, the same copy with one division a channel, as it was
// written before), then PNG-encoded compact (zlib's default level, adaptive
// filters) and fast (level 1, "up" rows, RGB).
void BM_CopyOut(benchmark::State& state) {
    const RenderList list = FrameList();
    Canvas canvas(kW, kH);
    canvas.DrawView(list, ScreenView());
    // Made once outside the loop, so creating the texture is not timed.
    engine::Texture t(kW, kH);
    for (auto _ : state) {
        canvas.CopyTo(t);
        benchmark::DoNotOptimize(t.Data().data());
    }
}
BENCHMARK(BM_CopyOut)->Unit(benchmark::kMillisecond);

void BM_CopyOutDividing(benchmark::State& state) {
    const RenderList list = FrameList();
    Canvas canvas(kW, kH);
    canvas.DrawView(list, ScreenView());
    std::vector<std::uint8_t> out(static_cast<std::size_t>(kW) * kH * 4);
    for (auto _ : state) {
        const std::uint8_t* data = canvas.Data();
        for (int row = 0; row < kH; ++row) {
            // Rows are found through the stride, since they may be longer than kW * 4 bytes.
            const auto* in = reinterpret_cast<const std::uint32_t*>(data + row * canvas.Stride());
            // Flips the picture: canvas row 0 goes to the last output row, 749.
            std::uint8_t* o = out.data() + static_cast<std::size_t>(kH - 1 - row) * kW * 4;
            for (int x = 0; x < kW; ++x, o += 4) {
                const std::uint32_t p = in[x], a = p >> 24;
                // Turns a premultiplied channel back to a straight one, rounding to nearest by
                // adding half the divisor: c = 64 with a = 128 gives (16320 + 64) / 128 = 128.
                // Zero alpha yields 0 instead of a division by zero, and the minimum caps a
                // channel larger than its alpha.
                auto un = [a](std::uint32_t c) {
                    return static_cast<std::uint8_t>(
                        a == 0 ? 0 : std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
                };
                o[0] = un((p >> 16) & 255), o[1] = un((p >> 8) & 255), o[2] = un(p & 255);
                o[3] = static_cast<std::uint8_t>(a);
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_CopyOutDividing)->Unit(benchmark::kMillisecond);

void BM_ScreenshotPng(benchmark::State& state) {
    const RenderList list = FrameList();
    Canvas canvas(kW, kH);
    canvas.Clear(engine::Color::Black());
    canvas.DrawView(list, ScreenView());
    const auto t = canvas.ToTexture();
    // Argument 0 measures Small, 1 Fast; the bytes counter shows the size each one pays for its
    // speed.
    const auto encoding =
        state.range(0) ? engine::Texture::PngEncoding::Fast : engine::Texture::PngEncoding::Small;
    std::size_t bytes = 0;
    for (auto _ : state) bytes = t->EncodeToPNG(encoding).size();
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ScreenshotPng)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_JapaneseLabels(benchmark::State& state) {
    auto face = FontFace::Default();
    std::vector<std::string> texts;
    const std::u32string kana = U"あいうえおかきくけこさしすせそたちつてとなにぬねの畑収穫牧場";
    for (int i = 0; i < 50; ++i) {
        std::u32string s;
        // Each text starts seven characters further into the 30 and wraps round, so there are 30
        // different texts and number 30 repeats number 0.
        for (int k = 0; k < 20; ++k) s += kana[static_cast<std::size_t>((i * 7 + k) % kana.size())];
        std::string u8;
        for (char32_t c : s) {  // UTF-8 of the BMP characters above
            // Always writes the three-byte form, which is right only for U+0800 to U+FFFF; an
            // ASCII letter added to the string above would come out malformed. For example U+3042
            // becomes E3 81 82.
            u8 += static_cast<char>(0xE0 | (c >> 12));
            u8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            u8 += static_cast<char>(0x80 | (c & 0x3F));
        }
        texts.push_back(u8);
    }
    Canvas canvas(kW, kH);
    View v = ScreenView();
    // Without a clear colour the figure leaves out filling the background, and the runs are drawn
    // over those of the previous iteration.
    v.clear.reset();
    TextStyle style;
    style.fontSize = 22;
    style.maxWidth = 400;
    // Builds the layouts and the list anew on each call, so the loop times layout and drawing
    // together.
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

// Written out rather than using BENCHMARK_MAIN so that the render server can be shut down last,
// once the canvases and lists local to the benchmarks are gone.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    RenderServer::Shutdown();
    return 0;
}
