#pragma once
// Game-wide constants: mission-board timers, the locked-entry tint, the harvest
// bonus items, the diamond grid's geometry, the web-page and server addresses,
// the invitation text, scene tags and atlas names.
//
// The two base addresses (game server, content host), the store page and the
// two invitation short links are settings (Config keys below); the addresses
// built from them are functions.
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/Math.h"

namespace Tarvel {

struct Define {
    enum class TweenTransactionType : std::int32_t {
        None = 0,
        TweenPositionLeftIn = 1,
        TweenPositionRightOut = 2,
        TweenScaleFadeIn = 3,
    };

    // A new mission is due this long after now (16 hours).
    static constexpr std::int32_t MissionStartSecond = 57600;
    // The mission board's waiting time (3 hours).
    static constexpr std::int32_t MissionBackSecond = 10800;
    // Tint of list entries that are locked or not available.
    static constexpr platform::engine::Color MASK{128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f,
                                                  0.8f};
    // Item codes a harvest bonus is drawn from.
    static constexpr std::array<std::string_view, 16> BonusItems{
        "brick", "tile",   "cement", "log",     "nail",  "paint", "joro",  "propeller",
        "tank",  "hammer", "pickel", "lantern", "glove", "rake",  "scoop", "float"};

    // Sprite pixels per world unit.
    static constexpr float PixelsPerUnit = 96.157425f;
    // Angle of the grid's edges against the horizontal, in radians.
    static constexpr double angle = 0.47527499200118745;
    static inline const float Cos = static_cast<float>(std::cos(angle));
    static inline const float Sin = static_cast<float>(std::sin(angle));
    // World size of one grid step.
    static platform::engine::Vector3 CellSize() {
        return platform::engine::Vector3{Cos * 100.0f, Sin * 100.0f, 0.0f} / PixelsPerUnit;
    }

    static constexpr std::string_view TAG_PLAYER = "Player";
    static constexpr std::string_view TAG_HERO = "Hero";
    static constexpr std::string_view TAG_GATEWAY = "Gateway";
    static constexpr std::string_view SlotAtlasName = "Slot/Atlas";
    static constexpr std::string_view ItemAtlasName = "Item/ItemShopAvatar";
    static constexpr std::string_view UIAtlasName = "UI/NewUI";

    // Setting keys and their defaults (the local stand-in servers).
    static constexpr std::string_view GameServerBaseKey = "game_server_base";
    static constexpr std::string_view GameServerBaseDefault = "https://127.0.0.1:8443";
    static constexpr std::string_view ContentHostBaseKey = "content_host_base";
    static constexpr std::string_view ContentHostBaseDefault = "https://127.0.0.1:8444";
    static constexpr std::string_view PlayStoreUrlKey = "playstore_url";
    static constexpr std::string_view PlayStoreUrlDefault =
        "https://play.google.com/store/apps/details?id=jp.example.tarvel";
    static constexpr std::string_view ShareLinkIosKey = "share_link_ios";
    static constexpr std::string_view ShareLinkIosDefault = "https://example.com/tarvel/ios";
    static constexpr std::string_view ShareLinkAndroidKey = "share_link_android";
    static constexpr std::string_view ShareLinkAndroidDefault =
        "https://example.com/tarvel/android";

    // The configured bases, without a trailing '/'.
    static std::string GameServerBase();
    static std::string ContentHostBase();

    static std::string API_URL();          // game server + "/api/1.0"
    static std::string CDN_URL();          // content host
    static std::string HELP_URL();         // help page
    static std::string STORY_GACHA_URL();  // story gacha rules
    static std::string DECO_GACHA_URL();   // decoration gacha rules
    static std::string RULE_URL();         // terms of use
    static std::string FUND_URL();         // legal notice
    static std::string SPECIFIED_URL();    // second legal notice
    static std::string INFO_URL();         // news
    static std::string EVENT_URL();        // events
    static std::string PLAYSTORE_URL();    // the game's page in the Android store
    // The invitation posted by the farm screen: a sentence, then the iOS and the
    // Android short link under their markers.
    static std::string SHARE_TEXT();

    // The fixed invitation sentence that opens SHARE_TEXT.
    static constexpr std::string_view ShareSentence =
        "不思議な仲間と共にzezazidの世界を救いませんか？";
};

}  // namespace Tarvel
