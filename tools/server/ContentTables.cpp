/*
 * Fills the server's in-memory content tables from one folder at start-up. Load reads the manifest
 * first, because that names the file holding the level table, then the packed tables through
 * ReadTable, and last the starter JSON. A file that cannot be opened is skipped, while one that
 * opens but does not parse or decode ends the load with a runtime_error naming it.
 */
#include "tools/server/ContentTables.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "serialization/Serializer.h"

namespace Tarvel::Server {

namespace fs = std::filesystem;

namespace {

bool ReadFile(const fs::path& path, std::vector<std::uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// A file that cannot be opened gives no rows, and so does an encoded null array, but bytes that do
// not decode throw. The error is rethrown with the path in front, so that the start-up message
// tells which table is at fault.
template <class T>
std::vector<T> ReadTable(const fs::path& path) {
    std::vector<std::uint8_t> bytes;
    if (!ReadFile(path, bytes)) return {};
    try {
        const auto rows = LZ4MessagePackSerializer::Deserialize<Array<T>>(bytes);
        return rows ? *rows : std::vector<T>{};
    } catch (const std::exception& e) {
        throw std::runtime_error("content: " + path.string() + ": " + e.what());
    }
}

}  // namespace

ContentTables ContentTables::Load(const std::string& folder) {
    ContentTables t;
    if (folder.empty()) return t;
    const fs::path root(folder);
    fs::path levelsFile;

    if (std::ifstream in(root / "manifest.json"); in) {
        try {
            const auto j = nlohmann::json::parse(in);
            for (const auto& e : j.at("entries")) {
                const std::string name = e.value("name", std::string());
                // Only remembered here and read after the loop. The entry still joins the manifest
                // below like the others; if the name occurs twice, the last one counts.
                if (name == "levels.bytes") levelsFile = root / e.at("file").get<std::string>();
                // The prefix takes 5 characters and the suffix 6, so a size above 11 leaves at
                // least one for the code: "Hero/abc.bytes" has 14, and substr(5, 3) gives "abc".
                if (name.starts_with("Hero/") && name.ends_with(".bytes") && name.size() > 11)
                    t.heroes.insert(name.substr(5, name.size() - 11));
                ManifestEntry m;
                m.chapter = e.value("chapter", std::int64_t{0});
                m.asset.Version = e.at("version").get<std::int32_t>();
                m.asset.Category = static_cast<::Data::AssetCategory>(e.at("category").get<int>());
                m.asset.Key = e.at("key").get<std::string>();
                m.asset.Url = e.at("file").get<std::string>();
                t.manifest.push_back(std::move(m));
            }
        } catch (const std::exception& e) {
            throw std::runtime_error("content: manifest.json: " + std::string(e.what()));
        }
    }
    // emplace keeps the first row when two share a code; later ones are dropped.
    for (auto& item : ReadTable<::Data::Item>(root / "tables/shop.bytes"))
        t.items.emplace(item.Code.str(), std::move(item));
    const std::pair<::Data::GachaCategory, const char*> gachaFiles[] = {
        {::Data::GachaCategory::Deco, "Deco"},
        {::Data::GachaCategory::Story, "Story"},
        {::Data::GachaCategory::Event, "Event"}};
    for (const auto& [category, name] : gachaFiles) {
        auto rows =
            ReadTable<::Data::Gacha>(root / "tables/gacha" / (std::string(name) + ".bytes"));
        // A category without rows gets no key, so a lookup must allow for a missing category, not
        // just for an empty list.
        if (!rows.empty()) t.gacha[category] = std::move(rows);
    }
    for (auto& day : ReadTable<::Data::Bonus>(root / "tables/loginbonus.bytes"))
        t.loginBonus[day.Category].push_back(std::move(day));
    if (!levelsFile.empty()) t.levels = ReadTable<::Data::Level>(levelsFile);
    if (std::ifstream in(root / "tables/starter.json"); in) {
        try {
            const auto j = nlohmann::json::parse(in);
            t.starter.coin = j.value("Coin", std::int64_t{0});
            t.starter.gem = j.value("Gem", std::int64_t{0});
            t.starter.maxSilo = j.value("MaxSilo", std::int64_t{0});
            t.starter.maxWarehouse = j.value("MaxWarehouse", std::int64_t{0});
            t.starter.wagonSlots = j.value("WagonSlots", std::int64_t{0});
            // A missing array counts as empty, but an entry inside it must have a code and a tile
            // of at least two numbers, or at() throws and the load fails.
            for (const auto& o : j.value("Objects", nlohmann::json::array())) {
                StarterObject s;
                s.code = o.at("Code").get<std::string>();
                s.x = o.at("Tile").at(0).get<std::int32_t>();
                s.y = o.at("Tile").at(1).get<std::int32_t>();
                s.crop = o.value("Crop", std::string());
                s.building = o.value("Building", false);
                t.starter.objects.push_back(std::move(s));
            }
            for (const auto& o : j.value("Options", nlohmann::json::array()))
                t.starter.options.emplace_back(o.at("Code").get<std::string>(),
                                               o.value("Flag", false));
        } catch (const std::exception& e) {
            throw std::runtime_error("content: tables/starter.json: " + std::string(e.what()));
        }
    }
    return t;
}

}  // namespace Tarvel::Server
