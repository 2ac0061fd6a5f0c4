#pragma once
// A play scenario: a JSON file holding a list of steps that the play driver
// runs in order against the running client.
//
//   {"name": "First day", "steps": [
//     {"name": "title", "do": "wait_screen", "screen": "TopUI", "shot": true},
//     {"name": "tap the title", "do": "tap", "path": "Top/Title"}, ...]}
//
// Every step has a name and an action ("do"); "shot": true writes a screenshot
// once the step is done (the "screenshot" action always does), after any scene
// change and its curtain (at most 10 s of game time) unless "curtain": true
// asks for the picture as it stands. The actions
// and their fields:
//   scene        scene                         load a scene by name
//   change_scene scene, timeout?               the client's own scene change
//                                              (as a menu button makes it), to
//                                              its end
//   wait_screen  screen, timeout?              until the current screen is of
//                                              this type (TopUI, MapUI, ...)
//   wait_scene   scene, timeout?               until the active scene is this
//   wait_object  path, timeout?                until the object is active
//   wait_until   record, equals|at_least, timeout?
//                                              until the own record holds it
//   tap          path?                         tap the widget at the path (no
//                                              path: a tap on no widget)
//   tap_cell     cell [x, y]                   touch a map cell and let go
//   drag         from [x, y], to [x, y], frames?
//                                              drag a finger between map cells
//   drag_widget  path, cells [[x, y], ...] | to, frames?, lift?
//                                              press the widget at the path and
//                                              drag the finger from it over the
//                                              map cells in turn (frames per
//                                              cell, default 6), or onto the
//                                              widget at the path "to", then
//                                              let go;
//                                              lift: pixels straight up first
//                                              (out of a list that scrolls
//                                              sideways)
//   type         path, text                    set the text of an input field
//   web_message  message                       the open web page sends this
//   wait         seconds                       let game time pass
//   skip         seconds                       the date and time jump ahead
//                                              (crops ripen, production ends,
//                                              the server sees the later time);
//                                              animations go on one frame
//   expect       record, equals|at_least       a value of the own record
//   login, download, sync, save                the client's own operations
//   seed_player  player, farm?, message?, level?, wagon?, follow?,
//                follows_me?
//                                              registers a second player with
//                                              the server (the starting farm),
//                                              then uploads their record with
//                                              the level and the wagon goods
//                                              on sale: "wagon": [{"code":
//                                              "wheat", "count": 2, "price":
//                                              10}, ...]; "follow": true makes
//                                              the own player follow them (as a
//                                              visit's follow button does), so
//                                              the wagon view offers their
//                                              farm; "follows_me": true makes
//                                              them follow the own player (a
//                                              follower after the next sync).
//                                              Runs after the download
//                                              (it reads the level and item
//                                              tables); follow and follows_me
//                                              after the login
//   social_app   service, installed            whether the device has the
//                                              "line" or "twitter" application
//                                              (a post to one that is missing
//                                              is "not available", the default)
//   own_player   player?, farm?, level?, wagon?, tutorial_done?
//                                              the own player as one who
//                                              played on: named, at the level, goods
//                                              on sale in the own wagon, the
//                                              tutorial finished; uploaded as
//                                              the client's sync uploads.
//                                              After the download and login
//   farm         objects?, radius?, screen?    the own farm on a map built in
//                                              code; objects first places that
//                                              many decorations in the own
//                                              record (a grown farm); screen:
//                                              the farm screen over it
//   measure      frames?                       frame update and draw times
//   screenshot                                 a picture of the screen
//   read_chapter chapter, timeout?             read a story chapter from the farm
//                                              as a released-story notice's read
//                                              button does (the farm to return
//                                              to), until the story scene is on
//   pause        seconds?, notifications?      the app goes to the background
//                                              (as a player switches the phone
//                                              off): the pause save, checked by
//                                              the player file's stamp, and the
//                                              local notifications scheduled
//                                              (listed, at least "notifications"
//                                              of them); the date moves on by
//                                              the seconds away with no frame,
//                                              then the app comes back (the
//                                              notifications are cancelled)
// "path" names an object from a root object of the scene ("Root/Child/...";
// "Cell#2" is the second child named "Cell", "Cell[Mark]" the first of them
// under which "Mark" is active: the cell that shows a mark);
// "record" is a JSON pointer into the own record's JSON form ("/Level"), or a
// list of them whose numbers are added up, an absent one counting 0 (one of
// a draw's lineup owned: whichever the draw gave).
// "timeout" counts game seconds (default 30, at most a day); "wait" lasts at
// most a day, "skip" ten years; "frames" is a whole number from 1 to 3600.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tarvel_play {

// NOLINTNEXTLINE(bugprone-exception-escape): its moves do not throw
struct Step {
    std::int32_t number = 0;  // from 1
    std::string name;
    std::string action;
    bool shot = false;
    // The screenshot shows the screen as it is, also under a scene change's
    // curtain (by default it waits for the change to end).
    bool curtain = false;
    nlohmann::json args;  // the whole step object
};

struct Scenario {
    std::string name;
    std::vector<Step> steps;
};

// Throws std::runtime_error naming the step (number and name) whose action is
// unknown or whose fields are missing or of the wrong kind.
// Numbers lie within their field's range (the message names the range).
Scenario ParseScenario(const nlohmann::json& j);
// Every failure (unreadable, not JSON, a number out of range of a double,
// nested deeper than kMaxDepth, or a broken step) is a std::runtime_error
// whose message starts with the file's name.
Scenario LoadScenario(const std::filesystem::path& file);
inline constexpr int kMaxDepth = 32;

// The actions ParseScenario accepts.
const std::vector<std::string>& Actions();

// The file name of a step's screenshot: "NN_name.png" with the name reduced
// to lower-case letters, digits and underscores.
std::string ShotFileName(const Step& step);
// Whether a file name is one a step's screenshot or its texts would have
// ("NN_name.png", "NN_name.json", "NN.png").
bool IsShotFile(const std::filesystem::path& file);

// index.html of the run: the pictures in order with their step names.
struct Shot {
    std::string file;  // relative to the output folder
    std::string step;  // "3. name"
    std::string gameTime;
    // The texts on screen and the file that holds them with their boxes.
    std::vector<std::string> texts;
    std::string textsFile;
};
std::string IndexHtml(const std::string& title, const std::vector<Shot>& shots);

}  // namespace tarvel_play
