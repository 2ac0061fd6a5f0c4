/*
 * Fills the player's names into story text, taking them from a replaceable source function shared
 * by the whole process. The one-argument form fetches both names and hands them to the form that
 * does the replacing.
 */
#include "foundation/CoreExStory.h"

#include <atomic>
#include <string_view>

namespace Tarvel::CoreEx {

namespace {

// `from` must not be empty, or the search would match at `pos` forever.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (true) {
        const std::size_t hit = text.find(from, pos);
        if (hit == std::string_view::npos) break;
        out.append(text, pos, hit - pos);
        out.append(to);
        pos = hit + from.size();
    }
    out.append(text, pos, std::string_view::npos);
    return out;
}

// Created on first use, so it is ready even for calls during static initialisation.
std::atomic<PlayerNames>& InstalledNames() {
    static std::atomic<PlayerNames> names{nullptr};
    return names;
}

}  // namespace

PlayerNames SetPlayerNames(PlayerNames source) {
    return InstalledNames().exchange(source);
}

PlayerNames InstalledPlayerNames() {
    return InstalledNames().load();
}

String TarvelReplace(const String& text, const String& name, const String& nickName) {
    if (text.IsNull()) return text;
    // The next pass also searches the inserted name.
    const std::string named = ReplaceAll(text.view(), "タルベル;", name.view());
    return ReplaceAll(named, "＜店の名前＞", nickName.view());
}

String TarvelReplace(const String& text) {
    const PlayerNames names = InstalledNames().load();
    // Without a source the placeholders are simply removed.
    if (!names) return TarvelReplace(text, String(), String());
    const auto [name, nickName] = names();
    return TarvelReplace(text, name, nickName);
}

}  // namespace Tarvel::CoreEx
