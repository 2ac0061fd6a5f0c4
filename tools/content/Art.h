#pragma once
// Generated pictures of the sample content: simple shapes, colours and a short
// label, drawn with cairo and encoded as PNG. Nothing is taken from any game.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

struct _cairo;

namespace Tarvel::Content {

using Bytes = std::vector<std::uint8_t>;

struct Rgb {
    double r, g, b;
};

// A stable colour for a text (the same code always gets the same colour).
Rgb ColourOf(const std::string& text);

// Ground: the whole picture filled (a ground tile), with a few tufts.
enum class Shape {
    RoundedSquare,
    Circle,
    Diamond,
    House,
    Tree,
    Cloud,
    Ground,
    // Parts of a character (a story character, or a walker on the farm): the
    // standing figure (pose in `style`: wait, laugh, action, shy, surprise),
    // the eyes (expression in `style`: normal, smile, sleep, shy, surprise,
    // sad) and the mouth (`style` "open" or "closed"). `fill` is the
    // character's colour.
    Figure,
    Eyes,
    Mouth
};

struct Picture {
    int width = 96;
    int height = 96;
    Shape shape = Shape::RoundedSquare;
    Rgb fill{0.6, 0.6, 0.6};
    std::string label;     // drawn centred, shrunk to fit
    std::string sublabel;  // a second, smaller line (an animation name)
    std::string style;     // the variant of a character part
    // When set, draws the whole picture instead of the shape (the picture's
    // top-left corner on the context at x, y).
    std::function<void(_cairo* cr, double x, double y)> paint;
};

// A label in the pictures' font with a dark outline, centred on cx, cy and
// shrunk to maxWidth (device units of the context).
void DrawLabel(_cairo* cr, const std::string& text, double cx, double cy, double maxWidth,
               double size);

// Draws a picture at its own size with its top-left corner at x, y of the
// context (its transformation applies).
void DrawPicture(_cairo* cr, const Picture& p, double x, double y);

// Appends an ellipse centred on x, y with radii rx, ry to the current path, as
// a sub-path of its own.
void Ellipse(_cairo* cr, double x, double y, double rx, double ry);

// Appends a rectangle with corners rounded by radius r to the current path.
void RoundedRect(_cairo* cr, double x, double y, double w, double h, double r);

// Appends the outline of a text in the pictures' font to the current path,
// centred on cx, cy and shrunk to maxWidth; the size it was drawn at.
double TextPath(_cairo* cr, const std::string& text, double cx, double cy, double maxWidth,
                double size);

// Calls `observer` with the text of every label drawn from now on, by any
// picture (an empty function stops it). For checks of what the art shows.
void ObserveLabels(std::function<void(const std::string&)> observer);

// One picture as PNG bytes.
Bytes DrawPng(const Picture& p);
// A background of the design screen's aspect: a vertical gradient, a horizon
// and a label.
Bytes DrawBackground(int width, int height, Rgb top, Rgb bottom, const std::string& label);
// A story background or still without any text: sky, clouds, a hill and
// trees (oranges in an orchard); a still ("still_<character>_<n>") shows that
// character close up in the character's colour.
Bytes DrawStoryScene(int width, int height, Rgb top, Rgb bottom, const std::string& name);
// An event's banner: a gradient in the event's colour, bunting along the top
// and the event's title large in the middle.
Bytes DrawEventBanner(int width, int height, Rgb colour, const std::string& title);
// A character's portrait: the character close up (shoulders, face, hair, a
// smile, as in a still) in the character's colour, on a pale ground of it.
Picture PortraitPicture(int width, int height, Rgb colour);
// An item pop-up picture without text: a round item (known fruit in their
// colour) with stem and leaf on a soft white disc.
Bytes DrawItemPopUp(int size, const std::string& name);

// Pictures packed onto one page, in rows. The layout is the atlas JSON of the
// project's atlas reader: {"pages": [{"name", "width", "height", "regions":
// [{"name", "x", "y", "width", "height", "rotate"}]}]}, y counted from the top.
// NOLINTNEXTLINE(bugprone-exception-escape): its moves do not throw
struct PackedAtlas {
    Bytes page;  // PNG
    nlohmann::ordered_json layout;
};
PackedAtlas PackAtlas(const std::string& pageName, const std::vector<std::string>& names,
                      const std::vector<Picture>& pictures);

// Releases the font and cairo's static caches (at exit, for leak checkers).
void ReleaseArt();

}  // namespace Tarvel::Content
