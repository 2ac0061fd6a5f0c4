#pragma once
// Bodies exchanged with the game server and the content host: the asset
// manifest, the banner list, the login-bonus days, gacha results, mailbox
// presents and the trade request.
#include <cstdint>
#include <optional>
#include <vector>

#include "data/records/Property.h"
#include "data/records/Quest.h"
#include "data/records/Story.h"
#include "foundation/Types.h"

namespace Data {

enum class AssetCategory : std::int32_t {
    Data = 0,  // game-table bytes
    Audio = 1,
    Prefab = 2,  // object templates
    Atlas = 3,
    Texture = 4,
    Scene = 5,
};

// One downloadable file of the asset manifest.
struct Asset {
    std::int32_t Version = 0;
    AssetCategory Category = AssetCategory::Data;
    Tarvel::String Key;  // name of the cached file
    Tarvel::String Url;  // download address

    bool operator==(const Asset&) const = default;
};

// The screen that shows a banner.
enum class BannerCategory : std::int16_t { Home = 0, Deco = 1, Story = 2, Shop = 3, Event = 4 };

// One banner of the banner list.
struct Banner {
    Tarvel::String Url;  // image address
    BannerCategory Category = BannerCategory::Home;

    bool operator==(const Banner&) const = default;
};

enum class BonusCategory : std::int32_t { Beginner = 0, Normal = 1, Event = 2 };

// One day of a login-bonus series.
struct Bonus {
    BonusCategory Category = BonusCategory::Beginner;
    std::int16_t Day = 0;
    std::optional<CharMotion> Hero;  // character and pose shown with the day
    Tarvel::String Comment;
    Tarvel::String Voice;
    Tarvel::Array<Gift> Present;  // rewards of the day
    Tarvel::String Background;
    bool Currently = false;    // the day granted now
    std::int64_t EndTime = 0;  // Unix seconds when the series ends

    bool operator==(const Bonus&) const = default;
};

// Its integer value is also the category segment of the gacha request path.
enum class GachaCategory : std::int32_t { Deco = 0, Story = 1, Event = 2 };

// One drawn result.
struct Gacha {
    std::int64_t Rate = 0;
    GachaCategory Category = GachaCategory::Deco;
    Tarvel::String Code;         // drawn item or story
    std::int64_t ChapterId = 0;  // chapter won by a story draw
    Gift Sub;                    // secondary reward of the draw

    bool operator==(const Gacha&) const = default;
};

// The answer of a gacha request.
struct GachaResult {
    Tarvel::Array<Gacha> Gachas;
    std::optional<Property> Gem;  // crystal balance after the draws
    bool IsSub = false;           // the draws carry secondary rewards

    bool operator==(const GachaResult&) const = default;
};

// One mailbox present.
struct Present {
    Tarvel::String Id;
    Tarvel::String Title;
    Tarvel::String Description;
    Tarvel::String Code;  // item code, or a currency code as in Gift.Code
    std::int32_t Count = 0;
    std::int32_t State = 0;  // 0 = not yet taken; any other value = taken
    std::int64_t CreatedTime = 0;

    // The LZ4 MessagePack encoding of this present (defined with the layouts).
    std::vector<std::uint8_t> SizedByteArray() const;

    bool operator==(const Present&) const = default;
};

enum class PostTarget : std::int32_t { Wagon = 0 };

// The body of the trade request that buys another player's wagon slot.
struct Post {
    std::int64_t UserId = 0;  // owner of the wagon
    std::int32_t Index = 0;   // slot index in that player's wagon list
    PostTarget Target = PostTarget::Wagon;
    std::optional<std::vector<std::uint8_t>> Serialize;  // absent in a trade request

    bool operator==(const Post&) const = default;
};

}  // namespace Data
