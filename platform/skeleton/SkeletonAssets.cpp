/*
 * Decodes atlas layouts and skeleton documents for the asset system. Each decoder loads what it
 * depends on through the entry's own source, so decoding a skeleton pulls in its atlases, and an
 * atlas its page textures.
 */
#include "platform/skeleton/SkeletonAssets.h"

#include <nlohmann/json.hpp>

#include "platform/base/Errors.h"
#include "platform/engine/Resources.h"
#include "platform/skeleton/Json.h"
#include "platform/skeleton/SkeletonData.h"

namespace platform::skeleton {

namespace {

// The view borrows the asset's bytes and must not outlive them.
std::string_view Text(const engine::AssetData& a) {
    return {reinterpret_cast<const char*>(a.bytes.data()), a.bytes.size()};
}

std::shared_ptr<AtlasAsset> DecodeAtlas(const engine::AssetData& a) {
    return AtlasAsset::FromJson(
        Text(a), [&](const std::string& page) { return a.source.Load<engine::Texture>(page); });
}

// The document is parsed here to find the atlases, then written back to text, which FromJson
// parses again.
std::shared_ptr<SkeletonData> DecodeSkeleton(const engine::AssetData& a) {
    // Bounded like the data itself: a downloaded file may nest without end.
    auto doc =
        jsonio::ParseBounded(Text(a), "skeleton \"" + a.name + "\"", SkeletonData::kMaxDepth);
    if (!doc.is_object()) throw FormatException("skeleton \"" + a.name + "\": not a JSON object");
    std::vector<std::string> names;
    // Without the member the atlas named like the entry is used; an empty list means no atlases at
    // all.
    if (auto it = doc.find("atlases"); it != doc.end()) {
        if (!it->is_array()) throw FormatException("skeleton \"" + a.name + "\": bad atlases");
        for (const auto& n : *it) {
            if (!n.is_string()) throw FormatException("skeleton \"" + a.name + "\": bad atlases");
            names.push_back(n.get<std::string>());
        }
        // Erased only after the loop, since this frees the list that was being read.
        doc.erase(it);
    } else {
        names.push_back(a.name);
    }
    std::vector<std::shared_ptr<AtlasAsset>> atlases;
    for (const std::string& n : names) {
        auto atlas = a.source.Load<AtlasAsset>(n);
        // A missing atlas stops the decoding.
        if (!atlas) throw FormatException("skeleton \"" + a.name + "\": no atlas \"" + n + "\"");
        atlases.push_back(std::move(atlas));
    }
    // The data is read-only once parsed; the asset table holds it non-const.
    return std::const_pointer_cast<SkeletonData>(
        SkeletonData::FromJson(doc.dump(), std::move(atlases)));
}

}  // namespace

void RegisterAssetTypes() {
    engine::AssetTypes::Register<AtlasAsset>({"atlas"}, &DecodeAtlas);
    engine::AssetTypes::Register<SkeletonData>({"bytes"}, &DecodeSkeleton);
}

}  // namespace platform::skeleton
