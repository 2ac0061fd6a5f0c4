/*
 * Turns a map object's kind, code, state and footprint into a Picture: a pixel size plus a paint
 * function that runs later on whatever cairo context it is handed. MapPicture takes the size from
 * FrameOf, sets up world units with y up and the footprint's centre at the origin, and passes a
 * Draw to the one routine for that kind. Those routines build on Draw's shapes and paint from back
 * to front, because later layers cover earlier ones. They share W and H, half the width and height
 * of the footprint's diamond, and a rise above it. Product, currency, icon and watering pictures
 * follow the same pattern. Scattered details come from generators with fixed seeds, so a picture
 * repeats exactly.
 */
#include "tools/content/MapArt.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Tarvel::Content {

namespace {

// Half the world size of one cell's diamond.
constexpr double kCellX = 0.9247, kCellY = 0.4759;
// Atlas pixels per world unit.
constexpr double kPixels = 64;

// What an animation shows.
enum class Phase {
    // What PhaseOf gives for a state it does not list, so an unknown state still draws the plain
    // object without marks.
    Idle,
    Working,
    Ready,
    // DrawHouse replaces the building with poles and boards in this phase and returns before
    // drawing walls, roof or marks.
    Scaffold,
    Finished,
    Opening,
    // Shown by painting through a copy of Draw with grey set. Marks that go through the ungreyed
    // original keep their colours.
    Unused,
    Transport,
    Happy,
    Challenge,
    Removing
};

// The leading digit is part of the name, so states must match with it. Building, finished and
// opening states are matched by prefix, which lets a suffix follow; the others must match in full.
// "2making" gives Working, while "2making_b" would fall through to Idle. Fields and trees do not
// use the result: DrawField and DrawTree read the state string themselves.
Phase PhaseOf(const std::string& state) {
    if (state.starts_with("1koujichu") || state == "2dev") return Phase::Scaffold;
    if (state.starts_with("2complete")) return Phase::Finished;
    if (state.starts_with("3open")) return Phase::Opening;
    if (state == "0nouse") return Phase::Unused;
    if (state == "2making") return Phase::Working;
    if (state == "3reward" || state == "3harvest") return Phase::Ready;
    if (state == "2transport") return Phase::Transport;
    if (state == "4happy") return Phase::Happy;
    if (state == "challenge") return Phase::Challenge;
    if (state == "2remove") return Phase::Removing;
    return Phase::Idle;
}

// A factor below 1 darkens and one above 1 lightens. The clamp matters for the light tints:
// kWhite's red of 0.97 times 1.08 is 1.0476 and is held at 1.
Rgb Shade(Rgb c, double k) {
    return {std::clamp(c.r * k, 0.0, 1.0), std::clamp(c.g * k, 0.0, 1.0),
            std::clamp(c.b * k, 0.0, 1.0)};
}
// Weighs the channels by how bright they look, then squeezes the result so that neither pure black
// nor pure white is left. Black becomes 0.08, 0.08, 0.1 and full white 0.93, 0.93, 0.95; the extra
// 0.02 of blue gives the grey a cool cast.
Rgb Grey(Rgb c) {
    const double v = 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;
    return {v * 0.85 + 0.08, v * 0.85 + 0.08, v * 0.85 + 0.1};
}

// Drawing in world units, y up, the footprint's centre at the origin.
struct Draw {
    // Borrowed, not owned. Copying a Draw copies this pointer, so a greyed copy paints on the same
    // surface and shares the current path and matrix with the original.
    cairo_t* cr;
    // Needed by Sign alone, which leaves world units to set text in pixels. The shapes get their
    // scale from the context's matrix.
    double s;  // pixels per unit
    // Turns the colours grey as they are set. Routines switch it on in a copy, so the Draw they
    // were given still paints in colour.
    bool grey = false;

    // Applied at the last moment, inside Set, so shading is worked out on the real colour first
    // and the outline of a greyed shape is still darker than its fill.
    Rgb C(Rgb c) const { return grey ? Grey(c) : c; }
    void Set(Rgb c, double a = 1) const {
        const Rgb k = C(c);
        cairo_set_source_rgba(cr, k.r, k.g, k.b, a);
    }
    // Adds a closed outline to the current path and paints nothing; a call to Paint or Fill has to
    // follow. Since the path is only added to, several shapes can be gathered and painted as one.
    void Poly(std::initializer_list<std::pair<double, double>> pts) const {
        bool first = true;
        for (const auto& [x, y] : pts) {
            if (first)
                cairo_move_to(cr, x, y);
            else
                cairo_line_to(cr, x, y);
            // From the second point on the loop draws edges; the first point had to be a move, or
            // an edge would run in from whatever point the path was at.
            first = false;
        }
        cairo_close_path(cr);
    }
    // Fills the current path and outlines it a shade darker.
    void Paint(Rgb c, double line = 0.035) const {
        Set(c);
        // The fill must keep the path, since the stroke below outlines the same shape. The stroke
        // then uses it up, so the next shape starts from an empty path. The line width is in world
        // units: at 64 pixels per unit the default 0.035 is about 2.2 pixels.
        cairo_fill_preserve(cr);
        Set(Shade(c, 0.5));
        cairo_set_line_width(cr, line);
        cairo_stroke(cr);
    }
    // Like Paint but without an outline, and it can be translucent. Used for shadows, shines and
    // flat details.
    void Fill(Rgb c, double a = 1) const {
        Set(c, a);
        cairo_fill(cr);
    }
    void Ellipse(double x, double y, double rx, double ry) const {
        // The qualifier is needed: inside the class the plain name finds this member and hides the
        // free function.
        Content::Ellipse(cr, x, y, rx, ry);
    }
    void Circle(double x, double y, double r) const { Ellipse(x, y, r, r); }
    // Strokes at once, so it must not be called while a shape is waiting to be painted: that
    // shape's path would be stroked with the line and lost. The round cap extends half the width
    // beyond both ends and stays set for later strokes on the context.
    void Line(double x0, double y0, double x1, double y1, Rgb c, double width) const {
        cairo_move_to(cr, x0, y0);
        cairo_line_to(cr, x1, y1);
        Set(c);
        cairo_set_line_width(cr, width);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_stroke(cr);
    }
    // A diamond of half sizes a, b centred on x, y.
    void Diamond(double x, double y, double a, double b) const {
        Poly({{x - a, y}, {x, y - b}, {x + a, y}, {x, y + b}});
    }
    // An upright box standing on the diamond (x, y, a, b), h high: its two
    // front walls and its top.
    void Box(double x, double y, double a, double b, double h, Rgb wall) const {
        // The base's centre is at y, so the box reaches from y - b at its front corner to y + b +
        // h at the back of its top. The left wall gets 0.92 of the colour, the right 0.75 and the
        // top 1.08, which makes the light fall from the upper left. The hidden back walls are not
        // drawn.
        Poly({{x - a, y}, {x, y - b}, {x, y - b + h}, {x - a, y + h}});
        Paint(Shade(wall, 0.92));
        Poly({{x, y - b}, {x + a, y}, {x + a, y + h}, {x, y - b + h}});
        Paint(Shade(wall, 0.75));
        Diamond(x, y + h, a, b);
        Paint(Shade(wall, 1.08));
    }
    // A gable roof over a box top (x, y + h, a, b): the ridge runs from the
    // back-left edge to the front-right edge, r above the top.
    void Roof(double x, double y, double a, double b, double h, double r, Rgb roof) const {
        // The ridge ends stand over the midpoints of two opposite edges of the box top. The edge
        // from the left corner (x - a, top) to the back corner (x, top + b) has its middle at (x -
        // a/2, top + b/2), and lifting that by r gives the first end. The highest point of the
        // roof is therefore top + b/2 + r, a sum DrawHouse repeats to place its marks.
        const double top = y + h;
        const double m1x = x - a / 2, m1y = top + b / 2 + r;  // ridge, back-left
        const double m2x = x + a / 2, m2y = top - b / 2 + r;  // ridge, front-right
        // Back slope, front slope, gable end.
        Poly({{x, top + b}, {x + a, top}, {m2x, m2y}, {m1x, m1y}});
        // The back slope goes first because the front slope, which shares the ridge, may overlap
        // it. The three shades keep the faces apart.
        Paint(Shade(roof, 0.8));
        Poly({{x - a, top}, {x, top - b}, {m2x, m2y}, {m1x, m1y}});
        Paint(roof);
        Poly({{x, top - b}, {x + a, top}, {m2x, m2y}});
        Paint(Shade(roof, 0.65));
    }
    // A door on the left wall of a box (fraction t along the wall).
    void Door(double x, double y, double a, double b, double t, double w, double h, Rgb c) const {
        // The left wall runs from the outer corner (t = 0) to the front corner (t = 1), going down
        // by b on the way, so the sill slopes with it. t is the door's middle and w its width,
        // both shares of the wall, while h is in world units. With t = 0.5 and w = 0.22 the door
        // covers 0.39 to 0.61 of the wall.
        const double x0 = x - a + a * (t - w / 2), y0 = y - b * (t - w / 2);
        const double x1 = x - a + a * (t + w / 2), y1 = y - b * (t + w / 2);
        Poly({{x0, y0}, {x1, y1}, {x1, y1 + h}, {x0, y0 + h}});
        Paint(c, 0.03);
    }
    // A window on the right wall (fraction t along it, at height z).
    void Window(double x, double y, double a, double b, double t, double z, double w, double h,
                Rgb glass) const {
        // On this wall t counts from the front corner outwards, the opposite end from a door's,
        // and the base rises with it. With t = 0.3 and w = 0.2 the pane covers 0.2 to 0.4 of the
        // wall; z lifts it off the ground.
        const double x0 = x + a * (t - w / 2), y0 = y - b + b * (t - w / 2) + z;
        const double x1 = x + a * (t + w / 2), y1 = y - b + b * (t + w / 2) + z;
        Poly({{x0, y0}, {x1, y1}, {x1, y1 + h}, {x0, y0 + h}});
        Paint(glass, 0.03);
    }
    void Star(double x, double y, double r, Rgb c) const {
        // Ten corners 36 degrees apart, alternately at the full radius and at 0.45 of it. Starting
        // at 90 degrees with y up puts a point at the top.
        for (int i = 0; i < 10; ++i) {
            const double ang = M_PI / 2 + i * M_PI / 5, k = i % 2 ? r * 0.45 : r;
            const double px = x + k * std::cos(ang), py = y + k * std::sin(ang);
            if (i == 0)
                cairo_move_to(cr, px, py);
            else
                cairo_line_to(cr, px, py);
        }
        cairo_close_path(cr);
        Paint(c, 0.025);
    }
    void Heart(double x, double y, double r, Rgb c) const {
        // Starts at the tip, r below the centre, climbs round the left lobe to the notch 0.45 r
        // above the centre, then returns down the right lobe as its mirror image.
        cairo_move_to(cr, x, y - r);
        cairo_curve_to(cr, x - r * 1.6, y + r * 0.2, x - r * 0.6, y + r * 1.3, x, y + r * 0.45);
        cairo_curve_to(cr, x + r * 0.6, y + r * 1.3, x + r * 1.6, y + r * 0.2, x, y - r);
        cairo_close_path(cr);
        Paint(c, 0.025);
    }
    // The three circles are filled as one path. Filling them one by one would lay the translucent
    // colour on twice where they overlap and show the seams.
    void Puff(double x, double y, double r, Rgb c, double a) const {
        Circle(x, y, r);
        Circle(x + r * 0.8, y + r * 0.2, r * 0.75);
        Circle(x - r * 0.75, y + r * 0.15, r * 0.7);
        Fill(c, a);
    }
};

// The shared palette. These colours recur across unrelated drawings, kGold for instance in wheat,
// stars, bells and clasps, so a change to one shows in many pictures.
const Rgb kSoil{0.55, 0.37, 0.22}, kLeaf{0.3, 0.62, 0.25}, kWood{0.62, 0.43, 0.25},
    kStone{0.63, 0.63, 0.66}, kWhite{0.97, 0.96, 0.93}, kGold{0.96, 0.78, 0.2},
    kRed{0.85, 0.25, 0.22}, kGlass{0.62, 0.82, 0.95}, kDirt{0.8, 0.7, 0.5};

// The colour of a product (crops, fruit, goods), and a small picture of it.
Rgb ProductColour(const std::string& code) {
    // Colours crops, tree fruit and the simple goods alike, so a fruit on the tree matches the one
    // in the bubble. Any code not listed goes to ColourOf, so a new product gets a colour without
    // an entry here.
    if (code == "wheat") return kGold;
    if (code == "carrot") return {0.95, 0.5, 0.12};
    if (code == "apple") return {0.88, 0.16, 0.18};
    if (code == "orange") return {0.98, 0.6, 0.1};
    if (code == "egg") return {0.99, 0.95, 0.85};
    if (code == "milk") return kWhite;
    if (code == "bread" || code == "cookie") return {0.83, 0.58, 0.3};
    if (code == "shell") return {0.98, 0.8, 0.8};
    return ColourOf(code);
}

// Goods, tools, materials and wardrobe pieces other than produce, each drawn
// as itself in a box of half size r around (x, y), y up. False for a code
// without a drawing.
bool Thing(const Draw& d, const std::string& code, double x, double y, double r) {
    // Offsets are written as multiples of r from the centre, so the same drawing serves a small
    // bubble and a full picture. The codes are matched exactly, and one drawn here must also be
    // listed in HasDrawing, or ProductPicture shows a sack for it.
    cairo_t* cr = d.cr;
    const Rgb steel{0.7, 0.72, 0.76}, skin{0.98, 0.84, 0.72}, straw{0.93, 0.8, 0.45};
    // Adds a rectangle given in multiples of r to the path and leaves the painting to the caller,
    // so it can be painted with or without an outline.
    auto rect = [&](double x0, double y0, double x1, double y1) {
        d.Poly({{x + r * x0, y + r * y0},
                {x + r * x1, y + r * y0},
                {x + r * x1, y + r * y1},
                {x + r * x0, y + r * y1}});
    };
    // A wide dark line with a narrower light one on top gives an outlined stick: widths of 0.2 r
    // and 0.12 r leave a rim of 0.04 r on both sides.
    auto handle = [&](double x0, double y0, double x1, double y1, Rgb c) {
        d.Line(x + r * x0, y + r * y0, x + r * x1, y + r * y1, Shade(c, 0.6), r * 0.2);
        d.Line(x + r * x0, y + r * y0, x + r * x1, y + r * y1, c, r * 0.12);
    };
    auto basket = [&](Rgb c, bool flower) {
        // An arc is joined by a straight line to the current point if there is one; starting a new
        // sub-path prevents that. With y up, the angles 0 to pi are the upper half, which makes
        // the handle. It is stroked before the body so that the body covers its ends.
        cairo_new_sub_path(cr);
        cairo_arc(cr, x, y - r * 0.05, r * 0.55, 0, M_PI);
        cairo_set_line_width(cr, r * 0.12);
        d.Set(Shade(c, 0.7));
        cairo_stroke(cr);
        d.Poly({{x - r * 0.8, y - r * 0.05},
                {x + r * 0.8, y - r * 0.05},
                {x + r * 0.6, y - r * 0.85},
                {x - r * 0.6, y - r * 0.85}});
        d.Paint(c, 0.03);
        // Two bands of weave that follow the tapering sides. The half width shrinks from 0.8 r to
        // 0.6 r over a drop of 0.8 r, a quarter of the drop, so a band 0.27 r lower is about 0.07
        // r shorter at each end: 0.73 r, then 0.66 r.
        for (int i = 1; i <= 2; ++i)
            d.Line(x - r * (0.8 - i * 0.07), y - r * (0.05 + i * 0.27), x + r * (0.8 - i * 0.07),
                   y - r * (0.05 + i * 0.27), Shade(c, 0.75), r * 0.06);
        if (flower) d.Star(x + r * 0.35, y + r * 0.05, r * 0.28, {0.96, 0.55, 0.7});
    };
    if (code == "chicken_feed" || code == "cow_feed") {
        // A sack of feed, open, its grains or hay showing.
        const Rgb sack = code == "chicken_feed" ? Rgb{0.9, 0.82, 0.62} : Rgb{0.72, 0.84, 0.55};
        // The sack's outline is left open at the top in shape but closed by a straight edge; the
        // ellipse painted next covers that edge and becomes the mouth.
        cairo_move_to(cr, x - r * 0.5, y + r * 0.45);
        cairo_curve_to(cr, x - r * 0.95, y, x - r * 0.8, y - r * 0.9, x, y - r * 0.9);
        cairo_curve_to(cr, x + r * 0.8, y - r * 0.9, x + r * 0.95, y, x + r * 0.5, y + r * 0.45);
        cairo_close_path(cr);
        d.Paint(sack, 0.03);
        d.Ellipse(x, y + r * 0.45, r * 0.5, r * 0.18);
        d.Paint(code == "chicken_feed" ? kGold : Rgb{0.55, 0.75, 0.3}, 0.02);
        if (code == "chicken_feed") {
            d.Star(x, y - r * 0.25, r * 0.3, {0.95, 0.7, 0.25});
        } else {
            // Three stalks start inside the mouth and spread outwards, their offsets growing from
            // 0.2 r to 0.35 r.
            for (int i = -1; i <= 1; ++i)
                d.Line(x + i * r * 0.2, y + r * 0.45, x + i * r * 0.35, y + r * 0.85,
                       {0.6, 0.78, 0.3}, r * 0.08);
            d.Heart(x, y - r * 0.35, r * 0.25, {0.95, 0.95, 0.95});
        }
    } else if (code == "milkshake") {
        // A tall glass, pink shake with cream on top and a straw.
        d.Line(x + r * 0.1, y + r * 0.4, x + r * 0.45, y + r * 1.0, kRed, r * 0.09);
        // Painted after the straw, so the glass hides the straw's lower end and it seems to stand
        // in the drink.
        d.Poly({{x - r * 0.45, y + r * 0.45},
                {x + r * 0.45, y + r * 0.45},
                {x + r * 0.3, y - r * 0.95},
                {x - r * 0.3, y - r * 0.95}});
        d.Paint({0.98, 0.7, 0.78}, 0.03);
        d.Puff(x - r * 0.12, y + r * 0.5, r * 0.25, kWhite, 1);
        d.Circle(x + r * 0.15, y + r * 0.78, r * 0.12);
        d.Fill(kRed);
    } else if (code == "basket") {
        basket({0.8, 0.6, 0.35}, false);
    } else if (code == "hand_basket") {
        basket({0.88, 0.7, 0.45}, true);
    } else if (code == "scoop") {
        handle(0.55, 0.9, -0.05, 0.0, kWood);
        d.Poly({{x - r * 0.25, y + r * 0.15},
                {x + r * 0.15, y - r * 0.2},
                {x - r * 0.35, y - r * 0.95},
                {x - r * 0.8, y - r * 0.55}});
        d.Paint(steel, 0.03);
    } else if (code == "pickel") {
        handle(-0.6, -0.9, 0.2, 0.55, kWood);
        cairo_new_sub_path(cr);
        cairo_arc(cr, x + r * 0.1, y - r * 0.2, r * 0.95, M_PI * 0.22, M_PI * 0.72);
        d.Set(Shade(steel, 0.5));
        cairo_set_line_width(cr, r * 0.28);
        // The arc is stroked twice from one path, first wide and dark, then narrower in steel,
        // which leaves a dark rim. The first stroke has to preserve the path for the second.
        cairo_stroke_preserve(cr);
        d.Set(steel);
        cairo_set_line_width(cr, r * 0.18);
        cairo_stroke(cr);
    } else if (code == "rake") {
        handle(0, -0.95, 0, 0.35, kWood);
        rect(-0.75, 0.3, 0.75, 0.5);
        d.Paint(steel, 0.03);
        for (int i = -3; i <= 3; ++i)
            d.Line(x + i * r * 0.23, y + r * 0.5, x + i * r * 0.23, y + r * 0.9, Shade(steel, 0.8),
                   r * 0.09);
    } else if (code == "joro") {
        // A watering can: body, spout and handle.
        d.Line(x + r * 0.35, y - r * 0.1, x + r * 0.95, y + r * 0.55, {0.3, 0.62, 0.4}, r * 0.16);
        cairo_new_sub_path(cr);
        cairo_arc(cr, x - r * 0.2, y + r * 0.2, r * 0.45, M_PI * 0.1, M_PI * 0.95);
        d.Set({0.25, 0.5, 0.32});
        cairo_set_line_width(cr, r * 0.12);
        cairo_stroke(cr);
        // The can's body comes after the spout and handle and covers the ends where they join it.
        rect(-0.75, -0.85, 0.4, 0.25);
        d.Paint({0.4, 0.75, 0.5}, 0.03);
        d.Circle(x + r * 0.95, y + r * 0.6, r * 0.14);
        d.Paint({0.4, 0.75, 0.5}, 0.02);
    } else if (code == "propeller") {
        for (int i = 0; i < 3; ++i) {
            const double a = M_PI / 2 + i * 2 * M_PI / 3;
            // The blade is turned about the hub, so the origin moves to (x, y) before the
            // rotation. Restoring brings back the matrix but keeps the path, whose points were
            // already placed, so Paint outlines the turned blade in the ordinary units. Without
            // the restore the next blade's turn would add to this one.
            cairo_save(cr);
            cairo_translate(cr, x, y);
            cairo_rotate(cr, a);
            d.Ellipse(r * 0.5, 0, r * 0.48, r * 0.2);
            cairo_restore(cr);
            d.Paint({0.95, 0.6, 0.25}, 0.03);
        }
        d.Circle(x, y, r * 0.18);
        d.Paint(steel, 0.03);
    } else if (code == "tank") {
        rect(-0.55, -0.8, 0.55, 0.65);
        d.Paint({0.55, 0.68, 0.85}, 0.03);
        d.Ellipse(x, y + r * 0.65, r * 0.55, r * 0.18);
        d.Paint({0.65, 0.78, 0.92}, 0.03);
        rect(-0.15, 0.75, 0.15, 0.95);
        d.Paint(steel, 0.02);
        d.Line(x - r * 0.55, y - r * 0.1, x + r * 0.55, y - r * 0.1, Shade({0.55, 0.68, 0.85}, 0.7),
               r * 0.08);
    } else if (code == "bolt" || code == "screw" || code == "nail") {
        // The three share a shank and differ in thread and head. The nail has no thread, the bolt
        // a six-cornered head, the screw and the nail a flat ellipse.
        const bool nail = code == "nail";
        rect(-0.12, -0.9, 0.12, 0.45);
        d.Paint(steel, 0.03);
        if (!nail)
            for (int i = 0; i < 4; ++i)
                d.Line(x - r * 0.14, y - r * (0.75 - i * 0.3), x + r * 0.14,
                       y - r * (0.6 - i * 0.3), Shade(steel, 0.6), r * 0.05);
        if (code == "bolt") {
            d.Poly({{x - r * 0.45, y + r * 0.45},
                    {x + r * 0.45, y + r * 0.45},
                    {x + r * 0.55, y + r * 0.7},
                    {x + r * 0.45, y + r * 0.95},
                    {x - r * 0.45, y + r * 0.95},
                    {x - r * 0.55, y + r * 0.7}});
        } else {
            d.Ellipse(x, y + r * 0.55, nail ? r * 0.35 : r * 0.45, r * 0.16);
        }
        // Paints whichever head the branches above left in the path, so both must end with a path
        // that is still unpainted.
        d.Paint(Shade(steel, 1.1), 0.03);
        if (code == "screw")
            d.Line(x - r * 0.25, y + r * 0.55, x + r * 0.25, y + r * 0.55, Shade(steel, 0.5),
                   r * 0.07);
    } else if (code == "plank") {
        d.Poly({{x - r * 0.95, y - r * 0.2},
                {x + r * 0.6, y - r * 0.75},
                {x + r * 0.95, y - r * 0.35},
                {x - r * 0.6, y + r * 0.2}});
        d.Paint(kWood, 0.03);
        d.Line(x - r * 0.6, y - r * 0.2, x + r * 0.5, y - r * 0.6, Shade(kWood, 0.75), r * 0.05);
        d.Circle(x - r * 0.65, y - r * 0.02, r * 0.05);
        d.Fill(Shade(kWood, 0.5));
        d.Circle(x + r * 0.65, y - r * 0.45, r * 0.05);
        d.Fill(Shade(kWood, 0.5));
    } else if (code == "duct_tape") {
        d.Ellipse(x, y, r * 0.85, r * 0.8);
        d.Paint({0.72, 0.74, 0.78}, 0.03);
        d.Ellipse(x, y, r * 0.4, r * 0.38);
        d.Paint({0.9, 0.82, 0.65}, 0.03);
        d.Poly({{x + r * 0.6, y - r * 0.55},
                {x + r * 1.0, y - r * 0.95},
                {x + r * 0.75, y - r * 0.2}});
        d.Paint({0.72, 0.74, 0.78}, 0.02);
    } else if (code == "panel") {
        rect(-0.85, -0.6, 0.85, 0.6);
        d.Paint({0.25, 0.4, 0.7}, 0.04);
        for (int i = -1; i <= 1; ++i)
            d.Line(x + i * r * 0.42, y - r * 0.6, x + i * r * 0.42, y + r * 0.6, {0.7, 0.8, 0.95},
                   r * 0.04);
        d.Line(x - r * 0.85, y, x + r * 0.85, y, {0.7, 0.8, 0.95}, r * 0.04);
    } else if (code == "hat_straw") {
        d.Ellipse(x, y - r * 0.2, r * 0.95, r * 0.35);
        d.Paint(straw, 0.03);
        // Closing the upper half circle gives the crown a flat base on the brim. The red band is
        // filled after it, so it lies across the crown.
        cairo_new_sub_path(cr);
        cairo_arc(cr, x, y - r * 0.15, r * 0.5, 0, M_PI);
        cairo_close_path(cr);
        d.Paint(Shade(straw, 1.05), 0.03);
        rect(-0.5, -0.15, 0.5, 0.05);
        d.Fill(kRed);
    } else if (code == "hair_short") {
        const Rgb hair{0.55, 0.34, 0.2};
        d.Circle(x, y + r * 0.05, r * 0.75);
        d.Paint(hair, 0.03);
        d.Ellipse(x, y - r * 0.2, r * 0.5, r * 0.45);
        d.Fill(skin);
        // The fringe is painted over the face. The face in turn covers most of the hair circle,
        // which is what leaves hair round its edge.
        d.Poly({{x - r * 0.55, y + r * 0.2},
                {x + r * 0.55, y + r * 0.2},
                {x + r * 0.3, y - r * 0.05},
                {x, y + r * 0.1},
                {x - r * 0.3, y - r * 0.05}});
        d.Fill(hair);
    } else if (code == "face_smile" || code == "skin_light") {
        const Rgb tone = code == "skin_light" ? Rgb{1.0, 0.88, 0.78} : skin;
        d.Circle(x, y, r * 0.8);
        d.Paint(tone, 0.03);
        if (code == "face_smile") {
            for (int s : {-1, 1}) {
                d.Ellipse(x + s * r * 0.28, y + r * 0.15, r * 0.08, r * 0.13);
                d.Fill({0.25, 0.2, 0.2});
                d.Ellipse(x + s * r * 0.45, y - r * 0.15, r * 0.13, r * 0.08);
                d.Fill({0.98, 0.6, 0.6}, 0.8);
            }
            // The angles from 1.15 pi to 1.85 pi lie below the centre when y is up, so the arc
            // curves downwards as a smile.
            cairo_new_sub_path(cr);
            cairo_arc(cr, x, y - r * 0.05, r * 0.3, M_PI * 1.15, M_PI * 1.85);
            d.Set({0.6, 0.25, 0.25});
            cairo_set_line_width(cr, r * 0.08);
            cairo_stroke(cr);
        } else {
            d.Heart(x, y - r * 0.05, r * 0.3, {1.0, 0.95, 0.92});
        }
    } else if (code == "dress_overall") {
        const Rgb denim{0.3, 0.48, 0.78};
        d.Line(x - r * 0.35, y + r * 0.15, x - r * 0.4, y + r * 0.9, denim, r * 0.14);
        d.Line(x + r * 0.35, y + r * 0.15, x + r * 0.4, y + r * 0.9, denim, r * 0.14);
        d.Poly({{x - r * 0.4, y + r * 0.3},
                {x + r * 0.4, y + r * 0.3},
                {x + r * 0.45, y - r * 0.1},
                {x + r * 0.6, y - r * 0.95},
                {x + r * 0.08, y - r * 0.95},
                {x, y - r * 0.45},
                {x - r * 0.08, y - r * 0.95},
                {x - r * 0.6, y - r * 0.95},
                {x - r * 0.45, y - r * 0.1}});
        d.Paint(denim, 0.03);
        rect(-0.2, -0.05, 0.2, 0.2);
        d.Paint(Shade(denim, 1.2), 0.02);
        for (int s : {-1, 1}) {
            d.Circle(x + s * r * 0.35, y + r * 0.25, r * 0.07);
            d.Fill(kGold);
        }
    } else if (code == "dress_apron") {
        const Rgb cloth{0.98, 0.9, 0.92};
        d.Line(x - r * 0.3, y + r * 0.4, x, y + r * 0.9, {0.95, 0.55, 0.65}, r * 0.1);
        d.Line(x + r * 0.3, y + r * 0.4, x, y + r * 0.9, {0.95, 0.55, 0.65}, r * 0.1);
        d.Poly({{x - r * 0.3, y + r * 0.45},
                {x + r * 0.3, y + r * 0.45},
                {x + r * 0.35, y},
                {x + r * 0.7, y - r * 0.9},
                {x - r * 0.7, y - r * 0.9},
                {x - r * 0.35, y}});
        d.Paint(cloth, 0.03);
        rect(-0.3, -0.55, 0.3, -0.2);
        d.Paint({0.96, 0.7, 0.78}, 0.02);
        d.Heart(x, y + r * 0.2, r * 0.14, {0.95, 0.55, 0.65});
    } else if (code == "necklace_pearl") {
        // Nine pearls along the lower part of an ellipse, from 1.1 pi to 1.9 pi. The fifth, at 1.5
        // pi, is the lowest at 0.35 r - 0.95 r = -0.6 r, and the pendant hangs just under it at
        // -0.75 r.
        for (int i = 0; i <= 8; ++i) {
            const double a = M_PI * (1.1 + i * 0.1);
            d.Circle(x + r * 0.75 * std::cos(a), y + r * 0.35 + r * 0.95 * std::sin(a), r * 0.13);
            d.Paint({0.98, 0.96, 0.94}, 0.02);
        }
        d.Circle(x, y - r * 0.75, r * 0.2);
        d.Paint({0.96, 0.7, 0.8}, 0.02);
    } else if (code == "glasses_round") {
        for (int s : {-1, 1}) {
            d.Circle(x + s * r * 0.45, y, r * 0.35);
            d.Fill(kGlass, 0.6);
            // The circle is built a second time because the fill of the lens used the first path
            // up; this one is stroked as the rim.
            d.Circle(x + s * r * 0.45, y, r * 0.35);
            d.Set({0.35, 0.25, 0.2});
            cairo_set_line_width(cr, r * 0.1);
            cairo_stroke(cr);
        }
        d.Line(x - r * 0.1, y + r * 0.05, x + r * 0.1, y + r * 0.05, {0.35, 0.25, 0.2}, r * 0.08);
    } else if (code == "earring_star") {
        for (int s : {-1, 1}) {
            d.Line(x + s * r * 0.4, y + r * 0.75, x + s * r * 0.4, y + r * 0.2, kGold, r * 0.06);
            d.Circle(x + s * r * 0.4, y + r * 0.8, r * 0.1);
            d.Paint(kGold, 0.02);
            d.Star(x + s * r * 0.4, y - r * 0.2, r * 0.4, {0.98, 0.85, 0.3});
        }
    } else if (code == "bag_pochette") {
        const Rgb bag{0.85, 0.45, 0.55};
        cairo_new_sub_path(cr);
        cairo_arc(cr, x, y - r * 0.1, r * 0.6, 0, M_PI);
        d.Set(Shade(bag, 0.6));
        cairo_set_line_width(cr, r * 0.08);
        cairo_stroke(cr);
        d.Ellipse(x, y - r * 0.45, r * 0.7, r * 0.45);
        d.Paint(bag, 0.03);
        d.Poly({{x - r * 0.7, y - r * 0.4}, {x + r * 0.7, y - r * 0.4}, {x, y - r * 0.65}});
        d.Paint(Shade(bag, 1.12), 0.02);
        d.Circle(x, y - r * 0.62, r * 0.09);
        d.Fill(kGold);
    } else if (code == "cape_red") {
        d.Poly({{x - r * 0.3, y + r * 0.6},
                {x + r * 0.3, y + r * 0.6},
                {x + r * 0.85, y - r * 0.9},
                {x - r * 0.85, y - r * 0.9}});
        d.Paint({0.82, 0.18, 0.2}, 0.03);
        d.Poly({{x - r * 0.45, y + r * 0.55}, {x + r * 0.45, y + r * 0.55}, {x, y + r * 0.25}});
        d.Paint({0.95, 0.85, 0.4}, 0.02);
        d.Circle(x, y + r * 0.55, r * 0.1);
        d.Fill(kGold);
    } else if (code == "bg_meadow") {
        // A view of the meadow: sky, a cloud, green hills.
        rect(-0.95, -0.8, 0.95, 0.8);
        d.Paint({0.62, 0.82, 0.97}, 0.03);
        d.Puff(x - r * 0.3, y + r * 0.45, r * 0.18, kWhite, 1);
        d.Circle(x + r * 0.6, y + r * 0.5, r * 0.16);
        d.Fill(kGold);
        // The hills follow the view's left, lower and right borders exactly, with a curve as the
        // skyline, so they fill the bottom of the frame.
        cairo_move_to(cr, x - r * 0.95, y - r * 0.8);
        cairo_line_to(cr, x - r * 0.95, y - r * 0.1);
        cairo_curve_to(cr, x - r * 0.4, y + r * 0.25, x + r * 0.2, y - r * 0.3, x + r * 0.95,
                       y + r * 0.05);
        cairo_line_to(cr, x + r * 0.95, y - r * 0.8);
        cairo_close_path(cr);
        d.Paint(kLeaf, 0.02);
    } else {
        // Nothing has been added to the path or painted by this point, so Goods can go on and draw
        // the code in its own way.
        return false;
    }
    return true;
}

// Tries the detailed drawings first, then the foods, and ends with a shiny ball in the product's
// colour. That last case also covers shells, cookies and codes nobody has drawn, so a bubble is
// not left empty for an unknown product. Apples and oranges are the same ball with a leaf.
void Goods(const Draw& d, const std::string& code, double x, double y, double r) {
    cairo_t* cr = d.cr;
    if (Thing(d, code, x, y, r)) return;
    const Rgb c = ProductColour(code);
    if (code == "egg") {
        d.Ellipse(x, y, r * 0.7, r * 0.9);
        d.Paint(c, 0.03);
    } else if (code == "milk") {
        d.Poly({{x - r * 0.45, y - r},
                {x + r * 0.45, y - r},
                {x + r * 0.45, y + r * 0.3},
                {x + r * 0.2, y + r * 0.6},
                {x + r * 0.2, y + r},
                {x - r * 0.2, y + r},
                {x - r * 0.2, y + r * 0.6},
                {x - r * 0.45, y + r * 0.3}});
        d.Paint(c, 0.03);
        cairo_rectangle(cr, x - r * 0.45, y - r * 0.5, r * 0.9, r * 0.35);
        d.Fill({0.3, 0.55, 0.9});
    } else if (code == "wheat") {
        // Three stalks share one foot and fan out by half of r to either side, with an ear at the
        // tip of each.
        for (int i = -1; i <= 1; ++i) {
            d.Line(x, y - r, x + i * r * 0.5, y + r * 0.4, {0.75, 0.6, 0.2}, r * 0.12);
            d.Ellipse(x + i * r * 0.55, y + r * 0.55, r * 0.2, r * 0.42);
            d.Paint(c, 0.02);
        }
    } else if (code == "carrot") {
        d.Poly({{x - r * 0.35, y + r * 0.4}, {x + r * 0.35, y + r * 0.4}, {x, y - r}});
        d.Paint(c, 0.03);
        d.Line(x, y + r * 0.4, x - r * 0.3, y + r, kLeaf, r * 0.15);
        d.Line(x, y + r * 0.4, x + r * 0.3, y + r, kLeaf, r * 0.15);
    } else if (code == "bread") {
        d.Ellipse(x, y, r, r * 0.6);
        d.Paint(c, 0.03);
        for (int i = -1; i <= 1; ++i)
            d.Line(x + i * r * 0.4 - r * 0.1, y - r * 0.2, x + i * r * 0.4 + r * 0.15, y + r * 0.3,
                   {0.98, 0.85, 0.6}, r * 0.1);
    } else {
        d.Circle(x, y, r * 0.85);
        d.Paint(c, 0.03);
        d.Circle(x - r * 0.3, y + r * 0.3, r * 0.2);
        d.Fill(kWhite, 0.7);
        if (code == "apple" || code == "orange")
            d.Line(x, y + r * 0.8, x + r * 0.2, y + r * 1.1, kLeaf, r * 0.15);
    }
}

// Goods known by sight; others are drawn as a sack.
bool HasDrawing(const std::string& code) {
    // The codes that Thing or Goods draws as something recognisable, kept by hand beside them. A
    // code missing here becomes a labelled sack in ProductPicture even if it has a drawing; a code
    // listed here without one becomes the plain ball. The search is linear, which is enough for a
    // list this short.
    static const char* const kKnown[] = {
        "egg",           "milk",        "wheat",          "carrot",        "bread",
        "apple",         "orange",      "shell",          "cookie",        "chicken_feed",
        "cow_feed",      "milkshake",   "basket",         "hand_basket",   "scoop",
        "pickel",        "rake",        "joro",           "propeller",     "tank",
        "bolt",          "screw",       "nail",           "plank",         "duct_tape",
        "panel",         "hat_straw",   "hair_short",     "face_smile",    "skin_light",
        "dress_overall", "dress_apron", "necklace_pearl", "glasses_round", "earring_star",
        "bag_pochette",  "cape_red",    "bg_meadow"};
    return std::find(std::begin(kKnown), std::end(kKnown), code) != std::end(kKnown);
}

// A speech bubble holding a product, its tail down to (x, y).
void Bubble(const Draw& d, double x, double y, double r, const std::string& product) {
    // The tail is filled first and without an outline. Its top is at 0.9 r, while the circle's
    // lowest point is at 0.6 r, so the circle covers the join. The whole bubble ends 2.6 r above
    // (x, y), which is why StateMarks keeps 2.7 r free.
    d.Poly({{x - r * 0.25, y + r * 0.9}, {x, y}, {x + r * 0.25, y + r * 0.9}});
    d.Fill(kWhite);
    d.Circle(x, y + r * 1.6, r);
    d.Paint(kWhite, 0.03);
    // No product means a star, which is how the challenge mark is drawn.
    if (product.empty())
        d.Star(x, y + r * 1.6, r * 0.7, kGold);
    else
        Goods(d, product, x, y + r * 1.6, r * 0.65);
}

// A puff with a paler, smaller one above it. The upper one is centred 2 r higher with a radius of
// 0.8 r, so the smoke ends 2.8 r above y; DrawHouse relies on this when it keeps the smoke inside
// the picture.
void Smoke(const Draw& d, double x, double y, double r) {
    d.Puff(x, y, r, {0.92, 0.92, 0.92}, 0.85);
    d.Puff(x + r * 0.7, y + r * 2, r * 0.8, {0.95, 0.95, 0.95}, 0.7);
}

// Poles, boards and a ladder where a building is going up; half a wall in
// the middle.
void Scaffold(const Draw& d, double x, double y, double a, double b, double h, Rgb wall,
              bool halfWall = true) {
    // The unfinished wall stands a little inside the poles, at 0.85 of the footprint, and reaches
    // 0.45 of their height. It is drawn first so that the poles pass in front of it.
    if (halfWall) d.Box(x, y, a * 0.85, b * 0.85, h * 0.45, wall);
    const Rgb pole{0.75, 0.55, 0.3};
    const double w = h * 0.035;
    // The left, front and right corners. The back corner is left out because it would be behind
    // the building.
    const std::pair<double, double> corners[] = {{x - a, y}, {x, y - b}, {x + a, y}};
    for (const auto& [px, py] : corners) d.Line(px, py, px, py + h, pole, w);
    for (const double z : {0.35, 0.7, 1.0}) {
        d.Line(x - a, y + h * z, x, y - b + h * z, pole, w);
        d.Line(x, y - b + h * z, x + a, y + h * z, pole, w);
    }
    // Cross braces and a striped barrier in front.
    d.Line(x - a, y, x, y - b + h * 0.7, pole, w * 0.7);
    d.Line(x + a, y, x, y - b + h * 0.7, pole, w * 0.7);
    // The barrier stands near the middle of the left front side, slightly outside it: that side's
    // middle is at y - 0.5 b and the barrier's at y - 0.6 b.
    const double bx = x - a * 0.5, by = y - b * 0.6;
    d.Poly({{bx - a * 0.3, by + b * 0.3},
            {bx + a * 0.3, by - b * 0.3},
            {bx + a * 0.3, by - b * 0.3 + h * 0.12},
            {bx - a * 0.3, by + b * 0.3 + h * 0.12}});
    d.Paint({0.98, 0.6, 0.1}, 0.02);
    for (const double t : {-0.15, 0.15})
        d.Line(bx + a * t - a * 0.05, by - b * t * 2 + b * 0.1, bx + a * t + a * 0.05,
               by - b * t * 2 + h * 0.12 - b * 0.1, kWhite, h * 0.03);
}

// A gift ribbon round a finished building waiting to be opened.
void Ribbon(const Draw& d, double x, double y, double a, double b, double h) {
    // The upright bands cross the middles of the two front walls, and the level band runs round
    // both at half height. It has to be drawn after the house, since it lies on the walls and its
    // bow stands in front of the roof.
    const Rgb c{0.9, 0.2, 0.45};
    const double w = h * 0.06;
    d.Line(x - a / 2, y - b / 2, x - a / 2, y - b / 2 + h, c, w);
    d.Line(x + a / 2, y - b / 2, x + a / 2, y - b / 2 + h, c, w);
    d.Line(x - a, y + h * 0.5, x, y - b + h * 0.5, c, w);
    d.Line(x, y - b + h * 0.5, x + a, y + h * 0.5, c, w);
    d.Heart(x, y + h + h * 0.05, h * 0.16, c);
}

// A small linear congruential generator with a fixed seed scatters the pieces, so the same state
// gives the same picture. The unsigned product wraps, as the method intends. The low 8 bits are
// dropped because they repeat after few steps in such a generator. What is left becomes a share
// from 0 to 0.999, drawn first for x and then for y.
void Confetti(const Draw& d, double x, double y, double w, double h) {
    std::uint32_t k = 12345;
    const Rgb colours[] = {kRed, kGold, {0.3, 0.6, 0.95}, {0.4, 0.8, 0.4}, {0.9, 0.4, 0.8}};
    for (int i = 0; i < 22; ++i) {
        k = k * 1664525u + 1013904223u;
        const double px = x - w / 2 + w * ((k >> 8) % 1000) / 1000.0;
        k = k * 1664525u + 1013904223u;
        const double py = y + h * ((k >> 8) % 1000) / 1000.0;
        cairo_rectangle(d.cr, px, py, w * 0.03, w * 0.018);
        d.Fill(colours[i % 5]);
    }
    d.Star(x - w * 0.3, y + h * 0.8, w * 0.07, kGold);
    d.Star(x + w * 0.32, y + h * 0.7, w * 0.06, kGold);
}

// A wooden crate packed for the wagon.
void Crate(const Draw& d, double x, double y, double r) {
    // The depth of 0.52 r is close to the ratio of a cell's diamond, 0.4759 / 0.9247 = 0.515, so
    // the crate lies in the same perspective as the ground.
    d.Box(x, y, r, r * 0.52, r * 0.9, kWood);
    d.Line(x - r, y + r * 0.45, x, y - r * 0.52 + r * 0.45, Shade(kWood, 0.6), r * 0.08);
    d.Line(x, y - r * 0.52 + r * 0.45, x + r, y + r * 0.45, Shade(kWood, 0.6), r * 0.08);
}

// The marks a state adds over a standing object whose top is at `top`.
void StateMarks(const Draw& d, Phase phase, double W, double H, double top, double rise,
                const std::string& product) {
    // The bubble's size follows the smaller of the two limits, so neither a narrow nor a low
    // object gets an oversized one.
    const double r = std::min(W * 0.22, rise * 0.16);
    // The picture ends at H + rise, so a tall object's bubble is moved down until it fits. For the
    // home on 2 by 2 cells W and rise are 1.849 and H is 0.952, so r is 0.296 and the limit 2.002.
    // The roof's top is at 2.100, so the bubble starts at 2.002 and ends near 2.772, below the
    // edge at 2.801.
    const double bubbleY = std::min(top, H + rise - r * 2.7);
    switch (phase) {
        case Phase::Ready:
            Bubble(d, W * 0.4, bubbleY, r, product);
            break;
        case Phase::Opening:
            // The confetti falls from just under the upper edge down to 0.6 of the object's
            // height. The lower bound of 0.1 keeps the height positive for an object that nearly
            // fills its picture.
            Confetti(d, 0, top * 0.6, W * 1.6, std::max(0.1, H + rise - top * 0.6 - 0.1));
            break;
        case Phase::Transport:
            Crate(d, W * 0.5, -H * 0.1, W * 0.18);
            break;
        case Phase::Happy:
            d.Heart(-W * 0.35, bubbleY + r, r * 0.7, {0.95, 0.35, 0.5});
            d.Heart(W * 0.3, bubbleY + r * 1.6, r * 0.9, {0.95, 0.35, 0.5});
            break;
        case Phase::Challenge:
            Bubble(d, W * 0.4, bubbleY, r, "");
            break;
        // The remaining phases add nothing here: where they are shown, the object's own routine
        // does it, as with ribbon, smoke, scaffold or grey.
        default:
            break;
    }
}

// A building on the footprint: walls, roof, door and windows, and the marks
// of its state. `a` is the share of the footprint it covers.
struct House {
    // The cover applies to both W and H, so the house keeps the footprint's proportions. The
    // height is a multiple of W, so a bigger footprint also gets a taller house.
    double cover = 0.7, height = 0.5;  // of W
    double roof = 0.3;                 // of W
    Rgb wall{0.95, 0.9, 0.8}, roofColour = kRed;
    // The chimney and the barn door change how DrawHouse builds the front and the roof line; the
    // crossed door replaces the plain one.
    bool chimney = false, barnDoor = false;
};

// The shared routine for homes, workshops, coops and other buildings. cx and cy move the house off
// the footprint's centre, as the coop in a pen needs. W, H and rise still describe the whole
// picture, because they bound the smoke and the marks.
void DrawHouse(const Draw& d, const House& house, Phase phase, double W, double H, double rise,
               const std::string& product, double cx = 0, double cy = 0) {
    const double a = W * house.cover, b = H * house.cover, h = W * house.height;
    if (phase == Phase::Scaffold) {
        // The poles reach halfway up the future roof, so the site hints at the finished height.
        Scaffold(d, cx, cy, a, b, h + W * house.roof * 0.5, house.wall);
        return;
    }
    // The walls, door, windows and roof go through the copy, which may be grey. The ribbon, smoke
    // and marks use the original and stay coloured.
    Draw g = d;
    g.grey = phase == Phase::Unused;
    if (house.chimney) {
        // The whole chimney is drawn behind the house first. The roof then covers its lower part,
        // and the visible top is drawn again afterwards.
        g.Box(cx + a * 0.1, cy + b * 0.5 + h, a * 0.1, b * 0.1, W * house.roof * 1.2, kStone);
    }
    g.Box(cx, cy, a, b, h, house.wall);
    if (house.barnDoor) {
        g.Door(cx, cy, a, b, 0.5, 0.5, h * 0.75, kRed);
        // The diagonals need the door's own corners, so these repeat what Door works out for a
        // middle of 0.5 and a width of 0.5: 0.25 and 0.75 of the wall. The height of 0.75 h must
        // match as well, or the cross leaves the door.
        const double x0 = cx - a + a * 0.25, y0 = cy - b * 0.25, x1 = cx - a + a * 0.75,
                     y1 = cy - b * 0.75;
        g.Line(x0, y0, x1, y1 + h * 0.75, kWhite, h * 0.04);
        g.Line(x0, y0 + h * 0.75, x1, y1, kWhite, h * 0.04);
    } else {
        g.Door(cx, cy, a, b, 0.5, 0.22, h * 0.6, kWood);
    }
    // Lit windows show that work is going on inside.
    const Rgb glass = phase == Phase::Working ? Rgb{1.0, 0.9, 0.5} : kGlass;
    g.Window(cx, cy, a, b, 0.3, h * 0.35, 0.2, h * 0.3, glass);
    g.Window(cx, cy, a, b, 0.7, h * 0.35, 0.2, h * 0.3, glass);
    g.Roof(cx, cy, a, b, h, W * house.roof, house.roofColour);
    if (house.chimney) {
        // The chimney's top shows above the roof.
        g.Box(cx + a * 0.1, cy + b * 0.5 + h + W * house.roof * 0.8, a * 0.1, b * 0.1,
              W * house.roof * 0.4, kStone);
    }
    // The roof's highest point, as Roof builds it: the ridge's back end is half of b above the box
    // top plus the roof's height.
    const double top = cy + h + W * house.roof + b * 0.5;
    // The smoke would start a little above the roof but is held 0.3 W under the picture's upper
    // edge. With a radius of 0.09 W it needs about 0.25 W, so it is not cut off.
    if (phase == Phase::Working)
        Smoke(d, cx + a * 0.15, std::min(top + W * 0.15, H + rise - W * 0.3), W * 0.09);
    if (phase == Phase::Finished) Ribbon(d, cx, cy, a, b, h);
    StateMarks(d, phase, W, H, top, rise, product);
}

void Sign(const Draw& d, const std::string& name, double x, double y, double W) {
    // An object without a name gets no label, so callers need not check.
    if (name.empty()) return;
    double dx = x, dy = y;
    // The position is turned into pixels while the drawing matrix is still in force; after the
    // reset below it could no longer be found. The reset is needed because the drawing's y axis
    // points up, which would turn the letters upside down.
    cairo_user_to_device(d.cr, &dx, &dy);
    // The text's size follows the object but stays between 11 and 15 pixels. For W = 1.849 at 64
    // pixels per unit, 0.2 W would be 23.7 pixels and is held at 15, with about 142 pixels of
    // width for the name.
    const double width = W * 1.2 * d.s, size = std::max(11.0, std::min(15.0, W * 0.2 * d.s));
    cairo_save(d.cr);
    cairo_identity_matrix(d.cr);
    DrawLabel(d.cr, name, dx, dy, width, size);
    cairo_restore(d.cr);
}

// Draws the bed, then reads crop and stage from the state string. "null" is a bare bed and "seed"
// shows seeds. A state with no recognised ending also stays at stage 0 and looks like freshly sown
// soil.
void DrawField(const Draw& d, const MapLook& look, double W, double H) {
    d.Diamond(0, 0, W * 0.94, H * 0.94);
    d.Paint(kSoil, 0.05);
    // Furrows and the plants on them, back row first.
    const auto at = [&](double u, double v) {
        // Turns two shares of the bed into a point. (0, 0) is the left corner, u leads down to the
        // front corner, v up to the back corner, and (1, 1) is the right corner. (0.5, 0.5) comes
        // out as the centre, (0, 0).
        const double a = W * 0.94, b = H * 0.94;
        return std::pair{-a + u * a + v * a, -u * b + v * b};
    };
    for (const double v : {0.2, 0.5, 0.8}) {
        const auto [x0, y0] = at(0.05, v);
        const auto [x1, y1] = at(0.95, v);
        d.Line(x0, y0, x1, y1, Shade(kSoil, 0.75), H * 0.08);
    }
    const std::string& s = look.state;
    if (s == "null") return;
    int stage = 0;
    std::string crop = look.product;
    if (s != "seed") {
        // The state is the crop's name, a digit and a word, and the digit alone sets the stage.
        // For "wheat3grow" the ending "3grow" matches, so the stage is 3, and cutting 4 + 1
        // characters from the 10 leaves "wheat". The crop found this way replaces the product
        // given in the look.
        for (int k = 1; k <= 5; ++k)
            for (const char* step : {"bud", "grow", "young", "aging", "harvest"})
                if (s.ends_with(std::to_string(k) + step)) {
                    stage = k;
                    crop = s.substr(0, s.size() - std::string(step).size() - 1);
                }
    }
    const Rgb ripe = ProductColour(crop);
    // The rows run from v = 0.8, at the back, to 0.2, at the front, and along a row u also moves
    // forwards. Nearer plants are therefore painted over those behind them.
    for (const double v : {0.8, 0.5, 0.2})
        for (const double u : {0.2, 0.5, 0.8}) {
            const auto [x, y] = at(u, v);
            if (stage == 0) {
                d.Ellipse(x, y, W * 0.03, H * 0.04);
                d.Fill(Shade(kSoil, 0.45));
                continue;
            }
            // The plants grow in even steps, from 0.26 H at stage 1 to 0.82 H at stage 5. A
            // field's rise has to leave room for the last stage.
            const double h = H * (0.12 + 0.14 * stage);
            const Rgb green = stage >= 4 && crop == "wheat" ? Rgb{0.7, 0.7, 0.25} : kLeaf;
            // Wheat has a drawing of its own: five stalks that carry ears from stage 4 and turn
            // gold at stage 5. The other crops share one drawing below.
            if (crop == "wheat") {
                const Rgb stalk = stage == 5 ? Rgb{0.85, 0.68, 0.25} : green;
                for (int i = -2; i <= 2; ++i) {
                    d.Line(x + i * W * 0.015, y, x + i * W * 0.035, y + h, stalk, W * 0.02);
                    if (stage >= 4) {
                        d.Ellipse(x + i * W * 0.035, y + h + H * 0.05, W * 0.018, H * 0.08);
                        d.Paint(stage == 5 ? kGold : Rgb{0.8, 0.8, 0.35}, 0.01);
                    }
                }
            } else {
                // The top of the root shows in the soil from stage 4, darker until the crop is
                // ripe. The leaves are drawn after it and spring from the same point.
                if (stage >= 4) {
                    d.Poly({{x - W * 0.04, y + H * 0.02},
                            {x + W * 0.04, y + H * 0.02},
                            {x, y - H * 0.08}});
                    d.Fill(stage == 5 ? ripe : Shade(ripe, 0.8));
                }
                for (int i = -2; i <= 2; ++i)
                    d.Line(x, y, x + i * W * 0.03, y + h * (1 - std::abs(i) * 0.15), kLeaf,
                           W * 0.025);
                // Crops other than the carrot also show a ripe ball among the leaves; a carrot's
                // ripeness is seen at the root alone.
                if (stage == 5 && crop != "carrot") {
                    d.Circle(x, y + h * 0.7, W * 0.045);
                    d.Paint(ripe, 0.01);
                }
            }
        }
}

// A full tree's trunk height and crown radius.
std::pair<double, double> CrownOf(double W, double rise) {
    // Shared by DrawTree and ProductPlaces, so the places for products follow the crown that is
    // drawn. The crown is bounded by width and by height. With the rise RiseOf gives a tree, 1.45
    // W, the second limit decides: 0.36 * 1.45 = 0.522 W against 0.62 W.
    return {rise * 0.42, std::min(W * 0.62, rise * 0.36)};
}

// Goes by the tree's own states, not by Phase. The empty hole, seedling, stump and bare tree
// return early; what remains is a crown with its size, leaf colour and fruit chosen by state. Any
// unlisted state shows a full green tree.
void DrawTree(const Draw& d, const MapLook& look, double W, double H, double rise) {
    const std::string& s = look.state;
    const auto [trunkH, canopy] = CrownOf(W, rise);
    d.Ellipse(0, 0, W * 0.45, H * 0.35);
    d.Fill({0.2, 0.35, 0.15}, 0.3);
    if (s == "0null") {
        d.Ellipse(0, 0, W * 0.25, H * 0.2);
        d.Paint(kSoil);
        return;
    }
    if (s == "1plant") {
        d.Ellipse(0, 0, W * 0.22, H * 0.16);
        d.Paint(kSoil);
        d.Line(0, 0, 0, rise * 0.16, kLeaf, W * 0.04);
        d.Ellipse(-W * 0.07, rise * 0.16, W * 0.07, W * 0.035);
        d.Fill(kLeaf);
        d.Ellipse(W * 0.07, rise * 0.18, W * 0.07, W * 0.035);
        d.Fill(kLeaf);
        return;
    }
    const bool small = s == "2bud";
    // A young tree is the full one at 0.55 of its size, so trunk and crown shrink together.
    const double k = small ? 0.55 : 1.0;
    const Rgb bark{0.5, 0.33, 0.18};
    if (s == "7remove") {
        d.Box(0, 0, W * 0.12, H * 0.12, rise * 0.12, bark);
        d.Puff(-W * 0.3, rise * 0.2, W * 0.14, {0.85, 0.78, 0.65}, 0.85);
        d.Puff(W * 0.3, rise * 0.3, W * 0.12, {0.85, 0.78, 0.65}, 0.85);
        return;
    }
    cairo_move_to(d.cr, -W * 0.08 * k, 0);
    cairo_line_to(d.cr, W * 0.08 * k, 0);
    cairo_line_to(d.cr, W * 0.05 * k, trunkH * k + canopy * 0.3);
    cairo_line_to(d.cr, -W * 0.05 * k, trunkH * k + canopy * 0.3);
    cairo_close_path(d.cr);
    d.Paint(bark);
    // The crown's centre sits one crown radius above the trunk's height, both scaled for a young
    // tree.
    const double cy = trunkH * k + canopy * k;
    if (s == "6none") {
        // Bare branches.
        d.Line(0, cy - canopy * 0.4, -canopy * 0.6, cy + canopy * 0.3, bark, W * 0.04);
        d.Line(0, cy - canopy * 0.2, canopy * 0.55, cy + canopy * 0.45, bark, W * 0.04);
        d.Line(0, cy - canopy * 0.2, 0, cy + canopy * 0.6, bark, W * 0.035);
        return;
    }
    const Rgb leaf = s == "5wither" ? Rgb{0.7, 0.55, 0.25} : kLeaf;
    // Three overlapping circles in one path: the fill joins them, while the outline follows each
    // circle and leaves inner arcs that read as foliage.
    d.Circle(-canopy * 0.45 * k, cy - canopy * 0.1 * k, canopy * 0.62 * k);
    d.Circle(canopy * 0.45 * k, cy - canopy * 0.1 * k, canopy * 0.62 * k);
    d.Circle(0, cy + canopy * 0.3 * k, canopy * 0.7 * k);
    d.Paint(leaf, 0.04);
    d.Circle(-canopy * 0.25 * k, cy + canopy * 0.4 * k, canopy * 0.25 * k);
    d.Fill(Shade(leaf, 1.2), 0.6);
    if (s == "4harvest") {
        // The places are shares of the crown's radius, measured from its centre. They need no
        // scale for young trees, because fruit belongs to the harvest state, where the crown has
        // its full size.
        const std::pair<double, double> fruit[] = {{-0.55, -0.1}, {0.5, -0.05}, {-0.1, 0.45},
                                                   {0.25, 0.15},  {-0.35, 0.3}, {0.1, -0.3}};
        for (const auto& [fx, fy] : fruit) {
            d.Circle(canopy * fx, cy + canopy * fy, canopy * 0.16);
            d.Paint(ProductColour(look.product), 0.025);
        }
    }
    if (s == "5wither") {
        d.Ellipse(-W * 0.3, -H * 0.1, W * 0.05, H * 0.04);
        d.Fill(leaf);
        d.Ellipse(W * 0.35, H * 0.05, W * 0.05, H * 0.04);
        d.Fill(leaf);
    }
}

// A cow has its own drawing; any other code is drawn as a bird, white for the chicken and in
// ColourOf's colour otherwise. Sizes follow r, about a third of W, so the animal stays well inside
// its cell. Feeding and being ready are the two phases that change the picture.
void DrawAnimal(const Draw& d, const MapLook& look, Phase phase, double W, double H, double rise) {
    const double r = W * 0.34;
    d.Ellipse(0, 0, r * 1.1, r * 0.4);
    d.Fill({0.1, 0.2, 0.1}, 0.25);
    if (phase == Phase::Working) {
        // A bowl of feed in front.
        d.Ellipse(W * 0.3, -H * 0.2, W * 0.2, H * 0.15);
        d.Paint(kWood, 0.02);
        d.Ellipse(W * 0.3, -H * 0.15, W * 0.15, H * 0.08);
        d.Fill(kGold);
    }
    if (look.code == "cow") {
        for (const double lx : {-0.6, -0.3, 0.3, 0.6})
            d.Line(r * lx, 0, r * lx, r * 0.6, kWhite, r * 0.16);
        d.Ellipse(0, r * 0.85, r * 1.0, r * 0.5);
        d.Paint(kWhite, 0.03);
        d.Ellipse(-r * 0.3, r * 0.95, r * 0.25, r * 0.18);
        d.Fill({0.15, 0.12, 0.1});
        d.Ellipse(r * 0.35, r * 0.75, r * 0.2, r * 0.15);
        d.Fill({0.15, 0.12, 0.1});
        d.Ellipse(r * 0.95, r * 1.05, r * 0.38, r * 0.32);
        d.Paint(kWhite, 0.03);
        d.Ellipse(r * 1.1, r * 0.92, r * 0.22, r * 0.15);
        d.Fill({0.95, 0.7, 0.7});
        d.Line(r * 0.8, r * 1.35, r * 0.7, r * 1.5, {0.85, 0.8, 0.6}, r * 0.08);
        d.Line(r * 1.1, r * 1.35, r * 1.2, r * 1.5, {0.85, 0.8, 0.6}, r * 0.08);
        d.Circle(r * 1.0, r * 1.1, r * 0.05);
        d.Fill({0.1, 0.1, 0.1});
    } else {
        const Rgb body = look.code == "chicken" ? kWhite : ColourOf(look.code);
        d.Line(-r * 0.15, 0, -r * 0.15, r * 0.5, {0.95, 0.7, 0.2}, r * 0.08);
        d.Line(r * 0.15, 0, r * 0.15, r * 0.5, {0.95, 0.7, 0.2}, r * 0.08);
        d.Ellipse(0, r * 0.85, r * 0.6, r * 0.45);
        d.Paint(body, 0.03);
        d.Poly({{-r * 0.55, r * 0.9}, {-r * 0.95, r * 1.3}, {-r * 0.8, r * 0.75}});
        d.Paint(body, 0.03);
        d.Circle(r * 0.45, r * 1.35, r * 0.3);
        d.Paint(body, 0.03);
        d.Circle(r * 0.45, r * 1.7, r * 0.1);
        d.Circle(r * 0.35, r * 1.65, r * 0.09);
        d.Fill(kRed);
        d.Poly({{r * 0.72, r * 1.4}, {r * 0.92, r * 1.32}, {r * 0.72, r * 1.26}});
        d.Fill({0.98, 0.7, 0.1});
        d.Circle(r * 0.55, r * 1.42, r * 0.05);
        d.Fill({0.1, 0.1, 0.1});
    }
    // The bubble's radius is 0.22 W, so it needs 2.6 * 0.22 = 0.572 W above its tip, and the limit
    // leaves 0.6 W. With the rise RiseOf gives an animal the limit is about 0.96 W and the tip
    // sits at 0.578 W, so the bubble is not moved.
    if (phase == Phase::Ready)
        Bubble(d, -W * 0.35, std::min(r * 1.7, H + rise - W * 0.6), W * 0.22, look.product);
}

// An animal house: a yard with a fence and a coop at its back.
void DrawPen(const Draw& d, const MapLook& look, Phase phase, double W, double H, double rise) {
    // The layers go from back to front: yard, rear fence, coop, front fence, feed, marks and name.
    // Moving the coop before the rear fence would put the fence across its walls.
    Draw g = d;
    g.grey = phase == Phase::Unused;
    g.Diamond(0, 0, W * 0.96, H * 0.96);
    g.Paint({0.72, 0.82, 0.45}, 0.04);
    g.Diamond(0, -H * 0.2, W * 0.6, H * 0.5);
    g.Fill(kDirt, 0.7);
    // Back fence.
    const double a = W * 0.95, b = H * 0.95, f = H * 0.5;
    // Nine posts on each of the two rear sides, the first loop term running from the left corner
    // to the back and the second from the back corner to the right. The rails join the same
    // corners at 0.7 of the posts' height.
    for (int i = 0; i <= 8; ++i) {
        const double t = i / 8.0;
        g.Line(-a + a * t, b * t, -a + a * t, b * t + f, kWood, W * 0.025);
        g.Line(a * t, b - b * t, a * t, b - b * t + f, kWood, W * 0.025);
    }
    g.Line(-a, f * 0.7, 0, b + f * 0.7, kWood, W * 0.02);
    g.Line(0, b + f * 0.7, a, f * 0.7, kWood, W * 0.02);
    House house;
    house.cover = 0.38;
    house.height = 0.38;
    house.roof = 0.22;
    house.wall = look.code == "cow_house" ? Rgb{0.8, 0.3, 0.25} : Rgb{0.93, 0.85, 0.65};
    house.roofColour = look.code == "cow_house" ? Rgb{0.35, 0.35, 0.4} : Rgb{0.75, 0.35, 0.2};
    house.barnDoor = true;
    // These three phases are marked for the pen as a whole by the StateMarks call further down.
    // Passing them on to DrawHouse would draw the bubble, crate or confetti a second time round
    // the coop. Others, such as the grey, the scaffold and the lit windows, do belong on the coop.
    const Phase coopPhase =
        phase == Phase::Ready || phase == Phase::Transport || phase == Phase::Opening ? Phase::Idle
                                                                                      : phase;
    DrawHouse(d, house, coopPhase, W, H, rise, look.product, -W * 0.15, H * 0.5);
    // Low front fence.
    for (int i = 0; i <= 8; ++i) {
        // The same posts along the two front sides, but half as high, so the yard behind them
        // stays in view.
        const double t = i / 8.0;
        g.Line(-a + a * t, -b * t, -a + a * t, -b * t + f * 0.5, kWood, W * 0.025);
        g.Line(a * t, -b + b * t, a * t, -b + b * t + f * 0.5, kWood, W * 0.025);
    }
    g.Line(-a, f * 0.4, 0, -b + f * 0.4, kWood, W * 0.02);
    g.Line(0, -b + f * 0.4, a, f * 0.4, kWood, W * 0.02);
    if (phase == Phase::Working) {
        g.Diamond(W * 0.35, -H * 0.25, W * 0.18, H * 0.1);
        g.Paint(kWood, 0.02);
        g.Diamond(W * 0.35, -H * 0.22, W * 0.14, H * 0.06);
        g.Fill(kGold);
    }
    // The top of the coop: its place at 0.5 H, its walls and roof of 0.38 and 0.22 of W, and about
    // half its depth. It repeats the numbers given to the house above and has to change with them.
    const double top = H * 0.5 + W * (0.38 + 0.22) + H * 0.2;
    StateMarks(d, phase == Phase::Idle || phase == Phase::Working ? Phase::Idle : phase, W, H, top,
               rise, look.product);
    Sign(d, look.name, 0, -H * 0.3, W);
}

// The ground's shadow under a building.
void BuildingShadow(const Draw& d, double W, double H) {
    // Meant to be painted before the building, which then covers the middle and leaves a soft rim
    // on the ground.
    d.Ellipse(0, 0, W * 0.7, H * 0.7);
    d.Fill({0.1, 0.2, 0.1}, 0.18);
}

// A round tower: the walls down to the front half of its base ellipse, its
// rings following the same curve, a red dome and a door.
void DrawSilo(const Draw& d, const Draw& g, Phase phase, double W, double H, double rise,
              const std::string& product) {
    // k flattens the base circle into an ellipse, so the round wall seems to stand on the tilted
    // ground. d is for the marks and g, which may be grey, for the tower itself.
    const double r = W * 0.38, h = rise * 0.62, k = 0.5;
    cairo_move_to(g.cr, -r, h);
    cairo_line_to(g.cr, -r, 0);
    // The squeeze applies just while the arc is added, and is undone before the wall goes up to h
    // and before the outline is drawn; otherwise the height would be halved and the line would be
    // uneven. With y up, the angles pi to 2 pi are the near half of the base.
    cairo_save(g.cr);
    cairo_scale(g.cr, 1, k);
    cairo_arc(g.cr, 0, 0, r, M_PI, 2 * M_PI);
    cairo_restore(g.cr);
    cairo_line_to(g.cr, r, h);
    cairo_close_path(g.cr);
    g.Paint({0.75, 0.8, 0.85});
    for (const double z : {0.3, 0.55, 0.8}) {
        // Clears the path so that the ring's arc does not get a line leading into it from an
        // earlier point.
        cairo_new_path(g.cr);
        cairo_save(g.cr);
        cairo_translate(g.cr, 0, h * z);
        cairo_scale(g.cr, 1, k);
        cairo_arc(g.cr, 0, 0, r, M_PI, 2 * M_PI);
        cairo_restore(g.cr);
        g.Set({0.55, 0.6, 0.68});
        cairo_set_line_width(g.cr, W * 0.02);
        cairo_stroke(g.cr);
    }
    cairo_new_sub_path(g.cr);
    cairo_arc(g.cr, 0, h, r, 0, M_PI);
    g.Paint(kRed);
    // The door starts at -r k, the lowest point of the base curve, so it stands on the ground at
    // the front.
    cairo_rectangle(g.cr, -r * 0.22, -r * k, r * 0.44, h * 0.3);
    g.Paint(kWood, 0.03);
    StateMarks(d, phase, W, H, h + r, rise, product);
}

// Takes the Draw that may be grey and no phase, so the mailbox looks the same in the other states.
void DrawMailbox(const Draw& g, double W, double H, double rise) {
    g.Line(0, 0, 0, rise * 0.55, kWood, W * 0.08);
    g.Box(0, rise * 0.5, W * 0.32, H * 0.25, rise * 0.3, kRed);
    g.Line(W * 0.3, rise * 0.6, W * 0.3, rise * 0.9, {0.3, 0.3, 0.3}, W * 0.03);
    cairo_rectangle(g.cr, W * 0.3, rise * 0.8, W * 0.18, rise * 0.1);
    g.Fill(kGold);
}

// Two posts, a beam and a golden bell hanging from it.
void DrawBell(const Draw& g, double W, double rise) {
    // The beam's height, just under the full rise. The bell is measured from it too, so post, beam
    // and bell keep their proportions on any footprint.
    const double t = rise * 0.9;
    g.Line(-W * 0.45, 0, -W * 0.45, t, kWood, W * 0.08);
    g.Line(W * 0.45, 0, W * 0.45, t, kWood, W * 0.08);
    g.Line(-W * 0.6, t, W * 0.6, t, Shade(kWood, 0.8), W * 0.1);
    cairo_move_to(g.cr, -W * 0.25, t * 0.4);
    cairo_curve_to(g.cr, -W * 0.2, t * 0.9, W * 0.2, t * 0.9, W * 0.25, t * 0.4);
    cairo_close_path(g.cr);
    g.Paint(kGold);
    g.Circle(0, t * 0.38, W * 0.06);
    g.Fill(Shade(kGold, 0.6));
}

// The trade wagon: a loaded bed on two wheels and its shaft.
void DrawTradeWagon(const Draw& g, double W, double H, double rise) {
    g.Box(0, H * 0.2, W * 0.6, H * 0.4, rise * 0.3, kWood);
    g.Puff(0, H * 0.2 + rise * 0.35, W * 0.22, kGold, 1);
    // Both wheels are on the left front side. The two values put them at (-0.5 W, 0.1 H) and (-0.1
    // W, -0.3 H), before the small lift, which follows the lower edge of the bed.
    for (const double t : {-0.4, 0.4}) {
        g.Ellipse(-W * 0.3 + W * t * 0.5, -H * 0.1 - H * t * 0.5 + rise * 0.08, W * 0.09,
                  rise * 0.12);
        g.Paint({0.35, 0.25, 0.15}, 0.04);
    }
    g.Line(W * 0.6, H * 0.1, W * 0.75, -H * 0.05, kWood, W * 0.04);
}

// A board's two posts, up to `top`, `half` either side of the middle.
void BoardPosts(const Draw& g, double W, double H, double top, double half) {
    // The posts stop at 0.6 of the top because the panel starts at 0.3 of it and hides their upper
    // ends.
    g.Line(-half * 0.8, -H * 0.1, -half * 0.8, top * 0.6, kWood, W * 0.06);
    g.Line(half * 0.8, -H * 0.1, half * 0.8, top * 0.6, kWood, W * 0.06);
}

// A board being built: its posts standing, its panel still in planks on the
// ground.
void DrawBoardScaffold(const Draw& d, const Draw& g, double W, double H, double rise) {
    // The same height and half width as in DrawBoard, so the posts do not jump when the board is
    // finished. Both routines must be changed together.
    const double t = rise * 0.75, bw = W * 0.7;
    BoardPosts(g, W, H, t, bw);
    for (int i = 0; i < 3; ++i) {
        cairo_rectangle(g.cr, -bw * 0.6, H * 0.05 + i * t * 0.07, bw * 1.2, t * 0.06);
        g.Paint(Shade(kWood, 1.0 + i * 0.08), 0.02);
    }
    // No half wall here, since a board has none; the poles alone frame the site.
    Scaffold(d, 0, H * 0.1, bw * 0.9, H * 0.4, t * 0.9, kWood, false);
}

// The wish board (green) or the mission board (brown) with three notes pinned
// on it.
void DrawBoard(const Draw& d, const Draw& g, const MapLook& look, Phase phase, double W, double H,
               double rise) {
    const double t = rise * 0.75, bw = W * 0.7;
    BoardPosts(g, W, H, t, bw);
    cairo_rectangle(g.cr, -bw, t * 0.3, 2 * bw, t * 0.65);
    g.Paint(look.code == "wish_board" ? Rgb{0.45, 0.62, 0.35} : Rgb{0.72, 0.52, 0.32});
    const Rgb notes[] = {{1, 0.95, 0.6}, {0.75, 0.9, 1}, {1, 0.8, 0.85}};
    for (int i = 0; i < 3; ++i) {
        // The notes are 0.42 bw wide and 0.55 bw apart, which leaves gaps of 0.13 bw. They cover
        // -0.75 to -0.33, -0.2 to 0.22 and 0.35 to 0.77 of bw, inside a panel that reaches from -1
        // to 1.
        const double nx = -bw * 0.75 + i * bw * 0.55;
        cairo_rectangle(g.cr, nx, t * 0.42, bw * 0.42, t * 0.42);
        g.Paint(notes[i], 0.02);
        for (int l = 1; l <= 2; ++l)
            g.Line(nx + bw * 0.07, t * (0.42 + 0.14 * l), nx + bw * 0.35, t * (0.42 + 0.14 * l),
                   {0.5, 0.5, 0.55}, W * 0.015);
        g.Circle(nx + bw * 0.21, t * 0.82, W * 0.025);
        g.Fill(kRed);
    }
    // The band is fitted to the panel, not to the footprint: it starts at a tenth of the board's
    // height and is 0.7 of it tall.
    if (phase == Phase::Finished) Ribbon(d, 0, t * 0.1, bw, H * 0.3, t * 0.7);
    StateMarks(d, phase, W, H, t * 0.95, rise, look.product);
}

// Sand with the sea along one edge (a second wave while it works), a parasol
// and shells, or a scaffold while it is built.
void DrawBeach(const Draw& d, const Draw& g, const MapLook& look, Phase phase, double W, double H,
               double rise) {
    g.Diamond(0, 0, W * 0.96, H * 0.96);
    g.Paint({0.95, 0.88, 0.65}, 0.04);
    // The sea takes the back and right corners of the sand's diamond and ends at a slanted shore.
    // The white line below uses the same two shore points, so moving one means moving the other.
    g.Poly({{0, H * 0.96}, {W * 0.96, 0}, {W * 0.5, -H * 0.05}, {-W * 0.2, H * 0.5}});
    g.Fill(phase == Phase::Working ? Rgb{0.35, 0.65, 0.9} : Rgb{0.45, 0.72, 0.92});
    g.Line(-W * 0.2, H * 0.5, W * 0.5, -H * 0.05, kWhite, W * 0.02);
    if (phase == Phase::Working) g.Line(-W * 0.05, H * 0.62, W * 0.62, H * 0.1, kWhite, W * 0.015);
    g.Line(-W * 0.35, 0, -W * 0.3, rise * 0.55, kWhite, W * 0.02);
    cairo_new_sub_path(g.cr);
    cairo_arc(g.cr, -W * 0.3, rise * 0.5, W * 0.25, 0, M_PI);
    g.Paint({0.95, 0.4, 0.4});
    // Sand, sea and parasol are already in place, so a beach being built shows them with a small
    // scaffold on top. Returning here skips the shells, the ribbon and the marks.
    if (phase == Phase::Scaffold) {
        Scaffold(d, W * 0.1, -H * 0.3, W * 0.25, H * 0.25, rise * 0.4, kWood);
        return;
    }
    Goods(g, "shell", W * 0.1, -H * 0.4, W * 0.07);
    Goods(g, "shell", -W * 0.5, -H * 0.15, W * 0.06);
    if (phase == Phase::Finished) Ribbon(d, 0, 0, W * 0.4, H * 0.4, rise * 0.3);
    StateMarks(d, phase, W, H, rise * 0.6, rise, look.product);
}

// The house a building code stands for: the home, the warehouse, the silo
// being built, any other building in its table colours.
House HouseOf(const std::string& c) {
    // Starts from House's defaults, so a branch sets just what differs. The silo needs no more
    // than a wall colour: a finished one goes to DrawSilo, and this house serves its scaffold,
    // where the wall is what shows.
    House house;
    if (c == "home") {
        house.cover = 0.72;
        house.height = 0.55;
        house.roof = 0.4;
        house.wall = {0.98, 0.93, 0.82};
        house.roofColour = {0.85, 0.35, 0.3};
        house.chimney = true;
    } else if (c == "warehouse") {
        house.cover = 0.8;
        house.height = 0.5;
        house.roof = 0.25;
        house.wall = {0.55, 0.68, 0.8};
        house.roofColour = {0.45, 0.45, 0.5};
        house.barnDoor = true;
    } else if (c == "silo") {
        house.wall = {0.75, 0.8, 0.85};
    } else {
        house.wall = Shade(ColourOf(c), 1.05);
        // The roof is looked up under a key of its own, the code with "/roof" added, so its colour
        // is chosen apart from the walls'.
        house.roofColour = Shade(ColourOf(c + "/roof"), 0.8);
    }
    return house;
}

// Picks the drawing by code. The order matters where a phase changes the choice: a silo being
// built falls through to the house scaffold, and a board being built must be caught before the
// finished board. The name is written last, so it lies over the drawing.
void DrawBuilding(const Draw& d, const MapLook& look, Phase phase, double W, double H,
                  double rise) {
    const std::string& c = look.code;
    Draw g = d;
    g.grey = phase == Phase::Unused;
    // A building site has no shadow, because the walls that would cast it are not there yet.
    if (phase != Phase::Scaffold) BuildingShadow(d, W, H);
    if (c == "silo" && phase != Phase::Scaffold) {
        DrawSilo(d, g, phase, W, H, rise, look.product);
    } else if (c == "mailbox") {
        DrawMailbox(g, W, H, rise);
    } else if (c == "bell") {
        DrawBell(g, W, rise);
    } else if (c == "wagon") {
        DrawTradeWagon(g, W, H, rise);
    } else if ((c == "wish_board" || c == "multi_board") && phase == Phase::Scaffold) {
        DrawBoardScaffold(d, g, W, H, rise);
    } else if (c == "wish_board" || c == "multi_board") {
        DrawBoard(d, g, look, phase, W, H, rise);
    } else if (c == "beach") {
        DrawBeach(d, g, look, phase, W, H, rise);
    } else {
        DrawHouse(d, HouseOf(c), phase, W, H, rise, look.product);
    }
    Sign(d, look.name, 0, -H * 0.3, W);
}

void DrawWorkshop(const Draw& d, const MapLook& look, Phase phase, double W, double H,
                  double rise) {
    // Unlike a building, a workshop has a chimney whatever its code. DrawHouse handles grey,
    // scaffold, smoke and marks, so just the colours and the barn door are chosen here.
    House house;
    house.cover = 0.75;
    house.height = 0.5;
    house.roof = 0.32;
    house.chimney = true;
    if (look.code == "bakery_house") {
        house.wall = {0.98, 0.88, 0.75};
        house.roofColour = {0.6, 0.35, 0.2};
    } else if (look.code == "feed_mill") {
        house.wall = {0.85, 0.8, 0.6};
        house.roofColour = {0.3, 0.5, 0.3};
        house.barnDoor = true;
    } else {
        house.wall = Shade(ColourOf(look.code), 1.05);
        house.roofColour = Shade(ColourOf(look.code + "/roof"), 0.8);
    }
    if (phase != Phase::Scaffold) BuildingShadow(d, W, H);
    DrawHouse(d, house, phase, W, H, rise, look.product);
    Sign(d, look.name, 0, -H * 0.3, W);
}

void DrawObstacle(const Draw& d, const MapLook& look, Phase phase, double W, double H,
                  double rise) {
    const std::string& c = look.code;
    // An obstacle being cleared shrinks to 0.6 of its size. The dust added at the end is not
    // shrunk, so it rises beside the smaller object.
    const double k = phase == Phase::Removing ? 0.6 : 1.0;
    d.Ellipse(0, 0, W * 0.6 * k, H * 0.45 * k);
    d.Fill({0.1, 0.2, 0.1}, 0.25);
    if (c == "tree_a") {
        d.Line(0, 0, 0, rise * 0.3 * k, {0.45, 0.3, 0.15}, W * 0.12);
        // Three tiers from the lowest up, each narrower and painted over the one below. They start
        // at 0.2, 0.42 and 0.64 of the rise and are 0.35 tall, so the tip is at 0.99, just within
        // the rise.
        for (int i = 0; i < 3; ++i) {
            const double y0 = rise * (0.2 + 0.22 * i) * k, w = W * (0.62 - 0.15 * i) * k;
            d.Poly({{-w, y0}, {w, y0}, {0, y0 + rise * 0.35 * k}});
            d.Paint({0.2, 0.5, 0.3}, 0.03);
        }
    } else if (c == "mushroom_a") {
        // Listed from back to front by falling y, so the nearest cap is painted last.
        const std::pair<double, double> at[] = {{-0.3, 0.1}, {0.25, -0.05}, {0.0, -0.25}};
        for (const auto& [x, y] : at) {
            const double r = W * 0.2 * k;
            cairo_rectangle(d.cr, W * x - r * 0.3, H * y, r * 0.6, r * 1.0);
            d.Paint(kWhite, 0.02);
            cairo_new_sub_path(d.cr);
            cairo_arc(d.cr, W * x, H * y + r, r, 0, M_PI);
            d.Paint({0.85, 0.3, 0.25});
            d.Circle(W * x - r * 0.35, H * y + r * 1.4, r * 0.15);
            d.Fill(kWhite);
        }
    } else if (look.kind == MapKind::Obstacle && c != "smallrock_a" &&
               c.find("rock") == std::string::npos) {
        // A patch of tall grass.
        d.Diamond(0, 0, W * 0.85 * k, H * 0.85 * k);
        d.Fill({0.42, 0.6, 0.28});
        // Its own fixed seed, so the patch looks the same in each build and does not depend on
        // other drawings. Any obstacle code that is neither the tree nor the mushroom and does not
        // contain "rock" arrives here.
        std::uint32_t h = 777;
        for (int i = 0; i < 28; ++i) {
            h = h * 1664525u + 1013904223u;
            const double u = ((h >> 8) % 1000) / 1000.0;
            h = h * 1664525u + 1013904223u;
            const double v = ((h >> 8) % 1000) / 1000.0;
            // Two shares between 0 and 1 become a point in a diamond of 0.8 of the footprint, by
            // the same rule as the field's. The roots thus stay inside the green patch, which
            // covers 0.85.
            const double x = (-0.8 + 0.8 * u + 0.8 * v) * W * k, y = (-0.8 * u + 0.8 * v) * H * k;
            const double len = rise * 0.45 * k;
            d.Line(x, y, x - W * 0.04, y + len, {0.3, 0.55, 0.2}, W * 0.03);
            d.Line(x, y, x + W * 0.05, y + len * 0.8, {0.35, 0.65, 0.25}, W * 0.03);
        }
    } else {
        // A large stone with a smaller, darker one in front of it and a pale highlight on the
        // first.
        d.Ellipse(-W * 0.15, rise * 0.2 * k, W * 0.45 * k, rise * 0.28 * k);
        d.Paint(kStone, 0.04);
        d.Ellipse(W * 0.3, rise * 0.1 * k, W * 0.28 * k, rise * 0.18 * k);
        d.Paint(Shade(kStone, 0.9), 0.04);
        d.Ellipse(-W * 0.25, rise * 0.3 * k, W * 0.15 * k, rise * 0.07 * k);
        d.Fill(kWhite, 0.5);
    }
    if (phase == Phase::Removing) {
        d.Puff(-W * 0.4, rise * 0.35, W * 0.16, {0.88, 0.82, 0.7}, 0.9);
        d.Puff(W * 0.35, rise * 0.5, W * 0.14, {0.88, 0.82, 0.7}, 0.9);
    }
}

// Legs, a slatted seat and a back rest along the left-right axis.
void DrawBench(const Draw& d, double W, double H, double rise) {
    // len is half the seat's length. The right end lies lower than the left throughout, in legs,
    // seat and slats alike, which makes the bench follow the slant of the ground.
    const double seat = rise * 0.28, len = W * 0.6;
    for (const double t : {-0.85, 0.85}) {
        d.Line(len * t, -H * 0.1 - H * 0.1 * t, len * t, seat, {0.3, 0.3, 0.32}, W * 0.05);
        // The rear legs run on above the seat and carry the slats of the back rest.
        d.Line(len * t, H * 0.15 - H * 0.1 * t, len * t, seat + rise * 0.35, {0.3, 0.3, 0.32},
               W * 0.05);
    }
    d.Poly({{-len, seat + H * 0.1},
            {len, seat - H * 0.1},
            {len, seat + H * 0.12},
            {-len, seat + H * 0.32}});
    d.Paint(kWood, 0.03);
    for (const double z : {0.45, 0.62})
        d.Line(-len, seat + rise * z + H * 0.2, len, seat + rise * z, Shade(kWood, 0.9),
               rise * 0.12);
}

// Soil with three rows of three flowers.
void DrawFlowerBed(const Draw& d, double W, double H, double rise) {
    d.Diamond(0, 0, W * 0.9, H * 0.9);
    d.Paint(kSoil, 0.04);
    const Rgb petals[] = {{0.95, 0.4, 0.5}, {0.98, 0.85, 0.3}, {0.7, 0.5, 0.95}};
    int i = 0;
    // Back row first, so that nearer flowers overlap those behind. The colour advances with each
    // flower and a row has three, so the flowers at the same u share a colour in all rows.
    for (const double v : {0.75, 0.5, 0.25})
        for (const double u : {0.25, 0.5, 0.75}) {
            const double x = (-0.9 + 0.9 * u + 0.9 * v) * W, y = (-0.9 * u + 0.9 * v) * H;
            d.Line(x, y, x, y + rise * 0.25, kLeaf, W * 0.02);
            d.Circle(x, y + rise * 0.28, W * 0.07);
            d.Paint(petals[i++ % 3], 0.01);
        }
}

// A stone basin of water with a spout arching both ways.
void DrawFountain(const Draw& d, double W, double H, double rise) {
    d.Box(0, 0, W * 0.8, H * 0.8, rise * 0.15, kStone);
    d.Diamond(0, rise * 0.15, W * 0.65, H * 0.65);
    d.Fill({0.45, 0.72, 0.95});
    // The column stands on the basin's top, at 0.15 of the rise, and is 0.35 tall. The jets
    // therefore start at 0.5, its upper end, and fall to 0.25 on either side.
    d.Box(0, rise * 0.15, W * 0.1, H * 0.1, rise * 0.35, kStone);
    for (const double t : {-1.0, 1.0}) {
        cairo_move_to(d.cr, 0, rise * 0.5);
        cairo_curve_to(d.cr, W * 0.2 * t, rise * 0.9, W * 0.45 * t, rise * 0.6, W * 0.5 * t,
                       rise * 0.25);
        d.Set({0.6, 0.85, 1});
        cairo_set_line_width(d.cr, W * 0.05);
        cairo_stroke(d.cr);
    }
}

// The unnamed parameter is there because the table of decorations needs one signature for every
// drawing.
void DrawHeartArch(const Draw& d, double W, double, double rise) {
    d.Line(-W * 0.55, 0, -W * 0.55, rise * 0.45, kWhite, W * 0.07);
    d.Line(W * 0.55, 0, W * 0.55, rise * 0.45, kWhite, W * 0.07);
    d.Heart(0, rise * 0.35, W * 0.45, {0.95, 0.45, 0.6});
    d.Heart(0, rise * 0.45, W * 0.22, {1, 0.75, 0.8});
}

// Built upwards, plinth, body, head and star, each piece overlapping the one under it. The star's
// upper point goes a little beyond the rise, into the space H leaves above it.
void DrawGoldStatue(const Draw& d, double W, double H, double rise) {
    d.Box(0, 0, W * 0.45, H * 0.45, rise * 0.25, kStone);
    d.Ellipse(0, rise * 0.5, W * 0.18, rise * 0.22);
    d.Paint(kGold);
    d.Circle(0, rise * 0.8, W * 0.14);
    d.Paint(kGold);
    d.Star(0, rise * 0.97, W * 0.1, {1, 0.9, 0.4});
}

void DrawDreamCloud(const Draw& d, double W, double, double rise) {
    d.Puff(0, rise * 0.45, W * 0.32, {0.95, 0.9, 1.0}, 1);
    d.Star(-W * 0.35, rise * 0.8, W * 0.1, kGold);
    d.Star(W * 0.4, rise * 0.75, W * 0.08, kGold);
    d.Line(0, 0, 0, rise * 0.3, {0.8, 0.75, 0.9}, W * 0.04);
}

// A dark post with a glowing lantern and its cap.
void DrawGothicLamp(const Draw& d, double W, double, double rise) {
    d.Line(0, 0, 0, rise * 0.75, {0.2, 0.2, 0.25}, W * 0.08);
    // The glow is a translucent disc laid down before the lantern, so the lantern stays bright and
    // clear in front of it.
    d.Circle(0, rise * 0.82, W * 0.24);
    d.Fill({1, 0.9, 0.5}, 0.4);
    d.Poly({{-W * 0.14, rise * 0.72},
            {W * 0.14, rise * 0.72},
            {W * 0.1, rise * 0.92},
            {-W * 0.1, rise * 0.92}});
    d.Paint({1, 0.9, 0.55});
    d.Poly({{-W * 0.18, rise * 0.92}, {W * 0.18, rise * 0.92}, {0, rise * 1.0}});
    d.Paint({0.2, 0.2, 0.25});
}

// Two tiers of cake with cherries on top.
void DrawSweetsCake(const Draw& d, double W, double H, double rise) {
    d.Box(0, 0, W * 0.7, H * 0.7, rise * 0.3, {0.98, 0.85, 0.7});
    // The second tier stands on the first one's top, at 0.3 of the rise, and is narrower, so a rim
    // of the lower tier shows. The cherries lie just above the second top, which is at 0.55.
    d.Box(0, rise * 0.3, W * 0.5, H * 0.5, rise * 0.25, {0.98, 0.75, 0.8});
    for (const double t : {-0.25, 0.0, 0.25}) {
        d.Circle(W * t, rise * 0.62 - H * t * 0.2, W * 0.06);
        d.Paint(kRed, 0.01);
    }
}

// Two snowballs, a carrot nose, a hat and a scarf.
void DrawSnowMan(const Draw& d, double W, double, double rise) {
    d.Circle(0, rise * 0.25, W * 0.35);
    d.Paint(kWhite);
    d.Circle(0, rise * 0.62, W * 0.24);
    d.Paint(kWhite);
    // The nose starts at the middle of the head and points right, so the snowman seems to look
    // that way.
    d.Poly({{W * 0.02, rise * 0.6}, {W * 0.25, rise * 0.58}, {W * 0.02, rise * 0.55}});
    d.Fill({0.98, 0.55, 0.1});
    cairo_rectangle(d.cr, -W * 0.18, rise * 0.78, W * 0.36, rise * 0.16);
    d.Paint({0.25, 0.25, 0.3});
    d.Line(-W * 0.3, rise * 0.35, W * 0.3, rise * 0.4, kRed, W * 0.06);
}

// A round floor, golden poles under a striped tent roof, two seats.
void DrawCarousel(const Draw& d, double W, double H, double rise) {
    d.Box(0, 0, W * 0.75, H * 0.75, rise * 0.1, {0.9, 0.85, 0.95});
    for (const double t : {-0.5, 0.0, 0.5})
        d.Line(W * t, -H * 0.1 * t, W * t, rise * 0.55, kGold, W * 0.03);
    d.Poly({{-W * 0.85, rise * 0.55}, {W * 0.85, rise * 0.55}, {0, rise * 0.95}});
    d.Paint({0.95, 0.45, 0.55});
    // The white stripe shares the roof's apex and base line, which makes it a panel of the same
    // tent.
    d.Poly({{-W * 0.3, rise * 0.55}, {W * 0.3, rise * 0.55}, {0, rise * 0.95}});
    d.Fill(kWhite);
    d.Ellipse(-W * 0.45, rise * 0.3, W * 0.15, rise * 0.07);
    d.Paint(kWhite);
    d.Ellipse(W * 0.35, rise * 0.25, W * 0.15, rise * 0.07);
    d.Paint({0.6, 0.8, 1});
}

// A wooden lookout tower with a red roof and lanterns.
void DrawEventTower(const Draw& d, double W, double H, double rise) {
    // The two legs lean inwards, from 0.45 W at the ground to 0.2 W at 0.7 of the rise, where the
    // platform hides their ends.
    for (const double t : {-1.0, 1.0})
        d.Line(W * 0.45 * t, 0, W * 0.2 * t, rise * 0.7, kWood, W * 0.06);
    d.Line(-W * 0.38, rise * 0.2, W * 0.38, rise * 0.2, kWood, W * 0.04);
    d.Box(0, rise * 0.6, W * 0.3, H * 0.3, rise * 0.12, kWood);
    d.Poly({{-W * 0.42, rise * 0.72}, {W * 0.42, rise * 0.72}, {0, rise * 0.98}});
    d.Paint(kRed);
    for (const double t : {-0.35, 0.0, 0.35}) {
        d.Circle(W * t, rise * 0.5, W * 0.06);
        d.Paint({1, 0.6, 0.3}, 0.01);
    }
}

// Any other decoration: a ball in its table colour on a stone plinth.
void DrawPlinth(const Draw& d, const std::string& code, double W, double H, double rise) {
    // The fallback gives a new decoration a picture at once, told apart by colour, before anyone
    // draws it.
    d.Box(0, 0, W * 0.4, H * 0.4, rise * 0.25, kStone);
    d.Circle(0, rise * 0.55, W * 0.25);
    d.Paint(ColourOf(code));
}

using DecoArt = void (*)(const Draw& d, double W, double H, double rise);

// The decorations with a drawing of their own, by code.
const std::unordered_map<std::string, DecoArt>& DecoArts() {
    // Built at the first call and shared after that. To give a decoration its own art, write a
    // function of type DecoArt and add its code here; nothing else has to change.
    static const std::unordered_map<std::string, DecoArt> arts = {
        {"bench", DrawBench},
        {"flower_bed", DrawFlowerBed},
        {"deco_tarvel_fountain", DrawFountain},
        {"deco_heart_arch", DrawHeartArch},
        {"deco_gorgeous_statue", DrawGoldStatue},
        {"deco_yume_cloud", DrawDreamCloud},
        {"deco_gothic_lamp", DrawGothicLamp},
        {"deco_sweets_cake", DrawSweetsCake},
        {"deco_snow_man", DrawSnowMan},
        {"deco_gacha_carousel", DrawCarousel},
        {"deco_ev01_tower", DrawEventTower},
    };
    return arts;
}

// The state is not looked at, so a decoration has one picture whatever it is doing. The shadow
// comes first and is common to them all.
void DrawDeco(const Draw& d, const MapLook& look, double W, double H, double rise) {
    d.Ellipse(0, 0, W * 0.66, H * 0.6);
    d.Fill({0.1, 0.2, 0.1}, 0.2);
    const auto art = DecoArts().find(look.code);
    if (art != DecoArts().end())
        art->second(d, W, H, rise);
    else
        DrawPlinth(d, look.code, W, H, rise);
}

}  // namespace

// How far the picture extends above the footprint's back corner, in world units. A field needs
// little: 0.3 per cell against an H of 0.4759 is 0.63 H, so the picture ends at 1.63 H. The
// tallest wheat in the back row reaches about 1.51 H. A drawing made taller than its kind's rise
// gets cut off at the top.
double RiseOf(MapKind kind, int cellsX, int cellsY) {
    // A footprint of x by y cells is a diamond-shaped grid whose half width is the mean of the two
    // sides times half a cell's width. The mean is taken as a double, so 1 by 2 cells give 1.5 and
    // not 1.
    const double n = (cellsX + cellsY) / 2.0, W = n * kCellX;
    switch (kind) {
        case MapKind::Field:
            return n * 0.3;
        case MapKind::Tree:
            return W * 1.45;
        case MapKind::Animal:
            return W * 1.05;
        case MapKind::Pen:
        case MapKind::Workshop:
        case MapKind::Building:
            return W * 1.0;
        case MapKind::Obstacle:
            return W * 0.8;
        case MapKind::Deco:
            return W * 1.0;
    }
    // Reached just by a value outside the listed kinds. The switch has no default, so a compiler
    // can warn when a new kind is not handled.
    return W;
}

MapFrame FrameOf(MapKind kind, int cellsX, int cellsY) {
    const double n = (cellsX + cellsY) / 2.0, W = n * kCellX, H = n * kCellY;
    MapFrame f;
    f.width = 2 * W;
    f.height = 2 * H + RiseOf(kind, cellsX, cellsY);
    // The picture spans from -H, the front corner, to H + rise, so its middle lies rise / 2 above
    // the footprint's centre. For a building on one cell the height is 0.9518 + 0.9247 = 1.8765
    // and y is 0.462.
    f.y = -H + f.height / 2;
    return f;
}

std::vector<std::pair<double, double>> ProductPlaces(MapKind kind, int cellsX, int cellsY,
                                                     int count) {
    const double n = (cellsX + cellsY) / 2.0, W = n * kCellX, H = n * kCellY;
    const double rise = RiseOf(kind, cellsX, cellsY);
    std::vector<std::pair<double, double>> out;
    for (int i = 0; i < count; ++i) {
        // Spreads the places evenly from 0 to 1. A single product goes in the middle, which also
        // avoids dividing by count - 1 = 0. A count of zero or less gives an empty list.
        const double t = count == 1 ? 0.5 : i / static_cast<double>(count - 1);
        if (kind == MapKind::Tree) {
            const auto [trunkH, canopy] = CrownOf(W, rise);
            // Spread over 1.3 crown radii and placed alternately a quarter of a radius above and
            // below the crown's centre, starting above, so that neighbours do not cover each
            // other.
            out.emplace_back((t - 0.5) * canopy * 1.3, trunkH + canopy * (i % 2 ? 0.75 : 1.25));
        } else {
            // The others float over the object in the same zigzag. Three products come out at -0.6
            // W, 0 and 0.6 W, the middle one lower by 0.12 of the rise.
            out.emplace_back((t - 0.5) * W * 1.2, H + rise * (i % 2 ? 0.72 : 0.84) - H * 0.3);
        }
    }
    return out;
}

Picture ProductPicture(const std::string& code, const std::string& label, int px) {
    Picture p;
    p.width = p.height = px;
    // The function runs after this call has returned, so it holds copies of the strings. It moves
    // and scales the context and leaves it that way; a caller that goes on drawing has to save and
    // restore around it, as IconOf does.
    p.paint = [code, label, px](cairo_t* cr, double ox, double oy) {
        // The square picture is one unit wide, from -0.5 to 0.5 with the origin in the middle.
        // Goods gets a half size of 0.4, which leaves room for parts beyond it, such as an apple's
        // leaf at 1.1 * 0.4 = 0.44.
        const double s = px / 1.0;
        cairo_translate(cr, ox + px / 2.0, oy + px / 2.0);
        cairo_scale(cr, s, -s);
        const Draw d{cr, s};
        if (HasDrawing(code)) {
            Goods(d, code, 0, 0, 0.4);
            return;
        }
        // A tied sack in the goods' colour with its short name.
        const Rgb c = ColourOf(code);
        cairo_move_to(cr, -0.2, 0.22);
        cairo_curve_to(cr, -0.5, 0.1, -0.48, -0.45, 0, -0.45);
        cairo_curve_to(cr, 0.48, -0.45, 0.5, 0.1, 0.2, 0.22);
        cairo_close_path(cr);
        d.Paint(c, 0.04);
        d.Poly({{-0.2, 0.22}, {0.2, 0.22}, {0.28, 0.42}, {-0.28, 0.42}});
        d.Paint(Shade(c, 0.85), 0.04);
        Sign(d, label, 0, -0.12, 0.375);
    };
    return p;
}

// Lets other code ask in advance whether ProductPicture will show the thing itself or a labelled
// sack.
bool HasGoodsDrawing(const std::string& code) {
    return HasDrawing(code);
}

Picture CurrencyPicture(const std::string& code, int px) {
    Picture p;
    p.width = p.height = px;
    // Uses the same one-unit square as ProductPicture, with rounded joins for the pointed shapes.
    // Any code other than the four named ones is drawn as a ticket in ColourOf's colour.
    p.paint = [code, px](cairo_t* cr, double ox, double oy) {
        const double s = px / 1.0;
        cairo_translate(cr, ox + px / 2.0, oy + px / 2.0);
        cairo_scale(cr, s, -s);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        const Draw d{cr, s};
        if (code == "coin") {
            // A gold coin with a raised rim and a star stamped in it.
            d.Circle(0, 0, 0.42);
            d.Paint({0.95, 0.76, 0.2}, 0.04);
            d.Circle(0, 0, 0.32);
            d.Paint({1.0, 0.85, 0.3}, 0.025);
            d.Star(0, 0, 0.18, {0.9, 0.66, 0.12});
        } else if (code == "gem") {
            // A cut crystal: a crown of facets over a pointed base.
            const Rgb c{0.62, 0.45, 0.95};
            d.Poly({{-0.4, 0.12}, {-0.22, 0.36}, {0.22, 0.36}, {0.4, 0.12}, {0, -0.42}});
            d.Paint(c, 0.035);
            // The lower part is painted over the full outline in a darker tone, then a light facet
            // goes on the crown, so the three layers read as cut faces.
            d.Poly({{-0.4, 0.12}, {0.4, 0.12}, {0, -0.42}});
            d.Paint(Shade(c, 0.82), 0.025);
            d.Poly({{-0.12, 0.12}, {0, 0.36}, {0.12, 0.12}});
            d.Paint(Shade(c, 1.25), 0.02);
        } else if (code == "exp") {
            // A star for experience.
            d.Star(0, 0, 0.44, {0.45, 0.8, 0.35});
        } else if (code == "heart") {
            // A heart for affection, with a shine on its left lobe.
            d.Heart(0, -0.02, 0.4, {0.95, 0.36, 0.52});
            d.Circle(-0.17, 0.2, 0.07);
            d.Fill({1, 0.85, 0.9}, 0.9);
        } else {
            // A ticket with notched ends and its letter.
            const Rgb c = ColourOf(code);
            d.Poly({{-0.44, 0.24},
                    {0.44, 0.24},
                    {0.44, 0.08},
                    {0.36, 0},
                    {0.44, -0.08},
                    {0.44, -0.24},
                    {-0.44, -0.24},
                    {-0.44, -0.08},
                    {-0.36, 0},
                    {-0.44, 0.08}});
            d.Paint(c, 0.035);
            // Seven characters of prefix and one more make a length of 8, so "ticket_b" shows a B.
            // The sum turns a lower-case letter into a capital. Longer endings get a ticket
            // without a letter.
            if (code.starts_with("ticket_") && code.size() == 8)
                Sign(d, std::string(1, static_cast<char>(code.back() - 'a' + 'A')), 0, 0, 0.5);
        }
    };
    return p;
}

Picture IconOf(const Picture& picture, int px) {
    Picture icon;
    icon.width = icon.height = px;
    // Scales by the longer side so that the whole picture fits, and centres it along the shorter
    // one. A picture of 128 by 256 in an icon of 64 has k = 0.25 and becomes 32 by 64, with dx =
    // 16 and dy = 0.
    const double k = px / static_cast<double>(std::max(picture.width, picture.height));
    const double dx = (px - picture.width * k) / 2, dy = (px - picture.height * k) / 2;
    // Holds a copy of the picture, paint function included, so the icon does not depend on the
    // original staying alive. The save and restore undo both this scaling and whatever the inner
    // function does to the matrix.
    icon.paint = [picture, k, dx, dy](cairo_t* cr, double ox, double oy) {
        cairo_save(cr);
        cairo_translate(cr, ox + dx, oy + dy);
        cairo_scale(cr, k, k);
        picture.paint(cr, 0, 0);
        cairo_restore(cr);
    };
    return icon;
}

Picture WateringPicture(const std::string& part, const std::string& state, double width,
                        double height) {
    Picture p;
    // Rounded to whole pixels and kept to at least 8, so that a tiny size does not give an empty
    // picture. The scale is then taken from the rounded width, which makes the drawing fill it
    // exactly.
    p.width = std::max(8, static_cast<int>(std::lround(width * kPixels)));
    p.height = std::max(8, static_cast<int>(std::lround(height * kPixels)));
    const double s = p.width / width;
    const bool pouring = state == "2remove";
    p.paint = [part, pouring, width, height, s](cairo_t* cr, double ox, double oy) {
        // The origin is at the middle of the lower edge, unlike in the product pictures, so
        // heights count up from the ground.
        cairo_translate(cr, ox + width / 2 * s, oy + height * s);
        cairo_scale(cr, s, -s);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        const Draw d{cr, s};
        const Rgb water{0.45, 0.72, 0.95}, tin{0.55, 0.75, 0.85};
        if (part == "can") {
            // Body, rose spout and handle, tipped forward while it pours.
            const double W = width, H = height;
            // The tilt turns the can about its own middle and must not affect the water, which
            // falls straight down; hence the restore before the drops are drawn. The angle of
            // -0.35 is about 20 degrees clockwise with y up, which lowers the spout on the right.
            cairo_save(cr);
            cairo_translate(cr, -W * 0.05, H * 0.45);
            if (pouring) cairo_rotate(cr, -0.35);
            d.Line(W * 0.15, H * 0.05, W * 0.42, H * 0.28, Shade(tin, 0.8), W * 0.07);
            d.Circle(W * 0.44, H * 0.29, W * 0.06);
            d.Paint(Shade(tin, 0.9), 0.03);
            cairo_new_sub_path(cr);
            cairo_arc(cr, -W * 0.05, H * 0.2, W * 0.16, 0.2, M_PI - 0.2);
            Rgb handle = Shade(tin, 0.7);
            d.Set(handle);
            cairo_set_line_width(cr, W * 0.05);
            cairo_stroke(cr);
            d.Poly({{-W * 0.25, -H * 0.3},
                    {W * 0.18, -H * 0.3},
                    {W * 0.2, H * 0.12},
                    {-W * 0.27, H * 0.12}});
            d.Paint(tin, 0.04);
            d.Ellipse(-W * 0.035, H * 0.12, W * 0.235, H * 0.06);
            d.Paint(Shade(tin, 1.1), 0.03);
            cairo_restore(cr);
            if (pouring)
                for (int i = 0; i < 5; ++i) {
                    // The five drops step down from under the spout, from 0.5 H to 0.02 H,
                    // drifting slightly to the right.
                    const double x = W * (0.28 + 0.03 * i), y = H * (0.5 - 0.12 * i);
                    d.Line(x, y, x + W * 0.02, y - H * 0.08, water, W * 0.025);
                }
            return;
        }
        // The spray: streaks of water over the patch and splashes on it.
        if (!pouring) return;
        const double W = width / 2, H = height;
        std::uint32_t h = 4242;
        // Advances the seed through a reference, so each call gives the next number. The order of
        // the calls decides the picture: adding one in between shifts every streak and splash
        // after it.
        auto next = [&h] {
            h = h * 1664525u + 1013904223u;
            return ((h >> 8) % 1000) / 1000.0;
        };
        for (int i = 0; i < 36; ++i) {
            // A streak starts between 0.15 and 0.95 of the height and is at most 0.14 long, so it
            // ends above the ground. The splashes below take the lowest 0.15.
            const double x = (next() * 2 - 1) * W * 0.85, y = H * (0.15 + next() * 0.8);
            const double len = H * (0.06 + next() * 0.08);
            d.Line(x, y, x - W * 0.02, y - len, water, W * 0.025);
        }
        for (int i = 0; i < 9; ++i) {
            const double x = (next() * 2 - 1) * W * 0.7, y = H * next() * 0.15;
            d.Ellipse(x, y, W * 0.06, H * 0.03);
            d.Fill(Shade(water, 1.1), 0.8);
        }
    };
    return p;
}

// The entry point for map objects. Size and drawing both come from the same W, H and rise, worked
// out as FrameOf does, so the art fits the frame in which the map places it.
Picture MapPicture(const MapLook& look) {
    const MapFrame f = FrameOf(look.kind, look.cellsX, look.cellsY);
    const double n = (look.cellsX + look.cellsY) / 2.0, W = n * kCellX, H = n * kCellY;
    const double rise = RiseOf(look.kind, look.cellsX, look.cellsY);
    Picture p;
    p.width = std::max(8, static_cast<int>(std::lround(f.width * kPixels)));
    p.height = std::max(8, static_cast<int>(std::lround(f.height * kPixels)));
    // Each axis has its own scale because each was rounded on its own. A building on one cell
    // measures 118.36 by 120.1 pixels and becomes 118 by 120, so sx is 63.80 and sy 63.95. With
    // one scale for both, the art would miss an edge by a fraction of a pixel.
    const double sx = p.width / f.width, sy = p.height / f.height;
    // Copies the look and the numbers, since painting happens later, when the caller's look may be
    // gone.
    p.paint = [look, W, H, rise, sx, sy, ph = p.height](cairo_t* cr, double ox, double oy) {
        // Puts the origin at the footprint's centre, W from the left edge and H above the lower
        // one. The negative scale turns y upwards, which the drawing routines take for granted.
        cairo_translate(cr, ox + W * sx, oy + ph - H * sy);
        cairo_scale(cr, sx, -sy);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        const Draw d{cr, sx};
        const Phase phase = PhaseOf(look.state);
        // Phase goes to the kinds that use it; fields and trees work from the state string, and
        // decorations have one look. A new kind needs a case here and one in RiseOf, or its
        // picture stays empty.
        switch (look.kind) {
            case MapKind::Field:
                DrawField(d, look, W, H);
                break;
            case MapKind::Tree:
                DrawTree(d, look, W, H, rise);
                break;
            case MapKind::Animal:
                DrawAnimal(d, look, phase, W, H, rise);
                break;
            case MapKind::Pen:
                DrawPen(d, look, phase, W, H, rise);
                break;
            case MapKind::Workshop:
                DrawWorkshop(d, look, phase, W, H, rise);
                break;
            case MapKind::Building:
                DrawBuilding(d, look, phase, W, H, rise);
                break;
            case MapKind::Obstacle:
                DrawObstacle(d, look, phase, W, H, rise);
                break;
            case MapKind::Deco:
                DrawDeco(d, look, W, H, rise);
                break;
        }
    };
    return p;
}

}  // namespace Tarvel::Content
