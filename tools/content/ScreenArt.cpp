/*
 * Draws a program's screen art with cairo, in two ways. The functions that return a Picture only
 * record a size and a paint closure; the drawing happens later, when that closure is called with a
 * target and a corner. The two atlas builders paint at once onto an image surface, encode it as
 * PNG and return it with a JSON list of sprite rectangles, so the rectangles must match where
 * things were drawn. The small helpers share cairo's current path: some only add outlines to it,
 * and the next fill or stroke paints whatever has gathered there. Details therefore depend on call
 * order, with later shapes covering earlier ones.
 */
#include "tools/content/ScreenArt.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/engine/Texture.h"

namespace Tarvel::Content {
namespace {

// Size of the key art, which fills the top of the title page. The logo and the sparkle share a
// strip of kLogoH below it, side by side, so the page is 1334 x 990 and kLogoW + kSpark (948) has
// to stay within kWidth.
constexpr int kWidth = 1334, kHeight = 750;
constexpr int kLogoW = 900, kLogoH = 240, kSpark = 48;

// Cairo hands over the PNG in several chunks, so each one is appended. The closure must point to a
// Bytes that outlives the write call; anything already in it is kept in front.
cairo_status_t Write(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<Bytes*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// The three puffs go into one path and are filled once. Filled one by one, their overlaps would
// show as brighter patches, because the white is slightly transparent.
void Cloud(cairo_t* cr, double x, double y, double r) {
    Ellipse(cr, x, y, r * 1.6, r * 0.7);
    Ellipse(cr, x - r * 0.6, y - r * 0.35, r * 0.7, r * 0.7);
    Ellipse(cr, x + r * 0.35, y - r * 0.55, r * 0.85, r * 0.85);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.92);
    cairo_fill(cr);
}

// A picture scaled into a box of `size` whose bottom centre stands at x, y,
// with a soft shadow on the ground.
void Stand(cairo_t* cr, const Picture& p, double x, double y, double size) {
    // The longer side of the picture is fitted to `size` and the proportions are kept: 100 x 180
    // in a box of 300 gives k = 1.667, so about 167 x 300. At least one side must be above zero,
    // as the longer one is the divisor.
    const double pw = p.width, ph = p.height;
    const double k = size / std::max(pw, ph);
    // The shadow lies a little above the bottom edge and is painted first, so the picture covers
    // its middle and only the rim shows around the foot.
    Ellipse(cr, x, y - ph * k * 0.08, pw * k * 0.42, ph * k * 0.1);
    cairo_set_source_rgba(cr, 0.2, 0.35, 0.15, 0.22);
    cairo_fill(cr);
    cairo_save(cr);
    // The move comes before the scaling, so the offset is in target units; the other way round it
    // would be multiplied by k. Afterwards the picture can be drawn at 0, 0 in its own units.
    cairo_translate(cr, x - pw * k / 2, y - ph * k);
    cairo_scale(cr, k, k);
    DrawPicture(cr, p, 0, 0);
    cairo_restore(cr);
}

// Paints from back to front: sky, sun, clouds, hills, meadow, path, flowers, buildings. Nothing is
// clipped here, so a shape that reaches below kHeight would run into the strip under the key art.
void KeyArt(cairo_t* cr, const std::vector<Picture>& buildings) {
    const double W = kWidth, H = kHeight;
    // The gradient ends at 70% of the height; below that cairo continues the last colour, and the
    // meadow covers most of it anyway.
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, H * 0.7);
    cairo_pattern_add_color_stop_rgb(sky, 0, 0.42, 0.7, 0.95);
    cairo_pattern_add_color_stop_rgb(sky, 1, 0.86, 0.94, 0.99);
    cairo_set_source(cr, sky);
    cairo_rectangle(cr, 0, 0, W, H);
    cairo_fill(cr);
    cairo_pattern_destroy(sky);
    // The sun with its rays.
    const double sx = W * 0.86, sy = H * 0.15;
    // Twelve wedges, 30 degrees apart and 7.5 degrees wide, are collected in one path and filled
    // together after the loop, so they get one even, faint tint.
    for (int i = 0; i < 12; ++i) {
        const double a = i * M_PI / 6, b = a + M_PI / 24;
        cairo_move_to(cr, sx, sy);
        cairo_line_to(cr, sx + 260 * std::cos(a), sy + 260 * std::sin(a));
        cairo_line_to(cr, sx + 260 * std::cos(b), sy + 260 * std::sin(b));
        cairo_close_path(cr);
    }
    cairo_set_source_rgba(cr, 1, 0.97, 0.75, 0.25);
    cairo_fill(cr);
    // The glow fades to zero alpha exactly at radius 110, the radius of the disc filled with it,
    // so no edge is visible. The solid sun of radius 52 is painted over its bright core.
    cairo_pattern_t* glow = cairo_pattern_create_radial(sx, sy, 30, sx, sy, 110);
    cairo_pattern_add_color_stop_rgba(glow, 0, 1, 0.95, 0.6, 0.8);
    cairo_pattern_add_color_stop_rgba(glow, 1, 1, 0.95, 0.6, 0);
    cairo_set_source(cr, glow);
    cairo_arc(cr, sx, sy, 110, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(glow);
    cairo_arc(cr, sx, sy, 52, 0, 2 * M_PI);
    cairo_set_source_rgb(cr, 1, 0.86, 0.35);
    cairo_fill(cr);
    Cloud(cr, W * 0.12, H * 0.14, 48);
    Cloud(cr, W * 0.33, H * 0.3, 34);
    Cloud(cr, W * 0.66, H * 0.1, 40);
    // Far hills, then the meadow.
    const struct {
        // Centre, radii and colour of an ellipse. Only the tops are meant to be seen: the first
        // hill spans 0.50 to 0.82 of the height, and the meadow painted next hides its lower part.
        double x, y, rx, ry, r, g, b;
    } hills[] = {{W * 0.15, H * 0.66, W * 0.35, H * 0.16, 0.55, 0.76, 0.5},
                 {W * 0.62, H * 0.64, W * 0.42, H * 0.18, 0.5, 0.72, 0.45},
                 {W * 0.98, H * 0.67, W * 0.3, H * 0.15, 0.56, 0.77, 0.5}};
    for (const auto& h : hills) {
        Ellipse(cr, h.x, h.y, h.rx, h.ry);
        cairo_set_source_rgb(cr, h.r, h.g, h.b);
        cairo_fill(cr);
    }
    cairo_pattern_t* grass = cairo_pattern_create_linear(0, H * 0.6, 0, H);
    cairo_pattern_add_color_stop_rgb(grass, 0, 0.56, 0.8, 0.38);
    cairo_pattern_add_color_stop_rgb(grass, 1, 0.42, 0.68, 0.3);
    cairo_set_source(cr, grass);
    // The meadow's upper edge runs from 0.70 of the height on the left to 0.66 on the right, with
    // a gentle wave between; the other sides follow the key art's borders.
    cairo_move_to(cr, 0, H * 0.7);
    cairo_curve_to(cr, W * 0.3, H * 0.62, W * 0.7, H * 0.74, W, H * 0.66);
    cairo_line_to(cr, W, H);
    cairo_line_to(cr, 0, H);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_pattern_destroy(grass);
    // A path winding up to the farm.
    cairo_move_to(cr, W * 0.44, H);
    // The path narrows from 14% of the width at the bottom (about 187 pixels) to 3% at its far end
    // (about 40), which gives the depth. That end lies at 0.76 of the height, behind the first
    // building, whose foot stands at 0.80.
    cairo_curve_to(cr, W * 0.47, H * 0.88, W * 0.55, H * 0.84, W * 0.5, H * 0.76);
    cairo_line_to(cr, W * 0.53, H * 0.76);
    cairo_curve_to(cr, W * 0.6, H * 0.84, W * 0.54, H * 0.9, W * 0.58, H);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0.9, 0.8, 0.58);
    cairo_fill(cr);
    // Flowers in the grass, the same every time.
    std::uint32_t seed = 7;
    // A linear congruential generator giving values from 0 to 1 inclusive. The unsigned arithmetic
    // wraps by definition, so the sequence is the same on any platform, and the shift drops the
    // lowest bits, which repeat after very few steps.
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return ((seed >> 8) & 0xffff) / 65535.0;
    };
    const double petals[][3] = {{1, 0.95, 0.95}, {1, 0.82, 0.35}, {0.98, 0.6, 0.75}};
    for (int i = 0; i < 90; ++i) {
        // A flower takes three numbers in a fixed order: x, y, then the radius below. Adding or
        // removing a call to next() would move the flowers that follow. The heights stay between
        // 0.74 and 0.99, inside the meadow.
        const double x = next() * W, y = H * (0.74 + 0.25 * next());
        const auto& c = petals[i % 3];
        cairo_arc(cr, x, y, 3 + 2 * next(), 0, 2 * M_PI);
        cairo_set_source_rgb(cr, c[0], c[1], c[2]);
        cairo_fill(cr);
    }
    // The buildings: the first in the middle, the others out to both sides,
    // each a little lower and smaller.
    for (std::size_t i = 0; i < buildings.size(); ++i) {
        // Odd indexes go left and even ones right; the first building has side 0, which cancels
        // the offset computed below and leaves it in the middle.
        const double side = i == 0 ? 0 : (i % 2 ? -1.0 : 1.0);
        const std::size_t rank = (i + 1) / 2;  // 0, then 1, 1, 2, 2, ...
        const double step = static_cast<double>(rank);
        // The first pair stands 0.16 of the width from the middle and further pairs 0.14 more:
        // index 3 has rank 2, so x = 0.5 - 0.30 = 0.20. Rank 3 still has its centre on the page at
        // 0.06 and 0.94; rank 4 would lie beyond the edges.
        const double x = W * (0.5 + side * (0.16 + 0.14 * (step - 1)));
        const double y = H * (0.8 + 0.04 * step);
        // Sizes run 300, then 210 and 190 for ranks 1 and 2. Outer buildings are drawn later and
        // stand lower, so where neighbours overlap the outer one is in front.
        Stand(cr, buildings[i], x, y, i == 0 ? 300 : 230 - 20 * step);
    }
}

// Draws into the kLogoW x kLogoH cell whose top left corner is x0, y0. It does not clip, so the
// caller has to keep wide outlines inside the cell's strip.
void Logo(cairo_t* cr, const std::string& name, double x0, double y0) {
    const double cx = x0 + kLogoW / 2.0, cy = y0 + kLogoH / 2.0;
    // A leafy sprout over the name.
    for (int s : {-1, 1}) {
        // The rotation applies only while the leaf's outline is added. The path survives the
        // restore with its points already placed, so the fill and the outline below are done in
        // unrotated units.
        cairo_save(cr);
        cairo_translate(cr, cx + s * 26, y0 + 46);
        cairo_rotate(cr, s * 0.6);
        Ellipse(cr, 0, 0, 30, 14);
        cairo_restore(cr);
        cairo_set_source_rgb(cr, 0.38, 0.7, 0.28);
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0.22, 0.42, 0.16);
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
    }
    // The name's outline is added once and used for two strokes and the fill. The returned size
    // sets the stroke widths and the gradient's span, so the border keeps its proportion to the
    // letters.
    const double size = TextPath(cr, name, cx, cy + 26, kLogoW - 60, 128);
    // Round joins keep sharp letter corners from growing long spikes under such wide strokes.
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_source_rgb(cr, 0.36, 0.22, 0.12);
    // A stroke is centred on the outline, so half of it lies outside. At size 128 the brown
    // reaches about 14 units out and the white about 7, which leaves a brown ring around a white
    // one. The fill comes last to cover the inner halves; another order would hide the letters or
    // the white.
    cairo_set_line_width(cr, size * 0.22);
    cairo_stroke_preserve(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, size * 0.11);
    cairo_stroke_preserve(cr);
    cairo_pattern_t* fill = cairo_pattern_create_linear(0, cy - size / 2, 0, cy + size / 2 + 26);
    cairo_pattern_add_color_stop_rgb(fill, 0, 1, 0.84, 0.3);
    cairo_pattern_add_color_stop_rgb(fill, 1, 0.93, 0.45, 0.16);
    cairo_set_source(cr, fill);
    cairo_fill(cr);
    cairo_pattern_destroy(fill);
}

void Sparkle(cairo_t* cr, double x0, double y0) {
    const double c = kSpark / 2.0;
    cairo_pattern_t* glow = cairo_pattern_create_radial(x0 + c, y0 + c, 0, x0 + c, y0 + c, c);
    cairo_pattern_add_color_stop_rgba(glow, 0, 1, 1, 0.85, 0.9);
    cairo_pattern_add_color_stop_rgba(glow, 1, 1, 0.9, 0.5, 0);
    cairo_set_source(cr, glow);
    // Releasing the pattern right after setting it is fine, since the context holds its own
    // reference until another source is set. The order differs from the other gradients here, but
    // the effect is the same.
    cairo_pattern_destroy(glow);
    cairo_arc(cr, x0 + c, y0 + c, c, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_move_to(cr, x0 + c, y0 + 1);
    // Both control points of a curve sit at the same spot, 3 pixels off the centre in x and y.
    // That pulls the sides inward and leaves four thin points, which end 1 pixel inside the cell.
    cairo_curve_to(cr, x0 + c + 3, y0 + c - 3, x0 + c + 3, y0 + c - 3, x0 + kSpark - 1, y0 + c);
    cairo_curve_to(cr, x0 + c + 3, y0 + c + 3, x0 + c + 3, y0 + c + 3, x0 + c, y0 + kSpark - 1);
    cairo_curve_to(cr, x0 + c - 3, y0 + c + 3, x0 + c - 3, y0 + c + 3, x0 + 1, y0 + c);
    cairo_curve_to(cr, x0 + c - 3, y0 + c - 3, x0 + c - 3, y0 + c - 3, x0 + c, y0 + 1);
    cairo_set_source_rgb(cr, 1, 0.93, 0.55);
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, 0.85, 0.55, 0.1, 0.8);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    cairo_arc(cr, x0 + c, y0 + c, 4, 0, 2 * M_PI);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
}

void Set(cairo_t* cr, Rgb c, double a = 1) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, a);
}

// Linear blend: t = 0 gives a, t = 1 gives b. A channel of 0.4 mixed with 1 at 0.35 becomes 0.61.
// Nothing is clamped, so t is expected between 0 and 1.
Rgb Mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Only adds the outline; the caller sets the colour and fills. Ten corners 36 degrees apart start
// at the top and alternate between r and 0.45 r, which makes five points.
void Star(cairo_t* cr, double x, double y, double r) {
    for (int i = 0; i < 10; ++i) {
        const double a = -M_PI / 2 + i * M_PI / 5, k = i % 2 ? r * 0.45 : r;
        // The first corner starts a new subpath, so the star is not joined by a line to something
        // already in the path.
        if (i == 0)
            cairo_move_to(cr, x + k * std::cos(a), y + k * std::sin(a));
        else
            cairo_line_to(cr, x + k * std::cos(a), y + k * std::sin(a));
    }
    cairo_close_path(cr);
}

// A picture drawn by `draw` in a box of 100 x 100 units, scaled to px.
Picture Drawn100(int px, void (*draw)(cairo_t*)) {
    Picture p;
    p.width = p.height = px;
    // Size and function are captured by value because the closure runs after this function has
    // returned. `draw` is a plain function pointer, so the lambdas passed in cannot capture
    // anything. Line widths set inside it scale too: at 64 pixels a width of 2.5 becomes 1.6.
    p.paint = [px, draw](cairo_t* cr, double x, double y) {
        const double s = px / 100.0;
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_scale(cr, s, s);
        draw(cr);
        cairo_restore(cr);
    };
    return p;
}

// A filled disc of one colour.
void FillDisc(cairo_t* cr, double x, double y, double r, Rgb colour) {
    // The disc is added to the current path, so outlines left there by the caller are filled with
    // the same colour. EventPointPicture relies on this for its scalloped edge.
    Ellipse(cr, x, y, r, r);
    Set(cr, colour);
    cairo_fill(cr);
}

// A card's dark brown-tinted rim, inset from its edge.
void CardRim(cairo_t* cr, double x, double y, double w, double h, double inset, double radius,
             Rgb colour, double width) {
    // The stroke is centred on the inset outline, so the inset should be at least half the width
    // or the rim is cut at the picture's edge. The banner's inset 2 with width 4 covers exactly
    // the outer 4 pixels.
    RoundedRect(cr, x + inset, y + inset, w - 2 * inset, h - 2 * inset, radius);
    Set(cr, Mix(colour, {0.3, 0.15, 0.1}, 0.45));
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

}  // namespace

Picture BannerPicture(int width, int height, Rgb light, Rgb deep, std::vector<Picture> subjects) {
    Picture p;
    p.width = width;
    p.height = height;
    // Everything is captured by value, the subjects included, so the picture can be painted long
    // after the caller's arguments are gone.
    p.paint = [width, height, light, deep, subjects](cairo_t* cr, double x, double y) {
        const double w = width, h = height;
        cairo_save(cr);
        RoundedRect(cr, x, y, w, h, 18);
        // The clip keeps rays, stars and subjects inside the rounded corners until the matching
        // restore. Preserving the path lets the gradient fill below reuse it.
        cairo_clip_preserve(cr);
        cairo_pattern_t* g = cairo_pattern_create_linear(x, y, x, y + h);
        cairo_pattern_add_color_stop_rgb(g, 0, light.r, light.g, light.b);
        cairo_pattern_add_color_stop_rgb(g, 1, deep.r, deep.g, deep.b);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        // A sunburst from below the middle.
        const double cx = x + w / 2, cy = y + h * 1.1;
        // With y pointing down, angles from pi to 2 pi cover the upper half circle. Eighteen rays,
        // 10 degrees apart and 5 wide, rise from a point below the foot; the clip cuts them at the
        // card's edge.
        for (int i = 0; i < 18; ++i) {
            const double a = M_PI + i * M_PI / 18, b = a + M_PI / 36;
            cairo_move_to(cr, cx, cy);
            cairo_line_to(cr, cx + w * std::cos(a), cy + w * std::sin(a));
            cairo_line_to(cr, cx + w * std::cos(b), cy + w * std::sin(b));
            cairo_close_path(cr);
        }
        cairo_set_source_rgba(cr, 1, 1, 1, 0.18);
        cairo_fill(cr);
        // Seeding from the size makes the scatter repeatable: repainting the banner puts the stars
        // in the same places, while another size usually gets another pattern.
        std::uint32_t seed = static_cast<std::uint32_t>(width * 31 + height);
        for (int i = 0; i < 14; ++i) {
            seed = seed * 1103515245u + 12345u;
            const double sx = x + ((seed >> 8) % 1000) / 1000.0 * w;
            seed = seed * 1103515245u + 12345u;
            const double sy = y + ((seed >> 8) % 1000) / 1000.0 * h * 0.6;
            // Two generator steps place a star, with y limited to the upper 60% so the row of
            // subjects stays clearer. The radius cycles through 5, 7, 9 and 11.
            Star(cr, sx, sy, 5 + i % 4 * 2);
            cairo_set_source_rgba(cr, 1, 1, 0.85, 0.85);
            cairo_fill(cr);
        }
        // The subjects in a row along the foot.
        const double n = static_cast<double>(subjects.size());
        for (std::size_t i = 0; i < subjects.size(); ++i) {
            // The width is split into n equal columns and a subject stands in the middle of its
            // own. For 600 x 200 and three subjects the centres are 100, 300 and 500, and the size
            // is min(144, 160) = 144, so height or column width limits it, whichever is tighter.
            const double sx = x + w * (i + 0.5) / n, size = std::min(h * 0.72, w / n * 0.8);
            Stand(cr, subjects[i], sx, y + h - 10, size);
        }
        // The clip is dropped before the rim is drawn, so the rim lies over the subjects and is
        // not trimmed by the card's outline.
        cairo_restore(cr);
        CardRim(cr, x, y, w, h, 2, 17, deep, 4);
    };
    return p;
}

Picture TilePicture(int width, int height, Rgb colour, Picture subject) {
    Picture p;
    p.width = width;
    p.height = height;
    p.paint = [width, height, colour, subject](cairo_t* cr, double x, double y) {
        const double w = width, h = height;
        // The 3 pixel inset leaves room for the 4 pixel outline, which covers 1 to 5 pixels from
        // the edge. The path is kept through the fill so that the stroke follows the same shape.
        RoundedRect(cr, x + 3, y + 3, w - 6, h - 6, 16);
        cairo_pattern_t* g = cairo_pattern_create_linear(x, y, x, y + h);
        const Rgb top = Mix(colour, {1, 1, 1}, 0.35);
        cairo_pattern_add_color_stop_rgb(g, 0, top.r, top.g, top.b);
        cairo_pattern_add_color_stop_rgb(g, 1, colour.r, colour.g, colour.b);
        cairo_set_source(cr, g);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(g);
        Set(cr, Mix(colour, {0.25, 0.15, 0.1}, 0.5));
        cairo_set_line_width(cr, 4);
        cairo_stroke(cr);
        // A light disc behind the subject, which stands in the upper part.
        const double size = h * 0.62;
        Ellipse(cr, x + w / 2, y + h * 0.38, size * 0.62, size * 0.5);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.45);
        cairo_fill(cr);
        // Fitted by the longer side like in Stand, but hung from its top at 8% of the height and
        // without a shadow. A tall subject ends at 70%, which leaves the foot of the tile free; a
        // wide one ends higher.
        const double k = size / std::max(subject.width, subject.height);
        cairo_save(cr);
        cairo_translate(cr, x + w / 2 - subject.width * k / 2, y + h * 0.08);
        cairo_scale(cr, k, k);
        DrawPicture(cr, subject, 0, 0);
        cairo_restore(cr);
    };
    return p;
}

Picture GachaMachinePicture(int px) {
    return Drawn100(px, [](cairo_t* cr) {
        // Base, the globe full of capsules, the crank.
        RoundedRect(cr, 22, 58, 56, 38, 8);
        Set(cr, {0.93, 0.36, 0.45});
        cairo_fill_preserve(cr);
        Set(cr, {0.55, 0.18, 0.22});
        cairo_set_line_width(cr, 2.5);
        cairo_stroke(cr);
        // The globe reaches down to 68 and the base starts at 58, so it is painted after the base
        // to look set into it. Its outline reuses the line width of 2.5 set above.
        cairo_arc(cr, 50, 38, 30, 0, 2 * M_PI);
        cairo_set_source_rgba(cr, 0.8, 0.93, 1, 0.95);
        cairo_fill_preserve(cr);
        Set(cr, {0.35, 0.5, 0.65});
        cairo_stroke(cr);
        // Centre x, y and colour of a capsule. With radius 8 a centre must stay within 22 of the
        // globe's centre (50, 38) to remain inside; the furthest here, (34, 30), is about 18 away.
        const double caps[][5] = {{38, 46, 1, 0.8, 0.3},
                                  {55, 50, 0.5, 0.8, 0.4},
                                  {47, 30, 0.98, 0.5, 0.6},
                                  {62, 34, 0.5, 0.65, 0.98},
                                  {34, 30, 0.7, 0.5, 0.95}};
        for (const auto& c : caps) {
            cairo_arc(cr, c[0], c[1], 8, 0, 2 * M_PI);
            cairo_set_source_rgb(cr, c[2], c[3], c[4]);
            cairo_fill_preserve(cr);
            cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
            cairo_set_line_width(cr, 1.5);
            cairo_stroke(cr);
        }
        // The highlight is painted after the capsules so that it reads as a reflection on the
        // glass in front of them.
        cairo_arc(cr, 40, 32, 6, 0, 2 * M_PI);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.6);
        cairo_fill(cr);
        cairo_arc(cr, 64, 77, 7, 0, 2 * M_PI);
        Set(cr, {1, 0.85, 0.35});
        cairo_fill(cr);
        RoundedRect(cr, 32, 72, 18, 12, 3);
        Set(cr, {0.4, 0.12, 0.15});
        cairo_fill(cr);
    });
}

Picture StoryBookPicture(int px) {
    return Drawn100(px, [](cairo_t* cr) {
        // An open book with a heart over its pages.
        for (int side : {-1, 1}) {
            // `side` mirrors the x offsets around the spine at 50, so one set of numbers gives
            // both pages and they meet without a gap.
            cairo_move_to(cr, 50, 34);
            cairo_curve_to(cr, 50 + side * 16, 26, 50 + side * 32, 26, 50 + side * 44, 32);
            cairo_line_to(cr, 50 + side * 44, 84);
            cairo_curve_to(cr, 50 + side * 32, 78, 50 + side * 16, 78, 50, 86);
            cairo_close_path(cr);
            Set(cr, {1, 0.98, 0.92});
            cairo_fill_preserve(cr);
            Set(cr, {0.55, 0.35, 0.2});
            cairo_set_line_width(cr, 2.5);
            cairo_stroke(cr);
            for (int l = 0; l < 3; ++l) {
                cairo_move_to(cr, 50 + side * 10, 48 + l * 10);
                cairo_line_to(cr, 50 + side * 36, 46 + l * 10);
            }
            Set(cr, {0.75, 0.65, 0.55});
            cairo_set_line_width(cr, 1.5);
            cairo_stroke(cr);
        }
        cairo_move_to(cr, 50, 28);
        // The heart goes from its tip up over the left lobe to the dip at (50, 10), then back over
        // the right one. The tip at 28 stays above the pages, which begin at 34 on the spine.
        cairo_curve_to(cr, 30, 12, 38, 0, 50, 10);
        cairo_curve_to(cr, 62, 0, 70, 12, 50, 28);
        Set(cr, {0.96, 0.31, 0.46});
        cairo_fill(cr);
    });
}

Picture CharacterCardPicture(int width, int height, Rgb colour) {
    Picture p;
    p.width = width;
    p.height = height;
    p.paint = [width, height, colour](cairo_t* cr, double x, double y) {
        const double w = width, h = height;
        cairo_save(cr);
        RoundedRect(cr, x + 3, y + 3, w - 6, h - 6, 20);
        // The clip holds the background, the stars and the figure within the card's outline; the
        // restore before the rim ends it.
        cairo_clip_preserve(cr);
        cairo_pattern_t* g = cairo_pattern_create_linear(x, y, x, y + h);
        const Rgb top = Mix(colour, {1, 1, 1}, 0.8), foot = Mix(colour, {1, 1, 1}, 0.35);
        cairo_pattern_add_color_stop_rgb(g, 0, top.r, top.g, top.b);
        cairo_pattern_add_color_stop_rgb(g, 1, foot.r, foot.g, foot.b);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        // Soft rings behind the figure and a few sparkles about it.
        for (int i = 3; i >= 1; --i) {
            // The three discs overlap instead of forming separate bands: the outer ring gets one
            // layer of 16% white, the middle three layers, about 41%, so it brightens toward the
            // centre.
            Ellipse(cr, x + w / 2, y + h * 0.4, w * 0.16 * i, w * 0.16 * i);
            cairo_set_source_rgba(cr, 1, 1, 1, 0.16);
            cairo_fill(cr);
        }
        for (int i = 0; i < 6; ++i) {
            Star(cr, x + w * (0.12 + 0.15 * i), y + h * (0.08 + 0.05 * (i % 3)), 5 + i % 2 * 3);
            cairo_set_source_rgba(cr, 1, 1, 0.9, 0.9);
            cairo_fill(cr);
        }
        // The character standing in the whole card.
        Picture figure;
        figure.width = 100;
        figure.height = 180;
        figure.shape = Shape::Figure;
        figure.fill = colour;
        figure.style = "wait";
        // The figure's height is the longer side, so it is what Stand fits. The width limit counts
        // for narrow cards: at w = 200 the height is at most 320, which makes the figure about 178
        // wide and keeps it inside.
        Stand(cr, figure, x + w / 2, y + h * 0.96, std::min(h * 0.86, w * 1.6));
        cairo_restore(cr);
        CardRim(cr, x, y, w, h, 3, 20, colour, 5);
    };
    return p;
}

Picture RarityPicture(int stars) {
    Picture p;
    p.width = 120;
    p.height = 30;
    p.paint = [stars](cairo_t* cr, double x, double y) {
        // Three or more stars share the gold band and two get the blue; everything else, zero
        // included, gets the green one.
        const Rgb band = stars >= 3   ? Rgb{0.95, 0.72, 0.2}
                         : stars == 2 ? Rgb{0.55, 0.7, 0.92}
                                      : Rgb{0.62, 0.8, 0.5};
        // A ribbon with notched ends.
        cairo_move_to(cr, x + 2, y + 3);
        cairo_line_to(cr, x + 118, y + 3);
        cairo_line_to(cr, x + 110, y + 15);
        cairo_line_to(cr, x + 118, y + 27);
        cairo_line_to(cr, x + 2, y + 27);
        cairo_line_to(cr, x + 10, y + 15);
        cairo_close_path(cr);
        Set(cr, band);
        cairo_fill_preserve(cr);
        Set(cr, Mix(band, {0.3, 0.18, 0.08}, 0.5));
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
        for (int i = 0; i < stars; ++i) {
            // The row is centred on x = 60 whatever the count: two stars stand at 48 and 72, three
            // at 36, 60 and 84. Up to four fit between the ribbon's notches; zero leaves the
            // ribbon plain.
            Star(cr, x + 60 + (i - (stars - 1) / 2.0) * 24, y + 15.5, 10);
            Set(cr, {1, 0.97, 0.75});
            cairo_fill_preserve(cr);
            Set(cr, {0.75, 0.5, 0.12});
            cairo_set_line_width(cr, 1.5);
            cairo_stroke(cr);
        }
    };
    return p;
}

Picture EventPointPicture(int px) {
    return Drawn100(px, [](cairo_t* cr) {
        // A rosette: two ribbon tails under a scalloped medal with a star.
        for (int side : {-1, 1}) {
            // The tails begin at y 55 to 60, under the medal painted later, whose disc reaches
            // down to 74, so their upper ends do not show.
            cairo_move_to(cr, 50 + side * 6, 55);
            cairo_line_to(cr, 50 + side * 26, 96);
            cairo_line_to(cr, 50 + side * 14, 90);
            cairo_line_to(cr, 50 + side * 8, 98);
            cairo_line_to(cr, 50 - side * 8, 60);
            cairo_close_path(cr);
        }
        Set(cr, {0.86, 0.24, 0.4});
        cairo_fill(cr);
        for (int i = 0; i < 16; ++i) {
            const double a = i * M_PI / 8;
            // These sixteen discs are only added to the path; the FillDisc after the loop fills
            // them together with the medal. They reach 39 from the centre against the medal's 32,
            // which leaves a scalloped edge of 7 units.
            Ellipse(cr, 50 + 30 * std::cos(a), 42 + 30 * std::sin(a), 9, 9);
        }
        FillDisc(cr, 50, 42, 32, {0.96, 0.35, 0.52});
        FillDisc(cr, 50, 42, 24, {1, 0.9, 0.93});
        Star(cr, 50, 43, 17);
        Set(cr, {0.96, 0.35, 0.52});
        cairo_fill(cr);
    });
}

Picture AddSlotPicture(int px) {
    return Drawn100(px, [](cairo_t* cr) {
        // A round green button with a white plus.
        FillDisc(cr, 50, 52, 44, {0.36, 0.62, 0.28});
        Ellipse(cr, 50, 48, 44, 44);
        Set(cr, {0.55, 0.8, 0.42});
        cairo_fill_preserve(cr);
        Set(cr, {0.36, 0.62, 0.28});
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
        // Both bars are centred on the face at (50, 48), not on the picture's middle, and are
        // filled as one path.
        RoundedRect(cr, 42, 24, 16, 48, 6);
        RoundedRect(cr, 26, 40, 48, 16, 6);
        Set(cr, {1, 1, 1});
        cairo_fill(cr);
    });
}

Picture NoAvatarPicture(int px) {
    return Drawn100(px, [](cairo_t* cr) {
        RoundedRect(cr, 2, 2, 96, 96, 18);
        cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, 100);
        cairo_pattern_add_color_stop_rgb(g, 0, 0.86, 0.92, 0.97);
        cairo_pattern_add_color_stop_rgb(g, 1, 0.7, 0.8, 0.9);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        // Head and shoulders, cut by the bottom edge.
        cairo_save(cr);
        // The clip uses up its path, so the head and shoulders start a fresh one. The shoulders'
        // ellipse is centred at y = 104, below the tile, and the clip leaves only its top.
        RoundedRect(cr, 2, 2, 96, 96, 18);
        cairo_clip(cr);
        Ellipse(cr, 50, 104, 38, 30);
        Ellipse(cr, 50, 44, 20, 22);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
        cairo_fill(cr);
        cairo_restore(cr);
        // Drawn after the restore, so the border is not clipped and covers the cut edge of the
        // shoulders.
        RoundedRect(cr, 3, 3, 94, 94, 17);
        Set(cr, {0.5, 0.62, 0.75});
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
    });
}

Picture ParticlePicture(int px) {
    Picture p;
    p.width = p.height = px;
    // White, for the particle system's colour: a soft glow under a
    // four-pointed star.
    p.paint = [px](cairo_t* cr, double x, double y) {
        const double c = px / 2.0;
        // Alpha reaches zero at radius c, half the picture's size, so the filled square shows
        // neither edges nor corners when particles overlap.
        cairo_pattern_t* g = cairo_pattern_create_radial(x + c, y + c, 0, x + c, y + c, c);
        cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, 0.9);
        cairo_pattern_add_color_stop_rgba(g, 0.45, 1, 1, 1, 0.35);
        cairo_pattern_add_color_stop_rgba(g, 1, 1, 1, 1, 0);
        cairo_set_source(cr, g);
        cairo_rectangle(cr, x, y, px, px);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        // r is how far the points reach and w how far the sides stay from the centre at the
        // diagonals; at 64 pixels they are 30.4 and 6.4. A smaller w makes the points thinner.
        const double r = c * 0.95, w = c * 0.2;
        cairo_move_to(cr, x + c, y + c - r);
        cairo_curve_to(cr, x + c + w, y + c - w, x + c + w, y + c - w, x + c + r, y + c);
        cairo_curve_to(cr, x + c + w, y + c + w, x + c + w, y + c + w, x + c, y + c + r);
        cairo_curve_to(cr, x + c - w, y + c + w, x + c - w, y + c + w, x + c - r, y + c);
        cairo_curve_to(cr, x + c - w, y + c - w, x + c - w, y + c - w, x + c, y + c - r);
        cairo_close_path(cr);
        cairo_set_source_rgba(cr, 1, 1, 1, 1);
        cairo_fill(cr);
    };
    return p;
}

Picture PageDotPicture(bool current) {
    Picture p;
    p.width = p.height = 24;
    // White, for the layout's tint: the current page a full disc, the others
    // a ring around a faint middle.
    p.paint = [current](cairo_t* cr, double x, double y) {
        Ellipse(cr, x + 12, y + 12, 10, 10);
        cairo_set_source_rgba(cr, 1, 1, 1, current ? 1.0 : 0.35);
        cairo_fill(cr);
        // The radii allow for the stroke's half width: the current dot ends at 10.5 + 0.5 = 11,
        // the others at 9.5 + 1.25 = 10.75. So the dots look equally large and stay within the 12
        // pixels available.
        Ellipse(cr, x + 12, y + 12, current ? 10.5 : 9.5, current ? 10.5 : 9.5);
        cairo_set_source_rgba(cr, 1, 1, 1, 1);
        cairo_set_line_width(cr, current ? 1 : 2.5);
        cairo_stroke(cr);
    };
    return p;
}

// names[i] belongs to pictures[i], so there must be at least as many names as pictures. A name
// beyond the pictures just drops that sprite. Malformed JSON or a missing key throws from the JSON
// library, and undecodable pages throw further down.
TitleAtlas ExtendBuiltInAtlas(const Bytes& shippedPng, const std::string& shippedJson,
                              const std::vector<std::string>& names,
                              const std::vector<Picture>& pictures) {
    nlohmann::ordered_json atlas = nlohmann::ordered_json::parse(shippedJson);
    // The shipped sprites stay where they are; pictures of the given names are
    // drawn anew in a row to their right, a gap between them so that no
    // sampling reaches a neighbour.
    nlohmann::ordered_json kept = nlohmann::ordered_json::array();
    int keepW = 0, keepH = 0;
    for (const auto& sprite : atlas.at("sprites")) {
        if (std::find(names.begin(), names.end(), sprite.at("name").get<std::string>()) !=
            names.end())
            continue;
        // The kept area ends at the furthest right and bottom edges of the sprites that stay. A
        // replaced sprite at the right end therefore frees its space: with sprites at 0 to 64 and
        // 64 to 96, dropping the second gives keepW = 64.
        keepW = std::max(keepW, sprite.at("x").get<int>() + sprite.at("width").get<int>());
        keepH = std::max(keepH, sprite.at("y").get<int>() + sprite.at("height").get<int>());
        kept.push_back(sprite);
    }
    constexpr int kGap = 4;
    int pageW = keepW, pageH = keepH;
    for (const Picture& p : pictures) {
        // The width must add up just as x advances in the drawing loop below. With keepW = 64 and
        // one picture 32 wide, the page is 64 + 4 + 32 = 100 and the picture starts at 68.
        pageW += kGap + p.width;
        pageH = std::max(pageH, p.height);
    }
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pageW, pageH);
    cairo_t* cr = cairo_create(s);
    int x = keepW;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        x += kGap;
        DrawPicture(cr, pictures[i], x, 0);
        // The entry is added after the kept ones with the same x that was drawn at, so the list
        // and the page agree. New pictures stand at the top of the page, whatever place the
        // replaced sprite had.
        kept.push_back({{"name", names[i]},
                        {"x", x},
                        {"y", 0},
                        {"width", pictures[i].width},
                        {"height", pictures[i].height}});
        x += pictures[i].width;
    }
    cairo_destroy(cr);
    Bytes drawn;
    // Pending drawing is flushed before the surface's pixels are read for the PNG. That PNG is
    // decoded again below to get a texture whose pixels can be set directly.
    cairo_surface_flush(s);
    cairo_surface_write_to_png_stream(s, Write, &drawn);
    cairo_surface_destroy(s);
    // The kept sprites' pixels are copied as they are (straight alpha, not
    // through cairo's premultiplied form, which would shift faint edges).
    const auto page = platform::engine::Texture::FromPNG(drawn);
    const auto shipped = platform::engine::Texture::FromPNG(shippedPng);
    // The size check matters as much as the decoding: the JSON could describe sprites beyond the
    // shipped page, and the copy below would then read outside it.
    if (!page || !shipped || shipped->Width() < keepW || shipped->Height() < keepH)
        throw std::runtime_error("content: a built-in atlas page does not decode");
    // y counts from the top as in the JSON, while the texture rows are flipped, with a separate
    // height for each page: for heights 100 and 80, y = 0 copies row 79 to row 99. The whole kept
    // rectangle is copied, including leftovers of replaced sprites inside it; the new pictures
    // begin beyond keepW and stay untouched.
    for (int y = 0; y < keepH; ++y)
        for (int px = 0; px < keepW; ++px)
            page->SetPixel32(px, pageH - 1 - y, shipped->GetPixel32(px, shipped->Height() - 1 - y));
    TitleAtlas out;
    out.page = page->EncodeToPNG();
    std::string sprites;
    for (const auto& sprite : kept)
        sprites += (sprites.empty() ? "" : ",\n             ") + sprite.dump();
    // The JSON is put together by hand to keep one sprite per line. Only the texture, the pixel
    // size (1 if absent) and the sprites are carried over; other top-level keys of the shipped
    // file are dropped.
    out.json = "{\"texture\": " + atlas.at("texture").dump() +
               ", \"pixelSize\": " + atlas.value("pixelSize", nlohmann::ordered_json(1)).dump() +
               ",\n \"sprites\": [" + sprites + "]}\n";
    return out;
}

// The page holds the key art at the top, then the logo at the left of the strip below and the
// sparkle right beside it at x = 900. The rest stays transparent, as a new image surface starts
// out clear.
TitleAtlas DrawTitleAtlas(const std::vector<Picture>& buildings, const std::string& name) {
    const int pageH = kHeight + kLogoH;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, pageH);
    cairo_t* cr = cairo_create(s);
    KeyArt(cr, buildings);
    cairo_save(cr);
    // The clip keeps the logo's outlines from spilling up into the key art. It spans the whole
    // page width, and it is lifted before the sparkle is drawn.
    cairo_rectangle(cr, 0, kHeight, kWidth, kLogoH);
    cairo_clip(cr);
    Logo(cr, name, 0, kHeight);
    cairo_restore(cr);
    Sparkle(cr, kLogoW, kHeight);
    cairo_destroy(cr);
    TitleAtlas out;
    cairo_surface_flush(s);
    cairo_surface_write_to_png_stream(s, Write, &out.page);
    cairo_surface_destroy(s);
    // The rectangles come from the same constants as the drawing calls above, so changing a size
    // updates both. Moving an element means changing its position here and in the drawing.
    out.json = "{\"texture\": \"AtlasPath/ui/title\", \"pixelSize\": 1,\n \"sprites\": [" +
               std::string("{\"name\": \"keyart\", \"x\": 0, \"y\": 0, \"width\": ") +
               std::to_string(kWidth) + ", \"height\": " + std::to_string(kHeight) + "},\n" +
               "             {\"name\": \"logo\", \"x\": 0, \"y\": " + std::to_string(kHeight) +
               ", \"width\": " + std::to_string(kLogoW) +
               ", \"height\": " + std::to_string(kLogoH) + "},\n" +
               "             {\"name\": \"sparkle\", \"x\": " + std::to_string(kLogoW) +
               ", \"y\": " + std::to_string(kHeight) + ", \"width\": " + std::to_string(kSpark) +
               ", \"height\": " + std::to_string(kSpark) + "}]}\n";
    return out;
}

}  // namespace Tarvel::Content
