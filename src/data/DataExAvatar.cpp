#include "data/DataExAvatar.h"

#include <set>
#include <vector>

#include "data/CoreServices.h"
#include "data/player/User.h"
#include "foundation/Define.h"
#include "foundation/EngineEx.h"
#include "platform/base/Errors.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/skeleton/Atlas.h"

namespace Tarvel::DataEx {

namespace {

using ::Data::ItemCategory;
using platform::engine::Texture;

constexpr const char* kPictureName = "avatar/{0}{1}";

Tarvel::Array<AvatarParts> Entries(const char* regionPrefix,
                                   std::initializer_list<const char*> suffixes) {
    auto out = Tarvel::MakeArray<AvatarParts>();
    for (const char* s : suffixes)
        out->push_back({Tarvel::String(s), Tarvel::String(std::string(regionPrefix) + s)});
    return out;
}

Tarvel::Array<AvatarParts> One(const char* region) {
    return Tarvel::MakeArray<AvatarParts>({AvatarParts{Tarvel::String(""), region}});
}

AvatarPartsTable BuildParts() {
    AvatarPartsTable t;
    t.Add(ItemCategory::Dress,
          Entries("dress/dress_mad", {"_arm_l", "_arm_r", "_body", "_cape", "_foot_l", "_foot_r",
                                      "_hand_l", "_hand_r", "_hip", "_leg_l", "_leg_r"}));
    t.Add(ItemCategory::Face, One("face/face_normal_green"));
    t.Add(ItemCategory::Glasses, One("accessory/glasses/glasses_noframe"));
    t.Add(ItemCategory::Bag, One("accessory/bag/bag_biscuits"));
    t.Add(ItemCategory::Earring, One("accessory/earling/earling_heart"));
    t.Add(ItemCategory::Hand, One("accessory/hand/hand_doll"));
    t.Add(ItemCategory::Necklace, One("accessory/necklace/necklace_muffler_orange"));
    t.Add(ItemCategory::Hair,
          Tarvel::MakeArray<AvatarParts>(
              {AvatarParts{"_back", "hair/back/hair_sideamikomi_default_back"},
               AvatarParts{"_front", "hair/front/hair_sideamikomi_default_front"}}));
    t.Add(ItemCategory::Hat, One("accessory/hat/hat_mad"));
    t.Add(ItemCategory::Skin,
          Entries("skin/skin_normal", {"_arm_l", "_arm_r", "_foot_l", "_foot_r", "_hand_l",
                                       "_hand_r", "_head", "_hip", "_leg_l", "_leg_r", "_top"}));
    return t;
}

// An item code fit to name a picture.
bool IsPictureCode(const Tarvel::String& code) {
    if (code.IsNullOrEmpty()) return false;
    for (const char c : code.view()) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

// A part picture through the asset manager (a texture asset, downloaded or
// built-in), read anew each time. The name is made of a checked code, so it
// names no other folder.
std::shared_ptr<Texture> LoadPicture(const std::string& name) {
    return Tarvel::CoreServices::Get()->LoadTexture(name);
}

}  // namespace

const AvatarPartsTable& parts() {
    static const AvatarPartsTable table = BuildParts();
    return table;
}

void ChangeParts(::Data::ItemCategory category, const Tarvel::String& code,
                 platform::skeleton::AtlasAsset& atlas) {
    const Tarvel::Array<AvatarParts>* entries = parts().Find(category);
    if (!entries || !*entries) {
        platform::engine::Log::Warning(
            platform::Format("ChangeParts: no avatar regions for category {0}", category));
        return;
    }
    const bool wearing = !code.IsNullOrEmpty() && code.str().find("_remove") == std::string::npos;
    const bool lookable = wearing && IsPictureCode(code);
    if (wearing && !lookable)
        platform::engine::Log::Warning("ChangeParts: not a wardrobe code: " + code.str());

    std::set<std::int32_t> touched;
    for (const auto& entry : **entries) {
        const auto* region = atlas.GetAtlas().FindRegion(entry.RegionName.view());
        if (!region) {
            platform::engine::Log::Warning("ChangeParts: the atlas has no region " +
                                           entry.RegionName.str());
            continue;
        }
        Texture& page = *atlas.Materials().at(static_cast<std::size_t>(region->page)).mainTexture;
        touched.insert(region->page);
        if (lookable) {
            const auto picture =
                LoadPicture(platform::Format(kPictureName, code.str(), entry.Name.str()));
            if (picture && picture->Width() == region->width &&
                picture->Height() == region->height) {
                EngineEx::UpdateWithData(page, picture.get(), region->x, region->y, region->rotate);
                continue;
            }
            if (picture)
                platform::engine::Log::Warning("ChangeParts: the picture for " +
                                               entry.RegionName.str() + " is not its size");
        }
        EngineEx::ClearWithData(page, region->PackedWidth(), region->PackedHeight(), region->x,
                                region->y);
    }
    if (touched.empty()) touched.insert(0);
    for (const std::int32_t p : touched)
        atlas.Materials().at(static_cast<std::size_t>(p)).mainTexture->Apply();
}

std::string CaptureUrl(const ::Data::User& user) {
    const std::string key =
        user.IsBot() ? user.TargetHeroCode().str() : platform::Format("tarvel_icon_{0}", user.Id());
    return Tarvel::Define::CDN_URL() +
           platform::Format("/avatar/{0}.png", Tarvel::CoreServices::Get()->Sign(key));
}

}  // namespace Tarvel::DataEx

namespace Data {

void Avatar::Load(platform::skeleton::AtlasAsset& atlas) const {
    using Tarvel::DataEx::ChangeParts;
    ChangeParts(ItemCategory::Bag, Bag, atlas);
    ChangeParts(ItemCategory::Dress, Dress, atlas);
    ChangeParts(ItemCategory::Earring, Earring, atlas);
    ChangeParts(ItemCategory::Face, Face, atlas);
    ChangeParts(ItemCategory::Glasses, Glasses, atlas);
    ChangeParts(ItemCategory::Hair, Hair, atlas);
    ChangeParts(ItemCategory::Hand, Hand, atlas);
    ChangeParts(ItemCategory::Hat, Hat, atlas);
    ChangeParts(ItemCategory::Necklace, Necklace, atlas);
    ChangeParts(ItemCategory::Skin, Skin, atlas);
}

}  // namespace Data
