#include "core/Settings.h"

#include "foundation/Config.h"

namespace Tarvel {

namespace {

std::string Get(const char* key) {
    return Config::Instance().GetString(key, "");
}

std::string WithoutTrailingSlash(std::string s) {
    while (!s.empty() && s.back() == '/') s.pop_back();
    return s;
}

}  // namespace

std::string Settings::ApiKey() {
    return Get(ApiKeyKey);
}
std::string Settings::GameServerBase() {
    return WithoutTrailingSlash(Get(GameServerKey));
}
std::string Settings::ContentHostBase() {
    return WithoutTrailingSlash(Get(ContentHostKey));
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
