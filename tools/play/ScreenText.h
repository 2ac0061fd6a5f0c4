#pragma once
// What a player reads on a screenshot: the labels the frame's render list
// draws and nothing opaque drawn later covers, each with its text and its box
// on the screen, and the rules a readable screen keeps (no unfilled
// placeholder, no markup shown as text, no animation state name, nothing cut
// by the screen's edge, no text over another, one tutorial page at a time,
// every picture the screen asked for found).
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform::render {
class RenderList;
}

namespace tarvel_play {

// A box in screen pixels: x, y from the top-left corner of the screen.
struct ScreenBox {
    float x = 0, y = 0, width = 0, height = 0;
};

struct ShownText {
    std::string text;  // as it reads (markup taken out, typewriter applied)
    std::string path;  // the label's object, "Root/Child/..."
    ScreenBox box;     // the drawn glyphs, within the clips above the label
};

// A drawn picture slot that shows nothing: a sprite whose atlas lacks the
// picture it names, or a picture widget left without its texture.
struct MissingPicture {
    std::string path;
    std::string sprite;
    std::string atlas;
    ScreenBox box;
};

// A widget that takes taps (a button with a box collider), its box within the
// clipping panels above it.
struct TapTarget {
    std::string path;
    ScreenBox box;
};

struct ScreenReading {
    std::vector<ShownText> texts;
    std::vector<TapTarget> taps;
    std::vector<MissingPicture> missing;
    // The tutorial pages with a text on the screen.
    std::vector<std::string> tutorialPages;
    // The animation state names of the scene's animated objects: a label that
    // shows one shows a debug name.
    std::vector<std::string> states;
};

// Reads the screen from the last built render list (Driver::Screen builds
// it): every text item of the UI pass with some part on the screen that no
// opaque picture drawn after it hides, and the picture slots that show
// nothing.
ScreenReading ReadScreen(const platform::render::RenderList& list, int width, int height);

// The reading as JSON: {"texts": [{"text", "path", "x", "y", "w", "h"}],
// "taps": [{"path", "x", ...}], "missing_pictures": [{"sprite", "atlas", "path",
// "x", ...}], "states": [...], "tutorial_pages": [path, ...]}.
nlohmann::json ReadingJson(const ScreenReading& reading);

// One broken rule on a screenshot.
struct Finding {
    // "placeholder", "markup", "state", "off_screen", "no_picture", "overlap"
    // (a text drawn over another: both texts, the upper one's path),
    // "two_pages" (the pages' paths)
    std::string rule;
    std::string what;  // the text or the sprite
    std::string path;
};

// The rules over a reading (its JSON form, as written beside a screenshot).
std::vector<Finding> CheckReading(const nlohmann::json& reading, int width, int height);

// A finding known and left to another change: the screenshot's file name
// (without its extension; empty: any screenshot), the rule, and a part of the
// text (or sprite) and of the path it must hold to match.
struct KnownFinding {
    const char* shot;
    const char* rule;
    const char* what;
    const char* path;
};
// The findings of the shipped day that are known (KnownFindings.cpp).
const std::vector<KnownFinding>& KnownFindings();

// Checks every screenshot's texts in a run's folder (NN_name.json), prints
// each finding that no known finding matches, and the known findings that
// matched nothing; 0 when there is no new finding, 1 otherwise (also when the
// folder holds no texts).
int CheckScreens(const std::filesystem::path& dir, std::ostream& out);

}  // namespace tarvel_play
