/*
 * Draws pictures with cairo on in-memory surfaces and returns them as PNG bytes, from shapes,
 * colours and text alone. DrawInto is the shared path: it hands a Picture to its own paint
 * function, the ground tile, the figure parts or a plain labelled shape, for a single PNG or a
 * place on an atlas page. Backgrounds, banners and story scenes paint straight onto a surface.
 * Text goes through Outline, which tells the observer and shrinks it to fit. The font and the
 * observer are static state shared between calls; ReleaseArt frees the font, and later use opens
 * it again.
 */
#include "tools/content/Art.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <utility>

namespace Tarvel::Content {

namespace {

// The proportional face first: it sets names and logos as a display face
// does.
constexpr const char* kFontFiles[] = {
    "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf",
    "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
    "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf",
};

// The label font, opened once with FreeType directly (no fontconfig).
struct Font {
    // The library owns the face, and cairoFace points to the face without owning it. Null means
    // not open, which the rest of the code tests for.
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    cairo_font_face_t* cairoFace = nullptr;

    Font() { Open(); }
    // Does not throw. If FreeType fails to start, library stays null and TheFont tries again on
    // its next call; if no font file opens, cairoFace stays null and pictures are drawn without
    // text.
    void Open() {
        if (FT_Init_FreeType(&library) != 0) return;
        for (const char* file : kFontFiles)
            if (FT_New_Face(library, file, 0, &face) == 0) break;
        if (face) cairoFace = cairo_ft_font_face_create_for_ft_face(face, 0);
    }
    ~Font() { Release(); }
    // Goes from user to owner: cairo's face, then the FreeType face, then the library, whose end
    // would free the face too. Setting each to null lets the destructor run this again after
    // ReleaseArt with nothing left to free.
    void Release() {
        if (cairoFace) cairo_font_face_destroy(cairoFace);
        cairoFace = nullptr;
        if (face) FT_Done_Face(face);
        face = nullptr;
        if (library) FT_Done_FreeType(library);
        library = nullptr;
    }
};

// Opened again after ReleaseArt when drawing goes on.
Font& TheFont() {
    static Font font;
    // Tests the library, not the face: when FreeType runs but no font file was found, the files
    // are not searched again on each label.
    if (!font.library) font.Open();
    return font;
}

// Owns an image and the context that draws on it. The image starts fully transparent, so whatever
// is not painted stays see-through in the PNG.
struct Surface {
    // Must be declared before cr, whose initialiser uses it.
    cairo_surface_t* s;
    cairo_t* cr;
    Surface(int w, int h)
        : s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)), cr(cairo_create(s)) {}
    ~Surface() {
        cairo_destroy(cr);
        cairo_surface_destroy(s);
    }
};

// Cairo calls this several times with consecutive pieces of the PNG, so each piece is added at the
// end.
cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<Bytes*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

Bytes Encode(cairo_surface_t* s) {
    Bytes out;
    cairo_surface_flush(s);
    // Drawing calls do not report errors. A negative size, for example, gives a surface in an
    // error state that ignores drawing, and the failure first shows here as an exception.
    if (cairo_surface_write_to_png_stream(s, Append, &out) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("PNG encoding failed");
    return out;
}

// A static inside a function exists from its first use on, so an observer can be set at any point
// of start-up. An empty function means nobody listens.
std::function<void(const std::string&)>& LabelObserver() {
    static std::function<void(const std::string&)> observer;
    return observer;
}

// The text's outline on the current path (see TextPath); the size used.
double Outline(cairo_t* cr, const std::string& text, double cx, double cy, double maxWidth,
               double size) {
    // Runs before measuring, once for each text outlined. Empty text, or text without a font,
    // never gets here and so is not reported.
    if (LabelObserver()) LabelObserver()(text);
    cairo_set_font_face(cr, TheFont().cairoFace);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text.c_str(), &e);
    // Shrinks, never enlarges. Text 300 wide at size 40 with a limit of 200 gets size 26.7. It is
    // measured again because the centring below needs the extents at the new size.
    if (e.width > maxWidth && e.width > 0) {
        size *= maxWidth / e.width;
        cairo_set_font_size(cr, size);
        cairo_text_extents(cr, text.c_str(), &e);
    }
    // Centres the visible ink, not the advance box. With cx 100, width 40 and x_bearing 2 the
    // origin is 78, so the ink runs from 80 to 120.
    cairo_move_to(cr, cx - e.width / 2 - e.x_bearing, cy - e.height / 2 - e.y_bearing);
    cairo_text_path(cr, text.c_str());
    return size;
}

void Text(cairo_t* cr, const std::string& text, double cx, double cy, double maxWidth,
          double size) {
    // A missing font costs the labels but does not stop the picture from being made.
    if (text.empty() || !TheFont().cairoFace) return;
    // A dark outline keeps the label readable on any fill.
    size = Outline(cr, text, cx, cy, maxWidth, size);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.75);
    cairo_set_line_width(cr, std::max(1.0, size / 8));
    // The stroke comes first and keeps the path; the white fill then covers its inner half. At
    // size 24 the line is 3 wide and 1.5 of it shows round the letters.
    cairo_stroke_preserve(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
}

// Adds to the current path and paints nothing, so the caller can fill and outline the same shape.
// Sizes are fractions of the box; circles use the shorter side.
void ShapePath(cairo_t* cr, Shape shape, double x, double y, double w, double h) {
    const double cx = x + w / 2, cy = y + h / 2, r = std::min(w, h) / 2;
    switch (shape) {
        case Shape::Circle:
            cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
            break;
        case Shape::Diamond:
            cairo_move_to(cr, cx, y);
            cairo_line_to(cr, x + w, cy);
            cairo_line_to(cr, cx, y + h);
            cairo_line_to(cr, x, cy);
            cairo_close_path(cr);
            break;
        case Shape::House:
            cairo_move_to(cr, cx, y);
            cairo_line_to(cr, x + w, y + h * 0.45);
            cairo_line_to(cr, x + w * 0.88, y + h * 0.45);
            cairo_line_to(cr, x + w * 0.88, y + h);
            cairo_line_to(cr, x + w * 0.12, y + h);
            cairo_line_to(cr, x + w * 0.12, y + h * 0.45);
            cairo_line_to(cr, x, y + h * 0.45);
            cairo_close_path(cr);
            break;
        case Shape::Tree:
            cairo_arc(cr, cx, y + h * 0.38, r * 0.75, 0, 2 * M_PI);
            cairo_rectangle(cr, cx - w * 0.08, y + h * 0.6, w * 0.16, h * 0.4);
            break;
        case Shape::Cloud:
            // The arcs run the same way round, so cairo's default winding rule fills their
            // overlaps as one cloud.
            cairo_arc(cr, x + w * 0.3, cy + h * 0.05, r * 0.45, 0, 2 * M_PI);
            cairo_arc(cr, x + w * 0.55, cy - h * 0.1, r * 0.55, 0, 2 * M_PI);
            cairo_arc(cr, x + w * 0.75, cy + h * 0.1, r * 0.4, 0, 2 * M_PI);
            break;
        case Shape::Ground:
            cairo_rectangle(cr, x, y, w, h);
            break;
        // DrawInto sends the figure parts elsewhere before it calls this, so these labels just
        // complete the switch.
        case Shape::Figure:
        case Shape::Eyes:
        case Shape::Mouth:
        case Shape::RoundedSquare: {
            RoundedRect(cr, x, y, w, h, std::min(w, h) * 0.18);
            break;
        }
    }
}

// A ground tile: filled to the edges so neighbouring tiles meet, with tufts
// placed from the colour so each variant looks the same on every run.
void DrawGround(cairo_t* cr, const Picture& p, double ox, double oy) {
    cairo_save(cr);
    cairo_rectangle(cr, ox, oy, p.width, p.height);
    cairo_set_source_rgb(cr, p.fill.r, p.fill.g, p.fill.b);
    cairo_fill(cr);
    // The seed comes from the colour alone: a fill of 0.5, 0.5, 0.5 gives 488.5 + 65.5 + 18.5, cut
    // to 572. Tiles of one colour and size therefore get the same tufts.
    std::uint32_t h = static_cast<std::uint32_t>(p.fill.r * 977 + p.fill.g * 131 + p.fill.b * 37);
    cairo_set_source_rgb(cr, p.fill.r * 0.8, p.fill.g * 0.85, p.fill.b * 0.8);
    for (int i = 0; i < 6; ++i) {
        // One step of a linear congruential generator; unsigned overflow wraps by definition. The
        // shift below drops the low bits, which repeat soonest in such a generator.
        h = h * 1664525u + 1013904223u;
        // Keeps centres 4 pixels from the edge: at width 64 the remainder is 0 to 55 and the
        // offset 4 to 59. Width and height must be above 8, as 8 makes the divisor zero.
        const double x = ox + 4 + (h >> 8) % static_cast<std::uint32_t>(p.width - 8);
        h = h * 1664525u + 1013904223u;
        const double y = oy + 4 + (h >> 8) % static_cast<std::uint32_t>(p.height - 8);
        // The radius is 1.5 at small sizes and reaches the 4 pixel margin at a width of 160, so up
        // to there a tuft stays whole inside its tile.
        cairo_arc(cr, x, y, std::max(1.5, p.width / 40.0), 0, 2 * M_PI);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

// Sets the source colour and nothing more; the caller still has to fill or stroke. A shade below 1
// darkens.
void Fill(cairo_t* cr, Rgb c, double shade = 1.0) {
    cairo_set_source_rgb(cr, c.r * shade, c.g * shade, c.b * shade);
}

// A standing figure on a w x h picture: hair, head, body in the character's
// colour, arms by pose, the name across the chest.
void DrawFigure(cairo_t* cr, const Picture& p, double ox, double oy) {
    // Parts are painted from back to front, so the order of the blocks decides what covers what.
    // Measures are fractions of the picture's size, which lets one figure serve any size.
    const double w = p.width, h = p.height, cx = ox + w / 2;
    const double headR = w * 0.27, headY = oy + h * 0.2;
    const Rgb skin{0.99, 0.86, 0.74}, cloth = p.fill;
    cairo_save(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // Arms behind the body.
    const auto arm = [&](double side, double angle) {
        const double sx = cx + side * w * 0.24, sy = oy + h * 0.42;
        const double len = h * 0.22;
        cairo_move_to(cr, sx, sy);
        // The angle is measured from straight down, and positive values swing outwards on either
        // side. At 2.6 the cosine is -0.86, so the hand ends about 0.19 of the height above the
        // shoulder; -0.35 swings it inwards.
        cairo_line_to(cr, sx + side * std::sin(angle) * len, sy + std::cos(angle) * len);
        Fill(cr, cloth, 0.8);
        cairo_set_line_width(cr, w * 0.1);
        cairo_stroke(cr);
    };
    // A style not named here is no error; it keeps the resting pose. "action" raises one arm, the
    // other styles move both.
    double left = 0.25, right = 0.25;
    if (p.style == "action") right = 2.6;
    if (p.style == "surprise") left = right = 2.4;
    if (p.style == "laugh") left = right = 0.7;
    if (p.style == "shy") left = right = -0.35;
    arm(-1, left);
    arm(1, right);
    // Body: a dress from the shoulders to the bottom edge.
    cairo_move_to(cr, cx - w * 0.22, oy + h * 0.36);
    cairo_line_to(cr, cx + w * 0.22, oy + h * 0.36);
    cairo_line_to(cr, cx + w * 0.4, oy + h);
    cairo_line_to(cr, cx - w * 0.4, oy + h);
    cairo_close_path(cr);
    Fill(cr, cloth);
    cairo_fill_preserve(cr);
    Fill(cr, cloth, 0.55);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    // Neck, head, hair.
    cairo_rectangle(cr, cx - w * 0.06, headY + headR * 0.8, w * 0.12, h * 0.08);
    Fill(cr, skin);
    cairo_fill(cr);
    // Y grows downwards, so the angles from pi to 2 pi run over the top. The face painted next is
    // slightly smaller and leaves a rim of this hair.
    cairo_arc(cr, cx, headY - headR * 0.12, headR * 1.08, M_PI, 2 * M_PI);
    Fill(cr, cloth, 0.45);
    cairo_fill(cr);
    cairo_arc(cr, cx, headY, headR, 0, 2 * M_PI);
    Fill(cr, skin);
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, 0.4, 0.25, 0.2, 0.8);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    // The fringe is a thick stroke painted after the face, because it has to lie over the
    // forehead.
    cairo_arc(cr, cx, headY - headR * 0.55, headR * 0.75, M_PI * 1.05, M_PI * 1.95);
    Fill(cr, cloth, 0.45);
    cairo_set_line_width(cr, headR * 0.35);
    cairo_stroke(cr);
    cairo_restore(cr);
    Text(cr, p.label, cx, oy + h * 0.62, w * 0.6, h * 0.06);
}

// Both eyes come from one loop with side as the mirror. "smile" and "sleep" are strokes; other
// styles, unknown ones included, get filled ovals, with extras for "surprise", "sad" and "shy".
void DrawEyes(cairo_t* cr, const Picture& p, double ox, double oy) {
    const double w = p.width, h = p.height, cy = oy + h / 2, r = h * 0.28;
    cairo_save(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_source_rgb(cr, 0.2, 0.15, 0.15);
    cairo_set_line_width(cr, h * 0.1);
    for (const double side : {-1.0, 1.0}) {
        const double x = ox + w / 2 + side * w * 0.25;
        if (p.style == "smile") {
            cairo_arc(cr, x, cy + r * 0.4, r, M_PI * 1.15, M_PI * 1.85);
            cairo_stroke(cr);
        } else if (p.style == "sleep") {
            cairo_move_to(cr, x - r, cy);
            cairo_line_to(cr, x + r, cy);
            cairo_stroke(cr);
        } else {
            const double k = p.style == "surprise" ? 1.25 : 1.0;
            cairo_save(cr);
            cairo_translate(cr, x, cy);
            cairo_scale(cr, 0.7 * k, 1.0 * k);
            cairo_arc(cr, 0, 0, r, 0, 2 * M_PI);
            // Cairo stores path points already transformed, so the oval keeps its shape when the
            // scale is undone.
            cairo_restore(cr);
            cairo_fill(cr);
            if (p.style == "sad") {
                // The inner end of the brow is the higher one, 1.9 r above the eye against 1.3 r
                // outside, so the brows rise towards the middle.
                cairo_move_to(cr, x - side * r * 1.1, cy - r * 1.9);
                cairo_line_to(cr, x + side * r * 0.9, cy - r * 1.3);
                cairo_stroke(cr);
            }
        }
        if (p.style == "shy") {
            cairo_set_source_rgba(cr, 1, 0.45, 0.5, 0.6);
            cairo_arc(cr, x + side * r * 0.6, cy + r * 1.5, r * 0.7, 0, 2 * M_PI);
            cairo_fill(cr);
            // Back to the eye colour, or the second eye would be painted in the pink of the first
            // cheek.
            cairo_set_source_rgb(cr, 0.2, 0.15, 0.15);
        }
    }
    cairo_restore(cr);
}

void DrawMouth(cairo_t* cr, const Picture& p, double ox, double oy) {
    const double w = p.width, h = p.height, cx = ox + w / 2, cy = oy + h / 2;
    cairo_save(cr);
    if (p.style == "open") {
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, w * 0.3, h * 0.38);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        // The path is not part of the saved state, so the oval survives this restore. The save
        // that follows gives the restore at the end its partner.
        cairo_restore(cr);
        cairo_save(cr);
        cairo_set_source_rgb(cr, 0.65, 0.2, 0.25);
        cairo_fill(cr);
    } else {
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        // Other styles get the lower part of a circle, from a quarter pi to three quarters pi,
        // which reads as a smile.
        cairo_arc(cr, cx, cy - h * 0.3, w * 0.25, M_PI * 0.25, M_PI * 0.75);
        cairo_set_source_rgb(cr, 0.45, 0.2, 0.2);
        cairo_set_line_width(cr, h * 0.12);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

void DrawPart(cairo_t* cr, const Picture& p, double ox, double oy) {
    // A part never reaches into its neighbours on an atlas page.
    cairo_save(cr);
    cairo_rectangle(cr, ox, oy, p.width, p.height);
    // Narrows whatever clip is already set; the restore at the end lifts it again for the next
    // picture on the page.
    cairo_clip(cr);
    if (p.shape == Shape::Figure) DrawFigure(cr, p, ox, oy);
    if (p.shape == Shape::Eyes) DrawEyes(cr, p, ox, oy);
    if (p.shape == Shape::Mouth) DrawMouth(cr, p, ox, oy);
    cairo_restore(cr);
}

// The order of the tests matters: a paint function outranks the shape, and the ground is taken out
// before the margin is worked out, since a tile must reach its edges.
void DrawInto(cairo_t* cr, const Picture& p, double ox, double oy) {
    if (p.paint) {
        cairo_save(cr);
        cairo_rectangle(cr, ox, oy, p.width, p.height);
        cairo_clip(cr);
        // The callback gets the picture's corner and has to add it to its coordinates. Clip and
        // colour changes it makes end with the restore.
        p.paint(cr, ox, oy);
        cairo_restore(cr);
        return;
    }
    if (p.shape == Shape::Ground) return DrawGround(cr, p, ox, oy);
    if (p.shape == Shape::Figure || p.shape == Shape::Eyes || p.shape == Shape::Mouth)
        return DrawPart(cr, p, ox, oy);
    // 6 percent of the shorter side, at least 2 pixels: 100 x 60 gives 3.6, 20 x 20 gives 2. It
    // leaves room for the outer half of the outline.
    const double m = std::max(2.0, std::min(p.width, p.height) * 0.06);
    cairo_save(cr);
    ShapePath(cr, p.shape, ox + m, oy + m, p.width - 2 * m, p.height - 2 * m);
    cairo_set_source_rgb(cr, p.fill.r, p.fill.g, p.fill.b);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, p.fill.r * 0.55, p.fill.g * 0.55, p.fill.b * 0.55);
    cairo_set_line_width(cr, m * 0.8);
    cairo_stroke(cr);
    cairo_restore(cr);
    // A second line of text pushes the first up: at height 100 the label moves from 50 to 42, and
    // the sublabel stands at 75.
    const double cy = p.sublabel.empty() ? oy + p.height / 2.0 : oy + p.height * 0.42;
    Text(cr, p.label, ox + p.width / 2.0, cy, p.width * 0.84, p.height * 0.24);
    Text(cr, p.sublabel, ox + p.width / 2.0, oy + p.height * 0.75, p.width * 0.84, p.height * 0.14);
}

}  // namespace

// Gives callers outside the same outlined text that shrinks to fit and is reported to the
// observer. Empty text draws nothing.
void DrawLabel(cairo_t* cr, const std::string& text, double cx, double cy, double maxWidth,
               double size) {
    Text(cr, text, cx, cy, maxWidth, size);
}

// Adds a path without painting it. The new sub-path prevents a line from an earlier point, and
// cairo joins the four corner arcs with the straight sides. The radius should be at most half the
// shorter side, or the arcs cross.
void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// Leaves a path for the caller. The scale is undone first, so a later stroke is equally thick all
// round. Neither radius may be 0: cairo puts the context in an error state for such a scale.
void Ellipse(cairo_t* cr, double x, double y, double rx, double ry) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
}

void DrawPicture(cairo_t* cr, const Picture& p, double x, double y) {
    DrawInto(cr, p, x, y);
}

// Leaves painting to the caller and returns the size after shrinking, so line widths can follow
// it. With empty text or no font the path is untouched and the size comes back as given.
double TextPath(cairo_t* cr, const std::string& text, double cx, double cy, double maxWidth,
                double size) {
    if (text.empty() || !TheFont().cairoFace) return size;
    return Outline(cr, text, cx, cy, maxWidth, size);
}

// Replaces the former observer; an empty function turns reporting off.
void ObserveLabels(std::function<void(const std::string&)> observer) {
    LabelObserver() = std::move(observer);
}

Rgb ColourOf(const std::string& text) {
    // FNV-1a, then a hue on the colour wheel with fixed saturation and value.
    std::uint32_t h = 2166136261u;
    // Reading unsigned bytes matters for Japanese text, whose UTF-8 bytes are above 127 and would
    // be sign-extended as plain char on many platforms.
    for (unsigned char c : text) h = (h ^ c) * 16777619u;
    // A remainder of 90 gives hue 1.5, sector 1, c 0.495, x 0.2475 and m 0.405, so the colour is
    // 0.6525, 0.9, 0.405.
    const double hue = (h % 360) / 60.0, s = 0.55, v = 0.9;
    const double c = v * s, x = c * (1 - std::fabs(std::fmod(hue, 2.0) - 1)), m = v - c;
    const int sector = static_cast<int>(hue);
    const Rgb table[6] = {{c, x, 0}, {x, c, 0}, {0, c, x}, {0, x, c}, {x, 0, c}, {c, 0, x}};
    const Rgb t = table[sector % 6];
    return {t.r + m, t.g + m, t.b + m};
}

Bytes DrawPng(const Picture& p) {
    Surface s(p.width, p.height);
    DrawInto(s.cr, p, 0, 0);
    return Encode(s.s);
}

Bytes DrawBackground(int width, int height, Rgb top, Rgb bottom, const std::string& label) {
    Surface s(width, height);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, height);
    cairo_pattern_add_color_stop_rgb(g, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(g, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(s.cr, g);
    cairo_paint(s.cr);
    // The context holds its own reference to the pattern, so this gives up ours.
    cairo_pattern_destroy(g);
    // A soft horizon.
    cairo_set_source_rgba(s.cr, 1, 1, 1, 0.18);
    // The centre lies below the picture; the top of the circle is at 1.6 - 1.05 = 0.55 of the
    // height.
    cairo_arc(s.cr, width * 0.5, height * 1.6, height * 1.05, 0, 2 * M_PI);
    cairo_fill(s.cr);
    Text(s.cr, label, width / 2.0, height * 0.12, width * 0.6, height * 0.07);
    return Encode(s.s);
}

Bytes DrawEventBanner(int width, int height, Rgb colour, const std::string& title) {
    Surface s(width, height);
    cairo_t* cr = s.cr;
    const double w = width, h = height;
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
    // The top is the colour mixed with 70 percent white: a channel of 0.5 becomes 0.85.
    cairo_pattern_add_color_stop_rgb(g, 0, colour.r * 0.3 + 0.7, colour.g * 0.3 + 0.7,
                                     colour.b * 0.3 + 0.7);
    cairo_pattern_add_color_stop_rgb(g, 1, colour.r, colour.g, colour.b);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
    // Bunting along the top: a cord and small flags of three colours.
    const Rgb flags[3] = {{0.96, 0.36, 0.42}, {0.98, 0.78, 0.25}, {0.35, 0.72, 0.9}};
    const double flag = h * 0.16;
    cairo_set_line_width(cr, h * 0.012);
    cairo_set_source_rgb(cr, 0.45, 0.3, 0.2);
    cairo_move_to(cr, 0, h * 0.06);
    cairo_line_to(cr, w, h * 0.06);
    cairo_stroke(cr);
    int k = 0;
    // At height 100 a flag is 16 wide and the centres are 9.6, 30.4 and so on until past the right
    // edge. The step comes from the height, which must be above 0 for the loop to end.
    for (double x = flag * 0.6; x < w; x += flag * 1.3, ++k) {
        const Rgb c = flags[k % 3];
        cairo_set_source_rgb(cr, c.r, c.g, c.b);
        cairo_move_to(cr, x - flag * 0.5, h * 0.06);
        cairo_line_to(cr, x + flag * 0.5, h * 0.06);
        cairo_line_to(cr, x, h * 0.06 + flag);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
    // A soft hill, and the title large in the middle.
    cairo_set_source_rgba(cr, 1, 1, 1, 0.22);
    cairo_arc(cr, w * 0.5, h * 2.2, h * 1.55, 0, 2 * M_PI);
    cairo_fill(cr);
    Text(cr, title, w / 2.0, h * 0.58, w * 0.8, h * 0.36);
    return Encode(s.s);
}

// Works in two passes, because the page size has to be known before the surface can be made:
// places first, then drawing. Name i belongs to picture i, and regions keep the given order.
PackedAtlas PackAtlas(const std::string& pageName, const std::vector<std::string>& names,
                      const std::vector<Picture>& pictures) {
    if (names.size() != pictures.size()) throw std::invalid_argument("names and pictures differ");
    // Shelf packing in the given order, 2 pixels apart, on a page of 1024 wide.
    constexpr int kPageWidth = 1024, kGap = 2;
    struct Place {
        int x, y;
    };
    std::vector<Place> places;
    int x = 0, y = 0, shelf = 0, width = 0;
    for (const Picture& p : pictures) {
        // Two pictures 600 wide: the first ends at 602 with its gap, 602 + 600 passes 1024, so the
        // second starts a row. A picture at x 0 is never moved down, so one wider than the page
        // gets its own row and widens the page.
        if (x > 0 && x + p.width > kPageWidth) {
            x = 0;
            y += shelf + kGap;
            shelf = 0;
        }
        places.push_back({x, y});
        x += p.width + kGap;
        shelf = std::max(shelf, p.height);
        // x already includes the gap, so a single picture 600 wide makes a page of 602.
        width = std::max(width, x);
    }
    // An empty list still gives a 1 x 1 page that can be encoded.
    const int height = std::max(1, y + shelf);
    width = std::max(1, width);
    Surface s(width, height);
    nlohmann::ordered_json regions = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        DrawInto(s.cr, pictures[i], places[i].x, places[i].y);
        regions.push_back({{"name", names[i]},
                           {"x", places[i].x},
                           {"y", places[i].y},
                           {"width", pictures[i].width},
                           {"height", pictures[i].height},
                           {"rotate", false}});
    }
    PackedAtlas out;
    out.page = Encode(s.s);
    out.layout = {
        {"pages",
         {{{"name", pageName}, {"width", width}, {"height", height}, {"regions", regions}}}}};
    return out;
}

// The font face is a cairo object and must go before cairo's static data is reset. Callers must
// have destroyed their own surfaces, contexts and patterns too, as cairo requires for this reset.
void ReleaseArt() {
    TheFont().Release();
    cairo_debug_reset_static_data();
}

// ---- story pictures ------------------------------------------------------------

namespace {

// The character close up, filling the w x h box at x, y of the context.
void PaintCloseUp(cairo_t* cr, double x, double y, double w, double h, Rgb c) {
    // After the translation the box's corner is 0, 0. Sideways distances are fractions of the
    // height round the middle, so the face keeps its proportions in a wide scene and a narrow
    // portrait.
    cairo_save(cr);
    cairo_translate(cr, x, y);
    // A warm light behind, the shoulders, the face, the hair and a smile.
    cairo_set_source_rgba(cr, 1, 0.95, 0.8, 0.5);
    cairo_arc(cr, w * 0.5, h * 0.45, h * 0.38, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
    cairo_move_to(cr, w * 0.5 - h * 0.22, h);
    cairo_line_to(cr, w * 0.5 - h * 0.14, h * 0.6);
    cairo_line_to(cr, w * 0.5 + h * 0.14, h * 0.6);
    cairo_line_to(cr, w * 0.5 + h * 0.22, h);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.99, 0.87, 0.75);
    cairo_arc(cr, w * 0.5, h * 0.42, h * 0.15, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, c.r * 0.5, c.g * 0.5, c.b * 0.5);
    cairo_arc(cr, w * 0.5, h * 0.38, h * 0.155, M_PI, 2 * M_PI);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.3, 0.2, 0.2);
    cairo_set_line_width(cr, h * 0.008);
    for (double ex : {-0.05, 0.05}) {
        cairo_arc(cr, w * 0.5 + h * ex, h * 0.43, h * 0.018, M_PI, 2 * M_PI);
        cairo_stroke(cr);
    }
    cairo_arc(cr, w * 0.5, h * 0.47, h * 0.04, 0.15 * M_PI, 0.85 * M_PI);
    cairo_stroke(cr);
    cairo_restore(cr);
}

}  // namespace

Picture PortraitPicture(int width, int height, Rgb colour) {
    Picture p;
    p.width = width;
    p.height = height;
    p.fill = colour;
    // Size and colour are captured by value because the function runs later, when DrawInto draws
    // the picture, after this call has returned.
    p.paint = [width, height, colour](cairo_t* cr, double x, double y) {
        cairo_save(cr);
        cairo_rectangle(cr, x, y, width, height);
        // Keeps the rectangle as the path, so the pale ground can be filled without drawing it
        // again.
        cairo_clip_preserve(cr);
        cairo_set_source_rgb(cr, colour.r * 0.25 + 0.75, colour.g * 0.25 + 0.75,
                             colour.b * 0.25 + 0.75);
        cairo_fill(cr);
        // The head sits a little below the top, the shoulders reach the bottom.
        PaintCloseUp(cr, x, y + height * 0.12, width, height * 0.88, colour);
        cairo_restore(cr);
    };
    return p;
}

Bytes DrawStoryScene(int width, int height, Rgb top, Rgb bottom, const std::string& name) {
    Surface s(width, height);
    cairo_t* cr = s.cr;
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, height);
    cairo_pattern_add_color_stop_rgb(g, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(g, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
    const double w = width, h = height;
    // Two clouds in the sky.
    cairo_set_source_rgba(cr, 1, 1, 1, 0.7);
    for (const auto& [cx, cy] : {std::pair{0.2, 0.16}, std::pair{0.72, 0.1}}) {
        for (int i = 0; i < 3; ++i) {
            // The middle puff is larger: the comparison counts as 1 there, giving a radius of
            // 0.065 of the height against 0.045.
            cairo_arc(cr, w * cx + i * h * 0.06, h * cy, h * 0.045 + (i == 1) * h * 0.02, 0,
                      2 * M_PI);
            cairo_fill(cr);
        }
    }
    // The ground: a soft hill over the lower part.
    cairo_set_source_rgba(cr, bottom.r * 0.8, bottom.g * 0.9, bottom.b * 0.7, 0.9);
    cairo_arc(cr, w * 0.5, h * 1.9, h * 1.3, 0, 2 * M_PI);
    cairo_fill(cr);
    // The name chooses the content. "orchard" anywhere brings trees with oranges, the prefix
    // "still_" brings the close-up, and other names get plain trees. A still has trees only if it
    // is also an orchard.
    const bool orchard = name.find("orchard") != std::string::npos;
    const bool still = name.rfind("still_", 0) == 0;
    if (orchard || !still) {
        // A row of trees; an orchard's carry oranges.
        for (int i = 0; i < 6; ++i) {
            // Trees stand from 8 to 92 percent of the width, the odd ones slightly higher.
            const double x = w * (0.08 + i * 0.168), y = h * 0.62 - (i % 2) * h * 0.03;
            cairo_set_source_rgb(cr, 0.45, 0.3, 0.18);
            cairo_rectangle(cr, x - w * 0.012, y, w * 0.024, h * 0.16);
            cairo_fill(cr);
            cairo_set_source_rgb(cr, 0.25, 0.55, 0.25);
            cairo_arc(cr, x, y - h * 0.04, h * 0.1, 0, 2 * M_PI);
            cairo_fill(cr);
            if (orchard) {
                cairo_set_source_rgb(cr, 0.98, 0.6, 0.12);
                for (int k = 0; k < 4; ++k) {
                    // Unequal steps for cosine and sine scatter the fruit, and adding i varies it
                    // from tree to tree, without random numbers, so the picture can be made again
                    // the same.
                    cairo_arc(cr, x + std::cos(k * 1.7 + i) * h * 0.06,
                              y - h * 0.04 + std::sin(k * 2.3 + i) * h * 0.05, h * 0.014, 0,
                              2 * M_PI);
                    cairo_fill(cr);
                }
            }
        }
    }
    if (still) {
        // A moment of the story: the character ("still_<code>_<n>") close up.
        const std::string rest = name.substr(6);
        // "still_org_01" leaves "org_01", then "org", and the colour is that of "chara/org", so a
        // character has one colour on its stills. Without a second underscore the whole rest is
        // the code.
        PaintCloseUp(cr, 0, 0, w, h, ColourOf("chara/" + rest.substr(0, rest.find('_'))));
    }
    return Encode(s.s);
}

Bytes DrawItemPopUp(int size, const std::string& name) {
    Surface s(size, size);
    cairo_t* cr = s.cr;
    const double r = size * 0.36, cx = size * 0.5, cy = size * 0.54;
    // Known fruit keep their own colour; anything else gets the name's colour.
    Rgb c = ColourOf(name);
    // The later test wins: a name with both words is coloured as an apple.
    if (name.find("orange") != std::string::npos) c = {0.98, 0.58, 0.1};
    if (name.find("apple") != std::string::npos) c = {0.85, 0.15, 0.15};
    // A soft round back, the fruit, its highlight, stem and leaf.
    cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
    cairo_arc(cr, cx, size * 0.5, size * 0.48, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, c.r * 0.7, c.g * 0.7, c.b * 0.7);
    cairo_set_line_width(cr, size * 0.02);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_stroke(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.55);
    cairo_arc(cr, cx - r * 0.4, cy - r * 0.4, r * 0.22, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.4, 0.27, 0.15);
    // The fruit's top is at 0.54 - 0.36 = 0.18 of the size and the stem runs from 0.10 to 0.20, so
    // it overlaps the fruit and leaves no gap.
    cairo_rectangle(cr, cx - size * 0.015, cy - r - size * 0.08, size * 0.03, size * 0.1);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.2, 0.6, 0.25);
    cairo_save(cr);
    cairo_translate(cr, cx + size * 0.08, cy - r - size * 0.03);
    cairo_scale(cr, size * 0.09, size * 0.04);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    cairo_fill(cr);
    return Encode(s.s);
}

}  // namespace Tarvel::Content
