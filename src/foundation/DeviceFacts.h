#pragma once
// The device's facts and settings as the record's services give them
// (data/CoreServices.h names them): the application's platform, language and
// version, and numbers kept in the preferences file. A mixin over a services
// interface, so that the client's core and a test program without the core
// answer alike.
#include <cstdint>
#include <string>

#include "platform/engine/Application.h"
#include "platform/engine/Prefs.h"

namespace Tarvel {

template <class Services>
class WithDeviceFacts : public Services {
  public:
    std::string Platform() const override { return platform::engine::Application::Platform(); }
    std::string SystemLanguage() const override {
        return platform::engine::Application::SystemLanguage();
    }
    std::string Version() const override { return platform::engine::Application::Version(); }
    std::int32_t SettingInt(const std::string& key, std::int32_t fallback) const override {
        return platform::engine::Prefs::GetInt(key, fallback);
    }
    void SetSettingInt(const std::string& key, std::int32_t value) const override {
        platform::engine::Prefs::SetInt(key, value);
    }
};

}  // namespace Tarvel
