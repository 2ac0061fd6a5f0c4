/*
 * Answers each setting on request, without caching: the two base addresses come from Define, and
 * the others from Config under their key, with an empty string as the default.
 */
#include "core/Settings.h"

#include "foundation/Config.h"
#include "foundation/Define.h"

namespace Tarvel {

namespace {

std::string Get(const char* key) {
    return Config::Instance().GetString(key, "");
}

}  // namespace

std::string Settings::ApiKey() {
    return Get(ApiKeyKey);
}
std::string Settings::GameServerBase() {
    return Define::API_URL();
}
std::string Settings::ContentHostBase() {
    return Define::CDN_URL();
}
std::string Settings::CaBundle() {
    return Get(CaBundleKey);
}
std::string Settings::AttributionAccount() {
    return Get(AttributionAccountKey);
}
std::string Settings::AttributionKey() {
    return Get(AttributionKeyKey);
}

}  // namespace Tarvel
