/*
 * Paints one page holding three sprites and writes the JSON that says where each lies. The key art
 * fills the top 1334 x 750 pixels; the logo and the sparkle share a 240 pixel strip below it.
 * DrawTitleAtlas runs KeyArt, Logo and Sparkle on one cairo context, so what is painted later
 * covers what came before. The layout constants feed both the drawing and the JSON, which keeps
 * the rectangles on the pixels they name. Building pictures are passed through PNG bytes in memory
 * to become cairo surfaces.
 */
#include "tools/content/TitleArt.h"

#include <cairo.h>

#include <cmath>
#include <cstring>

namespace Tarvel::Content {
namespace {

constexpr int kWidth = 1334, kHeight = 750;
constexpr int kLogoW = 900, kLogoH = 240, kSpark = 48;

// Read position in a PNG held in memory. It only points at the bytes, so they must outlive the
// cairo call that reads them.
struct Reader {
    const Bytes* bytes;
    std::size_t at = 0;
};

// Cairo asks for exact lengths, so a request past the end is an error and not a short read;
// truncated data then shows up as a failed surface status in Stand.
cairo_status_t Read(void* closure, unsigned char* data, unsigned int length) {
    auto* r = static_cast<Reader*>(closure);
    if (r->at + length > r->bytes->size()) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, r->bytes->data() + r->at, length);
    r->at += length;
    return CAIRO_STATUS_SUCCESS;
}

// Cairo delivers the PNG in consecutive pieces, so appending each one rebuilds the stream in
// order.
cairo_status_t Write(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<Bytes*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// Adds an ellipse to the current path without painting it, so callers can join several into one
// fill. The restore undoes the scaling but keeps the path, so a later stroke has an even width.
void Ellipse(cairo_t* cr, double x, double y, double rx, double ry) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, rx, ry);
    // Without a new sub-path, cairo would draw a line from the previous point to the start of the
    // arc.
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
}

// The three ellipses are filled as one path. Filled one by one, their overlaps would show as
// whiter patches, because the colour is slightly transparent.
void Cloud(cairo_t* cr, double x, double y, double r) {
    Ellipse(cr, x, y, r * 1.6, r * 0.7);
    Ellipse(cr, x - r * 0.6, y - r * 0.35, r * 0.7, r * 0.7);
    Ellipse(cr, x + r * 0.35, y - r * 0.55, r * 0.85, r * 0.85);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.92);
    cairo_fill(cr);
}

// A picture scaled into a box of `size` whose bottom centre stands at x, y.
void Stand(cairo_t* cr, const Picture& p, double x, double y, double size) {
    const Bytes png = DrawPng(p);
    Reader r{&png};
    cairo_surface_t* pic = cairo_image_surface_create_from_png_stream(Read, &r);
    // A picture that does not decode is left out and the rest of the scene is still drawn; the
    // surface is released either way.
    if (cairo_surface_status(pic) == CAIRO_STATUS_SUCCESS) {
        const double pw = cairo_image_surface_get_width(pic);
        const double ph = cairo_image_surface_get_height(pic);
        // The longer side becomes `size` and the proportions stay. A 200 x 100 picture with size
        // 300 gets k = 1.5, is drawn 300 x 150 and has its top left corner at x - 150, y - 150.
        const double k = size / std::max(pw, ph);
        // A soft shadow on the grass.
        Ellipse(cr, x, y - ph * k * 0.08, pw * k * 0.42, ph * k * 0.1);
        cairo_set_source_rgba(cr, 0.2, 0.35, 0.15, 0.22);
        cairo_fill(cr);
        cairo_save(cr);
        cairo_translate(cr, x - pw * k / 2, y - ph * k);
        cairo_scale(cr, k, k);
        cairo_set_source_surface(cr, pic, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    cairo_surface_destroy(pic);
}

// Paints from back to front: sky, sun, clouds, hills, meadow, path, flowers, buildings. The order
// matters, since the meadow hides the lower parts of the hills and the buildings must cover the
// flowers behind them.
void KeyArt(cairo_t* cr, const std::vector<Picture>& buildings) {
    const double W = kWidth, H = kHeight;
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, H * 0.7);
    cairo_pattern_add_color_stop_rgb(sky, 0, 0.42, 0.7, 0.95);
    cairo_pattern_add_color_stop_rgb(sky, 1, 0.86, 0.94, 0.99);
    cairo_set_source(cr, sky);
    cairo_rectangle(cr, 0, 0, W, H);
    cairo_fill(cr);
    cairo_pattern_destroy(sky);
    // The sun with its rays.
    const double sx = W * 0.86, sy = H * 0.15;
    for (int i = 0; i < 12; ++i) {
        // A ray starts every 30 degrees and is 7.5 degrees wide. All twelve are gathered in one
        // path and filled once, after the loop.
        const double a = i * M_PI / 6, b = a + M_PI / 24;
        cairo_move_to(cr, sx, sy);
        cairo_line_to(cr, sx + 260 * std::cos(a), sy + 260 * std::sin(a));
        cairo_line_to(cr, sx + 260 * std::cos(b), sy + 260 * std::sin(b));
        cairo_close_path(cr);
    }
    cairo_set_source_rgba(cr, 1, 0.97, 0.75, 0.25);
    cairo_fill(cr);
    cairo_pattern_t* glow = cairo_pattern_create_radial(sx, sy, 30, sx, sy, 110);
    cairo_pattern_add_color_stop_rgba(glow, 0, 1, 0.95, 0.6, 0.8);
    // The glow reaches zero opacity at radius 110, the radius of the circle filled with it, so no
    // rim shows.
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
    cairo_move_to(cr, 0, H * 0.7);
    cairo_curve_to(cr, W * 0.3, H * 0.62, W * 0.7, H * 0.74, W, H * 0.66);
    cairo_line_to(cr, W, H);
    cairo_line_to(cr, 0, H);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_pattern_destroy(grass);
    // A path winding up to the farm.
    cairo_move_to(cr, W * 0.44, H);
    cairo_curve_to(cr, W * 0.47, H * 0.88, W * 0.55, H * 0.84, W * 0.5, H * 0.76);
    cairo_line_to(cr, W * 0.53, H * 0.76);
    cairo_curve_to(cr, W * 0.6, H * 0.84, W * 0.54, H * 0.9, W * 0.58, H);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0.9, 0.8, 0.58);
    cairo_fill(cr);
    // Flowers in the grass, the same every time.
    std::uint32_t seed = 7;
    auto next = [&seed] {
        // The unsigned product wraps at 32 bits, which gives the same sequence on every run. Each
        // flower takes three values in the order x, y, radius; an extra call would move all the
        // flowers after it.
        seed = seed * 1103515245u + 12345u;
        return ((seed >> 8) & 0xffff) / 65535.0;
    };
    const double petals[][3] = {{1, 0.95, 0.95}, {1, 0.82, 0.35}, {0.98, 0.6, 0.75}};
    for (int i = 0; i < 90; ++i) {
        const double x = next() * W, y = H * (0.74 + 0.25 * next());
        const auto& c = petals[i % 3];
        cairo_arc(cr, x, y, 3 + 2 * next(), 0, 2 * M_PI);
        cairo_set_source_rgb(cr, c[0], c[1], c[2]);
        cairo_fill(cr);
    }
    // The buildings: the first in the middle, the others out to both sides,
    // each a little lower and smaller.
    for (std::size_t i = 0; i < buildings.size(); ++i) {
        const double side = i == 0 ? 0 : (i % 2 ? -1.0 : 1.0);
        // Integer division pairs the buildings: 1 and 2 get step 1, 3 and 4 get step 2. Building 3
        // therefore stands on the left at 0.2 W and 0.88 H with size 190, while building 0 has
        // step 0 and stands at 0.5 W and 0.8 H.
        const double step = static_cast<double>((i + 1) / 2);
        const double x = W * (0.5 + side * (0.16 + 0.14 * (step - 1)));
        const double y = H * (0.8 + 0.04 * step);
        Stand(cr, buildings[i], x, y, i == 0 ? 300 : 230 - 20 * step);
    }
}

void Logo(cairo_t* cr, const std::string& name, double x0, double y0) {
    const double cx = x0 + kLogoW / 2.0, cy = y0 + kLogoH / 2.0;
    // A leafy sprout over the name.
    for (int s : {-1, 1}) {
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
    // The returned size sets the outline widths and the gradient below, so they follow the size of
    // the lettering.
    const double size = TextPath(cr, name, cx, cy + 26, kLogoW - 60, 128);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_source_rgb(cr, 0.36, 0.22, 0.12);
    // A stroke lies half outside the letter edge. For a size of 100 the brown reaches 11 pixels
    // out and the white 5.5, so both rims show. The fill comes last to cover the inner halves, and
    // each stroke preserves the path for the next step.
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
    cairo_arc(cr, x0 + c, y0 + c, c, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_move_to(cr, x0 + c, y0 + 1);
    // Both control points sit 3 pixels from the centre, which pulls each side inwards and leaves
    // four thin points. The tips end 1 pixel inside the 48 pixel cell.
    cairo_curve_to(cr, x0 + c + 3, y0 + c - 3, x0 + c + 3, y0 + c - 3, x0 + kSpark - 1, y0 + c);
    cairo_curve_to(cr, x0 + c + 3, y0 + c + 3, x0 + c + 3, y0 + c + 3, x0 + c, y0 + kSpark - 1);
    cairo_curve_to(cr, x0 + c - 3, y0 + c + 3, x0 + c - 3, y0 + c + 3, x0 + 1, y0 + c);
    cairo_curve_to(cr, x0 + c - 3, y0 + c - 3, x0 + c - 3, y0 + c - 3, x0 + c, y0 + 1);
    cairo_set_source_rgb(cr, 1, 1, 0.92);
    cairo_fill(cr);
}

}  // namespace

TitleAtlas DrawTitleAtlas(const std::vector<Picture>& buildings, const std::string& name) {
    const int pageH = kHeight + kLogoH;
    // A new ARGB surface is fully transparent, so the logo and the sparkle keep a clear
    // background.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, pageH);
    cairo_t* cr = cairo_create(s);
    KeyArt(cr, buildings);
    cairo_save(cr);
    cairo_rectangle(cr, 0, kHeight, kWidth, kLogoH);
    // The clip keeps the logo's strokes from spilling up into the key art.
    cairo_clip(cr);
    Logo(cr, name, 0, kHeight);
    cairo_restore(cr);
    Sparkle(cr, kLogoW, kHeight);
    cairo_destroy(cr);
    TitleAtlas out;
    cairo_surface_flush(s);
    cairo_surface_write_to_png_stream(s, Write, &out.page);
    cairo_surface_destroy(s);
    // Coordinates count from the top left of the page in pixels. A sprite moved in the drawing
    // calls above must be moved here too.
    out.json = "{\"texture\": \"AtlasPath/ui/title\", \"pixelSize\": 1,\n \"sprites\": [" +
               std::string("{\"name\": \"keyart\", \"x\": 0, \"y\": 0, \"width\": ") +
               std::to_string(kWidth) + ", \"height\": " + std::to_string(kHeight) + "},\n" +
               "             {\"name\": \"logo\", \"x\": 0, \"y\": " + std::to_string(kHeight) +
               ", \"width\": " + std::to_string(kLogoW) + ", \"height\": " +
               std::to_string(kLogoH) + "},\n" + "             {\"name\": \"sparkle\", \"x\": " +
               std::to_string(kLogoW) + ", \"y\": " + std::to_string(kHeight) +
               ", \"width\": " + std::to_string(kSpark) + ", \"height\": " +
               std::to_string(kSpark) + "}]}\n";
    return out;
}

}  // namespace Tarvel::Content
