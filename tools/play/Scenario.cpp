/*
 * Turns the JSON of a play scenario into checked steps, and names and lists the screenshots of a
 * run. One table of actions and their fields drives the checks: ParseScenario looks each step's
 * action up in it, tests every field's kind and then its range, and copies the step only when all
 * of that holds. LoadScenario reads a file under a nesting limit and passes it to ParseScenario,
 * putting the file's name before the errors of both parsing and checking. ShotFileName and
 * IsShotFile must agree on the form of a name, and IndexHtml writes the page of pictures.
 */
#include "tools/play/Scenario.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace tarvel_play {

namespace {

using nlohmann::json;

// The JSON shape a field takes. Fits needs a case for each kind, since a kind without one is
// refused; InRange applies the field's limits to Number and Whole alone, while cells and goods are
// held to the fixed limits below.
enum class Kind { Text, Number, Whole, Cell, Cells, Flag, Value, Goods, Pointers };

// A field of an action; numbers (Number: any real, Whole: integers) lie in
// [least, most], so that the driver's conversions of them (to frames, to
// 32-bit counts) never leave their types.
struct Field {
    const char* name;
    Kind kind;
    bool required;
    // Both limits count for Number and Whole only. An entry of those kinds that leaves them out
    // would accept nothing but 0.
    double least = 0;
    double most = 0;
};

// In seconds, so ten years (3650 * kDay) come to 315360000.
constexpr double kDay = 86400;
// A wait runs frame by frame; a skip moves the date (ten years at most).
constexpr Field Timeout() {
    return {"timeout", Kind::Number, false, 0, kDay};
}
constexpr Field Frames() {
    return {"frames", Kind::Whole, false, 1, 3600};
}
// Map cells and goods stay well inside the client's 32-bit coordinates and
// the wagon's 64-bit sale (count x price).
constexpr double kCellMost = 10000;
// The largest sale is 1e6 x 1e9 = 1e15, far below the 64-bit limit of about 9.2e18.
constexpr double kCountMost = 1e6;
constexpr double kPriceMost = 1e9;

// The fields of each action; "name", "do", "shot", "curtain" and "note" belong
// to every step.
const std::map<std::string, std::vector<Field>>& Table() {
    // An action added here is accepted by ParseScenario and listed by Actions at once. Rules that
    // tie two fields together, such as "equals" or "at_least", do not fit the table and stand in
    // ParseScenario.
    static const std::map<std::string, std::vector<Field>> table = {
        {"scene", {{"scene", Kind::Text, true}}},
        {"wait_screen", {{"screen", Kind::Text, true}, Timeout()}},
        {"wait_scene", {{"scene", Kind::Text, true}, Timeout()}},
        {"wait_object", {{"path", Kind::Text, true}, Timeout()}},
        {"wait_until",
         {{"record", Kind::Pointers, true},
          {"equals", Kind::Value, false},
          {"at_least", Kind::Number, false, -1e18, 1e18},
          Timeout()}},
        {"tap", {{"path", Kind::Text, false}}},
        {"tap_cell", {{"cell", Kind::Cell, true}}},
        {"drag", {{"from", Kind::Cell, true}, {"to", Kind::Cell, true}, Frames()}},
        {"drag_widget",
         {{"path", Kind::Text, true},
          {"cells", Kind::Cells, false},
          {"to", Kind::Text, false},
          Frames(),
          {"lift", Kind::Number, false, 0, 10000}}},
        {"type", {{"path", Kind::Text, true}, {"text", Kind::Text, true}}},
        {"web_message", {{"message", Kind::Text, true}}},
        {"wait", {{"seconds", Kind::Number, true, 0, kDay}}},
        {"skip", {{"seconds", Kind::Number, true, 0, 3650 * kDay}}},
        {"expect",
         {{"record", Kind::Pointers, true},
          {"equals", Kind::Value, false},
          {"at_least", Kind::Number, false, -1e18, 1e18}}},
        {"change_scene", {{"scene", Kind::Text, true}, Timeout()}},
        {"login", {}},
        {"download", {}},
        {"farm",
         {{"objects", Kind::Whole, false, 0, 100000},
          {"radius", Kind::Whole, false, 0, 200},
          {"screen", Kind::Flag, false}}},
        {"measure", {Frames()}},
        {"seed_player",
         {{"player", Kind::Text, true},
          {"farm", Kind::Text, false},
          {"message", Kind::Text, false},
          {"level", Kind::Whole, false, 1, 1e6},
          {"wagon", Kind::Goods, false},
          {"follow", Kind::Flag, false},
          {"follows_me", Kind::Flag, false}}},
        {"social_app", {{"service", Kind::Text, true}, {"installed", Kind::Flag, true}}},
        {"own_player",
         {{"player", Kind::Text, false},
          {"farm", Kind::Text, false},
          {"level", Kind::Whole, false, 1, 1e6},
          {"wagon", Kind::Goods, false},
          {"tutorial_done", Kind::Flag, false}}},
        {"sync", {}},
        {"save", {}},
        {"screenshot", {}},
        {"read_chapter", {{"chapter", Kind::Whole, true, 1, 9e15}, Timeout()}},
        {"pause",
         {{"seconds", Kind::Number, false, 0, 3650 * kDay},
          {"notifications", Kind::Whole, false, 0, 1000}}},
    };
    return table;
}

// An integer (of either JSON integer kind) in [least, most].
bool WholeIn(const json& v, double least, double most) {
    // The unsigned kind goes first because is_number_integer is true for it as well: read as a
    // signed number, 18446744073709551615 would become -1 and pass as a cell coordinate. The
    // limits in use stay below 2^53 (9e15 at most), so comparing as doubles is exact.
    if (v.is_number_unsigned()) {
        const auto n = static_cast<double>(v.get<std::uint64_t>());
        return n >= least && n <= most;
    }
    // A number written with a fraction or an exponent is a float to the parser, so 2.0 is refused
    // where 2 is accepted.
    if (!v.is_number_integer()) return false;
    const auto n = static_cast<double>(v.get<std::int64_t>());
    return n >= least && n <= most;
}

// A list of goods: [{"code": "wheat", "count": 2, "price": 10}, ...].
bool IsGoods(const json& v) {
    if (!v.is_array() || v.empty()) return false;
    for (const json& g : v) {
        // Size 3 together with the three names means exactly these keys and no others. Each
        // contains must come before its g[...], because reading an absent key of a const object is
        // undefined.
        if (!g.is_object() || g.size() != 3 || !g.contains("code") || !g["code"].is_string() ||
            g["code"].get<std::string>().empty() || !g.contains("count") ||
            !WholeIn(g["count"], 1, kCountMost) || !g.contains("price") ||
            !WholeIn(g["price"], 0, kPriceMost))
            return false;
    }
    return true;
}

bool IsCell(const json& v) {
    // The size is tested before v[0] and v[1] are touched; [3, 4] passes, while [3], [3, 4, 5] and
    // [3.5, 4] do not.
    return v.is_array() && v.size() == 2 && WholeIn(v[0], -kCellMost, kCellMost) &&
           WholeIn(v[1], -kCellMost, kCellMost);
}

// Tests the shape only. ParseScenario calls it before InRange, which reads the value as a number
// without asking again.
bool Fits(const json& v, Kind kind) {
    switch (kind) {
        case Kind::Text:
            return v.is_string();
        case Kind::Number:
        case Kind::Whole:
            // Number takes integers too, so "seconds": 5 and "seconds": 5.5 both fit.
            return kind == Kind::Number ? v.is_number() : v.is_number_integer();
        case Kind::Cell:
            return IsCell(v);
        case Kind::Cells:
            return v.is_array() && !v.empty() && std::all_of(v.begin(), v.end(), IsCell);
        case Kind::Flag:
            return v.is_boolean();
        case Kind::Value:
            // Any JSON value may be compared with, even null; ParseScenario narrows this to
            // numbers when "record" is a list.
            return true;
        case Kind::Goods:
            return IsGoods(v);
        case Kind::Pointers:
            return v.is_string() ||
                   (v.is_array() && !v.empty() &&
                    std::all_of(v.begin(), v.end(), [](const json& p) { return p.is_string(); }));
    }
    return false;
}

// A number of the right kind within its field's range.
bool InRange(const json& v, const Field& f) {
    if (f.kind == Kind::Whole) return WholeIn(v, f.least, f.most);
    if (f.kind != Kind::Number) return true;
    const double d = v.get<double>();
    return std::isfinite(d) && d >= f.least && d <= f.most;
}

std::string Range(const Field& f) {
    std::ostringstream text;
    // With the default six digits the limit of "skip" would read 3.1536e+08; with 15 it reads
    // 315360000.
    text.precision(15);
    text << f.least << " to " << f.most;
    return text.str();
}

// Being noreturn, it lets the checks in ParseScenario go on without an else or a return. The name
// is still empty when the step fails before it is read: step 3 "": a step is an object.
[[noreturn]] void Fail(const Step& s, const std::string& what) {
    throw std::runtime_error("step " + std::to_string(s.number) + " \"" + s.name + "\": " + what);
}

}  // namespace

// Taken from the table's map once, on the first call, so the names come in alphabetical order,
// "change_scene" first.
const std::vector<std::string>& Actions() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const auto& [name, fields] : Table()) n.push_back(name);
        return n;
    }();
    return names;
}

// Stops at the first fault by throwing, so a caller never gets part of a scenario. The checks
// build on one another: the action must be known before its fields can be judged, and the fields'
// kinds before the rules on pairs of them.
Scenario ParseScenario(const json& j) {
    if (!j.is_object() || !j.contains("steps") || !j["steps"].is_array())
        throw std::runtime_error("a scenario is an object with a list \"steps\"");
    Scenario sc;
    sc.name = j.value("name", std::string("play"));
    for (const json& item : j["steps"]) {
        Step s;
        // The step is not in the list yet, hence the + 1. It is set before any check, since Fail
        // puts the number in its message.
        s.number = static_cast<std::int32_t>(sc.steps.size() + 1);
        if (!item.is_object()) Fail(s, "a step is an object");
        if (!item.contains("name") || !item["name"].is_string() ||
            item["name"].get<std::string>().empty())
            Fail(s, "needs a \"name\"");
        s.name = item["name"].get<std::string>();
        if (!item.contains("do") || !item["do"].is_string()) Fail(s, "needs an action \"do\"");
        s.action = item["do"].get<std::string>();
        const auto known = Table().find(s.action);
        if (known == Table().end()) Fail(s, "unknown action \"" + s.action + "\"");
        if (item.contains("shot")) {
            if (!item["shot"].is_boolean()) Fail(s, "\"shot\" is true or false");
            s.shot = item["shot"].get<bool>();
        }
        // Comes after "shot" is read, so that "shot": false cannot switch off the picture of a
        // "screenshot" step.
        if (s.action == "screenshot") s.shot = true;
        if (item.contains("curtain")) {
            if (!item["curtain"].is_boolean()) Fail(s, "\"curtain\" is true or false");
            s.curtain = item["curtain"].get<bool>();
        }
        // Refusing unknown keys turns a misspelt optional field, such as "timeuot", into an error
        // instead of a silent default.
        for (const auto& [key, value] : item.items()) {
            if (key == "name" || key == "do" || key == "shot" || key == "note" || key == "curtain")
                continue;
            const auto& fields = known->second;
            // The lambda takes key through an init-capture because C++17 cannot capture a
            // structured binding directly.
            const auto f = std::find_if(fields.begin(), fields.end(),
                                        [&name = key](const Field& x) { return name == x.name; });
            if (f == fields.end()) Fail(s, "\"" + s.action + "\" takes no field \"" + key + "\"");
            if (!Fits(value, f->kind)) Fail(s, "field \"" + key + "\" has the wrong kind");
            if (!InRange(value, *f)) Fail(s, "field \"" + key + "\" lies outside " + Range(*f));
        }
        // Only presence is left to test here; the loop above has checked the kind and range of
        // each field the step has.
        for (const Field& f : known->second)
            if (f.required && !item.contains(f.name))
                Fail(s, "\"" + s.action + "\" needs \"" + f.name + "\"");
        // The two contains are equal when both fields are there or neither is, and both cases are
        // refused.
        if ((s.action == "expect" || s.action == "wait_until") &&
            item.contains("equals") == item.contains("at_least"))
            Fail(s, "needs one of \"equals\" and \"at_least\"");
        if (s.action == "drag_widget" && item.contains("cells") == item.contains("to"))
            Fail(s, "needs one of \"cells\" and \"to\"");
        if (item.contains("record")) {
            const json& r = item["record"];
            // A single pointer is wrapped in a list so that one loop serves both forms. Fits has
            // already made sure that each element is a string, so get cannot throw.
            for (const json& p : r.is_array() ? r : json::array({r})) {
                const auto pointer = p.get<std::string>();
                if (pointer.empty() || pointer[0] != '/')
                    Fail(s, "\"record\" is a JSON pointer (/Key) or a list of them");
            }
            // "at_least" needs no such test, because the table makes it a Number already.
            if (r.is_array() && item.contains("equals") && !item["equals"].is_number())
                Fail(s, "a list of records adds numbers up: \"equals\" takes a number");
        }
        // Copied after the last check, so args holds only fields that the table or the shared
        // names allow.
        s.args = item;
        sc.steps.push_back(std::move(s));
    }
    if (sc.steps.empty()) throw std::runtime_error("the scenario has no steps");
    return sc;
}

Scenario LoadScenario(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the scenario " + file.string());
    // Nesting is bounded while the text is read: a step is copied (and
    // later walked) recursively.
    struct TooDeep {};
    json j;
    try {
        // Returning true keeps the value just read. TooDeep is no std::exception, so it reaches
        // its own handler and cannot be taken for a syntax error.
        j = json::parse(in, [](int depth, json::parse_event_t, json&) {
            if (depth > kMaxDepth) throw TooDeep{};
            return true;
        });
        // Inside the try so that a faulty step's message gets the file's name as well.
        // json::exception does not derive from std::runtime_error, which is why both have a
        // handler.
        return ParseScenario(j);
    } catch (const TooDeep&) {
        throw std::runtime_error(file.string() + ": nested deeper than " +
                                 std::to_string(kMaxDepth) + " levels");
    } catch (const json::exception& e) {
        // Syntax errors, and numbers no double holds (1e999).
        throw std::runtime_error(file.string() + ": " + e.what());
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(file.string() + ": " + e.what());
    }
}

// Each run of other characters becomes one underscore, with none at the start or the end: step 3
// "First day: 2nd Try!" gives 03_first_day_2nd_try.png. The bytes of non-ASCII letters count as
// other characters, so a name made of them alone leaves just 03.png. The number keeps steps with
// equal names apart.
std::string ShotFileName(const Step& step) {
    std::string name;
    for (const char c : step.name) {
        if (c >= 'A' && c <= 'Z')
            name += static_cast<char>(c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            name += c;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    // Only ASCII is left by now, so the cut cannot split a character.
    if (name.size() > 40) name.resize(40);
    char number[8];
    std::snprintf(number, sizeof number, "%02d", step.number);
    return std::string(number) + (name.empty() ? "" : "_" + name) + ".png";
}

// Looks at the start of the name and not at the extension, which CheckScreens tests itself:
// 03_title.json and 03.png pass, while index.html, 2nd.png and a bare 03 do not.
bool IsShotFile(const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    std::size_t digits = 0;
    while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
    return digits > 0 && digits < name.size() && (name[digits] == '_' || name[digits] == '.');
}

namespace {

// Goes through the text once, so the & of an entity just written is not escaped again. Single
// quotes stay as they are, which is enough while the attributes here stand in double quotes.
std::string Escape(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace

// The texts on a screenshot, folded under its caption.
static std::string TextList(const Shot& s) {
    // A shot without a texts file gets no list at all, even if it has texts.
    if (s.textsFile.empty()) return {};
    std::string html = "<details><summary>texts on screen (" + std::to_string(s.texts.size()) +
                       ", <a href=\"" + Escape(s.textsFile) + "\">boxes</a>)</summary><ul>";
    for (const auto& t : s.texts) html += "<li>" + Escape(t) + "</li>";
    return html + "</ul></details>";
}

// Keeps the order of the shots given. The file names go into the links as they are, so the page
// has to lie in the folder they are relative to.
std::string IndexHtml(const std::string& title, const std::vector<Shot>& shots) {
    std::string html =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + Escape(title) +
        "</title>\n<style>body{font-family:sans-serif;background:#222;color:#eee}"
        "figure{display:inline-block;margin:8px;vertical-align:top}"
        "img{width:667px;border:1px solid #555}figcaption{margin-top:4px;max-width:667px}"
        "details{font-size:small}a{color:#9cf}</style>"
        "</head>\n<body>\n<h1>" +
        Escape(title) + "</h1>\n";
    for (const Shot& s : shots)
        html += "<figure><img src=\"" + Escape(s.file) + "\" alt=\"" + Escape(s.step) +
                "\"><figcaption>" + Escape(s.step) + " <small>(game time " + Escape(s.gameTime) +
                ")</small>" + TextList(s) + "</figcaption></figure>\n";
    html += "</body></html>\n";
    return html;
}

}  // namespace tarvel_play
