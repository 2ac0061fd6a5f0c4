#include "tools/play/Scenario.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <stdexcept>

namespace tarvel_play {

namespace {

using nlohmann::json;

enum class Kind { Text, Number, Cell, Cells, Flag, Value, Level, Goods };

struct Field {
    const char* name;
    Kind kind;
    bool required;
};

// The fields of each action; "name", "do" and "shot" belong to every step.
const std::map<std::string, std::vector<Field>>& Table() {
    static const std::map<std::string, std::vector<Field>> table = {
        {"scene", {{"scene", Kind::Text, true}}},
        {"wait_screen", {{"screen", Kind::Text, true}, {"timeout", Kind::Number, false}}},
        {"wait_scene", {{"scene", Kind::Text, true}, {"timeout", Kind::Number, false}}},
        {"wait_object", {{"path", Kind::Text, true}, {"timeout", Kind::Number, false}}},
        {"wait_until",
         {{"record", Kind::Text, true},
          {"equals", Kind::Value, false},
          {"at_least", Kind::Number, false},
          {"timeout", Kind::Number, false}}},
        {"tap", {{"path", Kind::Text, false}}},
        {"tap_cell", {{"cell", Kind::Cell, true}}},
        {"drag",
         {{"from", Kind::Cell, true}, {"to", Kind::Cell, true}, {"frames", Kind::Number, false}}},
        {"drag_widget",
         {{"path", Kind::Text, true},
          {"cells", Kind::Cells, false},
          {"to", Kind::Text, false},
          {"frames", Kind::Number, false},
          {"lift", Kind::Number, false}}},
        {"type", {{"path", Kind::Text, true}, {"text", Kind::Text, true}}},
        {"web_message", {{"message", Kind::Text, true}}},
        {"wait", {{"seconds", Kind::Number, true}}},
        {"skip", {{"seconds", Kind::Number, true}}},
        {"expect",
         {{"record", Kind::Text, true},
          {"equals", Kind::Value, false},
          {"at_least", Kind::Number, false}}},
        {"change_scene", {{"scene", Kind::Text, true}, {"timeout", Kind::Number, false}}},
        {"login", {}},
        {"download", {}},
        {"farm",
         {{"objects", Kind::Number, false},
          {"radius", Kind::Number, false},
          {"screen", Kind::Flag, false}}},
        {"measure", {{"frames", Kind::Number, false}}},
        {"seed_player",
         {{"player", Kind::Text, true},
          {"farm", Kind::Text, false},
          {"message", Kind::Text, false},
          {"level", Kind::Level, false},
          {"wagon", Kind::Goods, false},
          {"follow", Kind::Flag, false}}},
        {"sync", {}},
        {"save", {}},
        {"screenshot", {}},
        {"read_chapter", {{"chapter", Kind::Number, true}, {"timeout", Kind::Number, false}}},
    };
    return table;
}

// A whole number of at least `least`.
bool WholeAtLeast(const json& v, std::int64_t least) {
    return (v.is_number_integer() || v.is_number_unsigned()) && v.get<std::int64_t>() >= least;
}

// A list of goods: [{"code": "wheat", "count": 2, "price": 10}, ...].
bool IsGoods(const json& v) {
    if (!v.is_array() || v.empty()) return false;
    for (const json& g : v) {
        if (!g.is_object() || g.size() != 3 || !g.contains("code") || !g["code"].is_string() ||
            g["code"].get<std::string>().empty() || !g.contains("count") ||
            !WholeAtLeast(g["count"], 1) || !g.contains("price") || !WholeAtLeast(g["price"], 0))
            return false;
    }
    return true;
}

bool Fits(const json& v, Kind kind) {
    switch (kind) {
        case Kind::Text:
            return v.is_string();
        case Kind::Number:
            return v.is_number() && v.get<double>() >= 0;
        case Kind::Cell:
            return v.is_array() && v.size() == 2 && v[0].is_number_integer() &&
                   v[1].is_number_integer();
        case Kind::Cells:
            return v.is_array() && !v.empty() && std::all_of(v.begin(), v.end(), [](const json& c) {
                       return Fits(c, Kind::Cell);
                   });
        case Kind::Flag:
            return v.is_boolean();
        case Kind::Value:
            return true;
        case Kind::Level:
            return WholeAtLeast(v, 1);
        case Kind::Goods:
            return IsGoods(v);
    }
    return false;
}

[[noreturn]] void Fail(const Step& s, const std::string& what) {
    throw std::runtime_error("step " + std::to_string(s.number) + " \"" + s.name + "\": " + what);
}

}  // namespace

const std::vector<std::string>& Actions() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const auto& [name, fields] : Table()) n.push_back(name);
        return n;
    }();
    return names;
}

Scenario ParseScenario(const json& j) {
    if (!j.is_object() || !j.contains("steps") || !j["steps"].is_array())
        throw std::runtime_error("a scenario is an object with a list \"steps\"");
    Scenario sc;
    sc.name = j.value("name", std::string("play"));
    for (const json& item : j["steps"]) {
        Step s;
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
        if (s.action == "screenshot") s.shot = true;
        for (const auto& [key, value] : item.items()) {
            if (key == "name" || key == "do" || key == "shot" || key == "note") continue;
            const auto& fields = known->second;
            const auto f = std::find_if(fields.begin(), fields.end(),
                                        [&](const Field& x) { return key == x.name; });
            if (f == fields.end()) Fail(s, "\"" + s.action + "\" takes no field \"" + key + "\"");
            if (!Fits(value, f->kind)) Fail(s, "field \"" + key + "\" has the wrong kind");
        }
        for (const Field& f : known->second)
            if (f.required && !item.contains(f.name))
                Fail(s, "\"" + s.action + "\" needs \"" + f.name + "\"");
        if ((s.action == "expect" || s.action == "wait_until") &&
            item.contains("equals") == item.contains("at_least"))
            Fail(s, "needs one of \"equals\" and \"at_least\"");
        if (s.action == "drag_widget" && item.contains("cells") == item.contains("to"))
            Fail(s, "needs one of \"cells\" and \"to\"");
        if (item.contains("record")) {
            const auto pointer = item["record"].get<std::string>();
            if (pointer.empty() || pointer[0] != '/')
                Fail(s, "\"record\" is a JSON pointer (/Key)");
        }
        s.args = item;
        sc.steps.push_back(std::move(s));
    }
    if (sc.steps.empty()) throw std::runtime_error("the scenario has no steps");
    return sc;
}

Scenario LoadScenario(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the scenario " + file.string());
    json j;
    try {
        in >> j;
    } catch (const json::parse_error& e) {
        throw std::runtime_error(file.string() + ": " + e.what());
    }
    return ParseScenario(j);
}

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
    if (name.size() > 40) name.resize(40);
    char number[8];
    std::snprintf(number, sizeof number, "%02d", step.number);
    return std::string(number) + (name.empty() ? "" : "_" + name) + ".png";
}

namespace {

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

std::string IndexHtml(const std::string& title, const std::vector<Shot>& shots) {
    std::string html = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" +
                       Escape(title) +
                       "</title>\n<style>body{font-family:sans-serif;background:#222;color:#eee}"
                       "figure{display:inline-block;margin:8px;vertical-align:top}"
                       "img{width:667px;border:1px solid #555}figcaption{margin-top:4px}</style>"
                       "</head>\n<body>\n<h1>" +
                       Escape(title) + "</h1>\n";
    for (const Shot& s : shots)
        html += "<figure><img src=\"" + Escape(s.file) + "\" alt=\"" + Escape(s.step) +
                "\"><figcaption>" + Escape(s.step) + " <small>(game time " + Escape(s.gameTime) +
                ")</small></figcaption></figure>\n";
    html += "</body></html>\n";
    return html;
}

}  // namespace tarvel_play
