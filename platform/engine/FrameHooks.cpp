/*
 * Keeps named callbacks in one process-wide list and runs those of a given point in list order.
 * Install replaces by name or appends, and Run works on a snapshot of the list, so what a hook
 * installs or removes takes effect from the next Run.
 */
#include "platform/engine/FrameHooks.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "platform/engine/Log.h"

namespace platform::engine {

namespace {

struct Entry {
    FramePoint point;
    std::string name;
    FrameHooks::Hook hook;
};

std::vector<Entry>& Hooks() {
    static std::vector<Entry> hooks;
    return hooks;
}

}  // namespace

void FrameHooks::Install(FramePoint point, const std::string& name, Hook hook) {
    auto& hooks = Hooks();
    auto it =
        std::find_if(hooks.begin(), hooks.end(), [&](const Entry& e) { return e.name == name; });
    // Names are unique across both points: reinstalling under the other point moves the hook there
    // but keeps its position in the list.
    if (it != hooks.end()) {
        it->point = point;
        it->hook = std::move(hook);
    } else {
        hooks.push_back({point, name, std::move(hook)});
    }
}

void FrameHooks::Uninstall(const std::string& name) {
    std::erase_if(Hooks(), [&](const Entry& e) { return e.name == name; });
}

bool FrameHooks::IsInstalled(const std::string& name) {
    const auto& hooks = Hooks();
    return std::any_of(hooks.begin(), hooks.end(), [&](const Entry& e) { return e.name == name; });
}

void FrameHooks::Run(FramePoint point) {
    // A copy: a hook may install or remove hooks.
    const std::vector<Entry> hooks = Hooks();
    for (const Entry& e : hooks) {
        // An empty hook counts as installed but is passed over here, since calling it would throw.
        if (e.point != point || !e.hook) continue;
        try {
            e.hook();
        } catch (const std::exception& ex) {
            Log::Error("Frame hook " + e.name + " failed: " + ex.what());
        } catch (...) {
            Log::Error("Frame hook " + e.name + " failed");
        }
    }
}

}  // namespace platform::engine
