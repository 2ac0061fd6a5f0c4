// Writes the seeds of the fuzz programs whose inputs are made at run time:
// the player file, server replies and server requests, all from the stand-in
// server's own answers to a sample session (a new player's starter farm, a
// search, the likes, the login bonus, the manifest). Usage: make_seeds DIR
// (DIR/player_file, DIR/server_reply, DIR/server_request), and bundles of the
// sample content (DIR/content_bundle), and the skeletons the content tool
// builds with their atlas layouts (DIR/skeleton).
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "data/records/PlayerState.h"
#include "data/records/Quest.h"
#include "data/records/ServerPayload.h"
#include "fuzz/LoopbackServer.h"
#include "platform/codec/Lz4Container.h"
#include "platform/engine/Bundle.h"
#include "serialization/Serializer.h"
#include "tools/content/ContentBuilder.h"

namespace {

namespace fs = std::filesystem;
using Bytes = platform::codec::Bytes;

fs::path out;

void Write(const char* target, const std::string& name, std::string_view prefix,
           const std::string& body) {
    fs::create_directories(out / target);
    std::ofstream f(out / target / name, std::ios::binary | std::ios::trunc);
    f.write(prefix.data(), static_cast<std::streamsize>(prefix.size()));
    f.write(body.data(), static_cast<std::streamsize>(body.size()));
}

std::string Str(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

// The reply of a request, or nothing when it failed.
std::string Reply(std::size_t route, int who, int n, const std::string& body = {}) {
    const auto r = fuzz::Send(route, who, n, body);
    return r && r->status == 200 ? r->body : std::string();
}

// A server reply seed: the kind byte the reply target reads, then the body.
void ReplySeed(const std::string& name, char kind, const std::string& body) {
    if (!body.empty()) Write("server_reply", name, std::string(1, kind), body);
}

// A request seed: route, whose headers, path number + 8, body.
void RequestSeed(const std::string& name, std::size_t route, int who, int n,
                 const std::string& body) {
    const char head[3] = {static_cast<char>(route), static_cast<char>(who),
                          static_cast<char>(n + 8)};
    Write("server_request", name, std::string_view(head, 3), body);
}

// Bundles of the sample content: a map template, a screen's scene, and a
// widget atlas with its page.
void BundleSeeds() {
    const fs::path res = fs::path(TARVEL_SOURCE_DIR) / "resources";
    platform::engine::BundleWriter map;
    map.AddFile("template", "templates/map/apple_tree", res / "templates/map/apple_tree.json");
    map.AddFile("template", "templates/map/basket", res / "templates/map/basket.json");
    Write("content_bundle", "map", "", Str(map.Bytes()));
    platform::engine::BundleWriter scene;
    scene.AddSceneFile("Scenes/Gacha.scene", res / "layouts/ui/Screens/GachaUI.json");
    Write("content_bundle", "scene", "", Str(scene.Bytes()));
    platform::engine::BundleWriter atlas;
    atlas.AddFile("atlas", "Atlas/finger", res / "atlases/ui/finger.json");
    atlas.AddFile("texture", "AtlasPath/ui/finger", res / "atlases/ui/finger.png");
    Write("content_bundle", "atlas", "", Str(atlas.Bytes()));
}

// The entries of a bundle file, (type, name) -> bytes, read by its layout
// (platform/engine/Bundle.h); empty when it is not a bundle.
std::map<std::pair<std::string, std::string>, std::string> BundleEntries(
    const std::vector<std::uint8_t>& file) {
    std::map<std::pair<std::string, std::string>, std::string> out;
    std::size_t at = 0;
    bool ok = true;
    const auto take = [&](std::size_t n) {
        ok = ok && n <= file.size() - at;
        const std::size_t from = at;
        if (ok) at += n;
        return from;
    };
    const auto number = [&](std::size_t bytes) {
        const std::size_t from = take(bytes);
        std::uint64_t v = 0;
        for (std::size_t i = 0; ok && i < bytes; ++i) v |= std::uint64_t{file[from + i]} << (8 * i);
        return v;
    };
    const auto text = [&](std::size_t lengthBytes) {
        const std::size_t n = number(lengthBytes);
        const std::size_t from = take(n);
        return ok ? std::string(file.begin() + from, file.begin() + from + n) : std::string();
    };
    const std::size_t magic = take(sizeof platform::engine::Bundle::kMagic);
    if (!ok || std::memcmp(file.data() + magic, platform::engine::Bundle::kMagic,
                           sizeof platform::engine::Bundle::kMagic) != 0)
        return out;
    number(4);
    struct Range {
        std::string type, name;
        std::uint64_t offset, size;
    };
    std::vector<Range> ranges(ok ? number(4) : 0);
    for (Range& r : ranges) {
        r.type = text(1);
        r.name = text(2);
        text(4);
        r.offset = number(8);
        r.size = number(8);
    }
    for (std::uint64_t scenes = number(4); ok && scenes > 0; --scenes) text(2);
    const std::size_t data = at;
    for (const Range& r : ranges)
        if (ok && r.offset <= file.size() - data && r.size <= file.size() - data - r.offset)
            out[{r.type, r.name}] = std::string(file.begin() + data + r.offset,
                                                file.begin() + data + r.offset + r.size);
    return ok ? out : decltype(out){};
}

// Every skeleton of the built content with its first atlas: the layout, a
// zero byte, the skeleton, as the skeleton target reads them.
void SkeletonSeeds() {
    const auto content = Tarvel::Content::BuildContent(fs::path(TARVEL_SOURCE_DIR) / "resources");
    int n = 0;
    for (const auto& [path, file] : content.files) {
        if (!path.starts_with("assets/")) continue;
        const auto entries = BundleEntries(file);
        for (const auto& [key, body] : entries) {
            if (key.first != "bytes") continue;
            const auto doc = nlohmann::json::parse(body, nullptr, false);
            if (!doc.is_object() || !doc.contains("bones")) continue;
            std::string atlas = key.second;
            if (const auto it = doc.find("atlases");
                it != doc.end() && it->is_array() && !it->empty() && it->front().is_string())
                atlas = it->front().get<std::string>();
            const auto layout = entries.find({"atlas", atlas});
            if (layout == entries.end()) continue;
            Write("skeleton", "skeleton-" + std::to_string(n++), layout->second,
                  std::string(1, '\0') + body);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds DIR\n");
        return 2;
    }
    out = argv[1];
    BundleSeeds();
    SkeletonSeeds();
    fuzz::StartServer();

    const std::string record = Reply(8, 0, 0);  // sync: the starter farm
    if (record.empty()) {
        std::fprintf(stderr, "make_seeds: the server sent no record\n");
        return 1;
    }
    Write("player_file", "starter-plain", "", record);
    Write("player_file", "starter-lz4", "",
          Str(platform::codec::Lz4Pack(Bytes(record.begin(), record.end()))));

    ReplySeed("manifest", 0, Reply(3, 0, 0));
    Data::Banner banner;
    banner.Url = "https://example.invalid/banner/b.png";
    ReplySeed("banners", 1,
              Str(Tarvel::MessagePackSerializer::Serialize(Tarvel::MakeArray({banner}))));
    ReplySeed("loginbonus", 2, Reply(1, 1, 0));
    Data::GachaResult gacha;
    ReplySeed("gacha", 3, Str(Tarvel::MessagePackSerializer::Serialize(gacha)));
    ReplySeed("gift", 4,
              Str(Tarvel::MessagePackSerializer::Serialize(Data::Gift{"coin", 100, 0, 0})));
    const auto other = Data::User::Deserialize(Bytes(record.begin(), record.end()), false);
    ReplySeed("search", 5, Reply(7, 1, static_cast<int>(other->Id())));
    ReplySeed("likes", 6, Reply(12, 0, 0));
    ReplySeed("record", 7, record);

    RequestSeed("login", 0, 3, 0, record);
    RequestSeed("validate", 2, 0, 0, record);
    RequestSeed("update", 14, 0, 0, record);
    RequestSeed("restore", 11, 1, 0, record);
    RequestSeed("sync", 8, 0, 0, "");
    Data::Post post;
    post.UserId = other->Id();
    RequestSeed("trade", 9, 1, 0, Str(Tarvel::MessagePackSerializer::Serialize(post)));
    Data::Payload payload;
    payload.action = "harvest";
    payload.code = "wheat";
    RequestSeed("behavior", 15, 0, 0, Str(Tarvel::MessagePackSerializer::Serialize(payload)));
    RequestSeed("gacha", 6, 0, 0, "");
    RequestSeed("like", 13, 1, 0, "");
    return 0;
}
