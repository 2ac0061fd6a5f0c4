#pragma once
// Builds the content folder the stand-in server serves, from resources/:
//
//   assets/{Sign(bundle name)}   the downloadable files: game tables (raw bytes)
//                                and bundles (platform/engine/Bundle.h) of
//                                clips, textures, atlases and map-object art
//   manifest.json                the asset index: chapter, version, category,
//                                key and file of every download
//   tables/...                   the server's own tables (items, gacha, login bonus)
//   banner/banners.bin, banner/*.png   the banner list and its pictures
//
// Everything is generated from the JSON tables and the names they use, so the
// same resources always give the same bytes.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace Tarvel::Content {

struct BuiltContent {
    // Relative path under the content folder -> bytes.
    std::map<std::string, std::vector<std::uint8_t>> files;
};

// Throws std::runtime_error naming the resource that does not read.
BuiltContent BuildContent(const std::filesystem::path& resources);

// Writes the files that differ and removes files of earlier builds that are no
// longer produced. Returns the number of files written.
std::size_t WriteContent(const BuiltContent& content, const std::filesystem::path& out);

// The files that differ from, are missing in, or are left over in `out`.
std::vector<std::string> CheckContent(const BuiltContent& content,
                                      const std::filesystem::path& out);

// The client's built-in art, relative to resources/: the title screen's atlas
// ("atlases/ui/title.png", "atlases/ui/title.json"), the page dots beside the
// frame and the white of their atlases, the picture of a player whose own
// has not arrived and the effects' particle.
BuiltContent BuildTitleArt(const std::filesystem::path& resources);

// tarvel-content [--resources DIR] [--out DIR] [--check] [--title-art]
// (--title-art writes the title atlas into the resources instead)
int RunContentTool(const std::vector<std::string>& args);

}  // namespace Tarvel::Content
