/*
 * Builds the game's web addresses and invitation text from configured settings with built-in
 * defaults. The page addresses append fixed paths to a base whose trailing slashes are gone.
 * Settings are looked up on every call, since nothing is cached here.
 */
#include "foundation/Define.h"

#include "foundation/Config.h"

namespace Tarvel {

namespace {

std::string Setting(std::string_view key, std::string_view fallback) {
    return Config::Instance().GetString(key, fallback);
}

// Removes all trailing slashes, because the callers append paths that begin with one; otherwise
// the joined address would contain a double slash.
std::string Base(std::string_view key, std::string_view fallback) {
    auto s = Setting(key, fallback);
    while (!s.empty() && s.back() == '/') s.pop_back();
    return s;
}

}  // namespace

std::string Define::GameServerBase() {
    return Base(GameServerBaseKey, GameServerBaseDefault);
}
std::string Define::ContentHostBase() {
    return Base(ContentHostBaseKey, ContentHostBaseDefault);
}

std::string Define::API_URL() {
    return GameServerBase() + "/api/1.0";
}
// Has no trailing slash, so a path added to it must bring its own.
std::string Define::CDN_URL() {
    return ContentHostBase();
}
std::string Define::HELP_URL() {
    return GameServerBase() + "/help/category/accordion.php";
}
std::string Define::STORY_GACHA_URL() {
    return GameServerBase() + "/gacha/story.php";
}
std::string Define::DECO_GACHA_URL() {
    return GameServerBase() + "/gacha/deco.php";
}
std::string Define::RULE_URL() {
    return GameServerBase() + "/rule/policy.php";
}
std::string Define::FUND_URL() {
    return GameServerBase() + "/rule/fund.php";
}
std::string Define::SPECIFIED_URL() {
    return GameServerBase() + "/rule/sctl.php";
}
std::string Define::INFO_URL() {
    return GameServerBase() + "/info/";
}
std::string Define::EVENT_URL() {
    return GameServerBase() + "/event/";
}
// Read through Setting rather than Base, so the configured text is used unchanged.
std::string Define::PLAYSTORE_URL() {
    return Setting(PlayStoreUrlKey, PlayStoreUrlDefault);
}

std::string Define::SHARE_TEXT() {
    std::string s(ShareSentence);
    s += "\n\n◆◆iOS◆◆\n";
    s += Setting(ShareLinkIosKey, ShareLinkIosDefault);
    s += "\n\n◆◆Google Play◆◆\n";
    s += Setting(ShareLinkAndroidKey, ShareLinkAndroidDefault);
    // The closing line break and eight spaces are part of the returned text.
    s += "\n        ";
    return s;
}

}  // namespace Tarvel
