/*
 * Translates wardrobe choices into repaint orders for the avatar's atlas and builds the address of
 * a player's picture. A fixed table gives the regions of each category; ChangeParts joins the item
 * code with each region's suffix and hands the whole list to the installed core services in one
 * call. Avatar::Load does this for one category after another. Painting and signing go through
 * CoreServices::Get, so services must be installed first.
 */
#include "data/DataExAvatar.h"

#include <vector>

#include "data/CoreServices.h"
#include "data/player/User.h"
#include "foundation/Define.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"

namespace Tarvel::DataEx {

namespace {

using ::Data::ItemCategory;

// The item code, then the region's suffix: "dress_01" with "_arm_l" gives "avatar/dress_01_arm_l".
constexpr const char* kPictureName = "avatar/{0}{1}";

// Uses each suffix twice, as the picture's ending and as the region's: "_hip" after
// "dress/dress_mad" gives the region "dress/dress_mad_hip".
Tarvel::Array<AvatarParts> Entries(const char* regionPrefix,
                                   std::initializer_list<const char*> suffixes) {
    auto out = Tarvel::MakeArray<AvatarParts>();
    for (const char* s : suffixes)
        out->push_back({Tarvel::String(s), Tarvel::String(std::string(regionPrefix) + s)});
    return out;
}

// The empty suffix makes the picture name the item code alone.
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
    // Written out by hand because the two regions lie in different folders, so no common prefix
    // plus suffix can form their names.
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

}  // namespace

const AvatarPartsTable& parts() {
    static const AvatarPartsTable table = BuildParts();
    return table;
}

void ChangeParts(::Data::ItemCategory category, const Tarvel::String& code,
                 Tarvel::AtlasHandle atlas) {
    const Tarvel::Array<AvatarParts>* entries = parts().Find(category);
    // Covers both a category absent from the table and one stored with a null array.
    if (!entries || !*entries) {
        platform::engine::Log::Warning(
            platform::Format("ChangeParts: no avatar regions for category {0}", category));
        return;
    }
    // Three outcomes follow: "hat_remove" or an empty code clears the regions silently, "a/b"
    // clears them with a warning, and "hat_01" is looked up.
    const bool wearing = !code.IsNullOrEmpty() && code.str().find("_remove") == std::string::npos;
    const bool lookable = wearing && IsPictureCode(code);
    if (wearing && !lookable)
        platform::engine::Log::Warning("ChangeParts: not a wardrobe code: " + code.str());

    // The pictures are named after a checked code, so they name no other folder.
    std::vector<Tarvel::AtlasPaint> paints;
    paints.reserve((*entries)->size());
    // Each region of the category gets an entry even when nothing is worn; a region left out would
    // keep the picture of the item worn before.
    for (const auto& entry : **entries)
        paints.push_back({entry.RegionName.str(),
                          lookable ? platform::Format(kPictureName, code.str(), entry.Name.str())
                                   : std::string()});
    Tarvel::CoreServices::Get()->PaintAtlas(atlas, paints);
}

std::string CaptureUrl(const ::Data::User& user) {
    // A player with Id 7 who is no bot signs "tarvel_icon_7"; a bot signs its hero code, so bots
    // with the same hero share one picture.
    const std::string key =
        user.IsBot() ? user.TargetHeroCode().str() : platform::Format("tarvel_icon_{0}", user.Id());
    return Tarvel::Define::CDN_URL() +
           platform::Format("/avatar/{0}.png", Tarvel::CoreServices::Get()->Sign(key));
}

}  // namespace Tarvel::DataEx

namespace Data {

// Empty fields are passed on too, which clears what an earlier avatar left in those regions. The
// categories share no region, so the order of the calls doesn't affect the result. Each call with
// regions is a separate PaintAtlas request.
void Avatar::Load(Tarvel::AtlasHandle atlas) const {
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
