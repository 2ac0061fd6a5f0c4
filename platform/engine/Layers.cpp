/*
 * Maps layer numbers to names and back through one process-wide table, with each access to the
 * names under its mutex. An empty entry means an unnamed layer, which is why Define refuses empty
 * names and NameToLayer answers -1 for them.
 */
#include "platform/engine/Layers.h"

#include <array>
#include <mutex>

#include "platform/base/Errors.h"

namespace platform::engine {

namespace {

struct Table {
    std::mutex mu;
    std::array<std::string, Layers::kCount> names{"Default"};
};

Table& T() {
    static Table t;
    return t;
}

}  // namespace

void Layers::Define(std::int32_t layer, const std::string& name) {
    if (layer < 0 || layer >= kCount)
        throw ArgumentOutOfRangeException("layer", "A layer is a number from 0 to 31");
    if (name.empty()) throw ArgumentException("A layer name cannot be empty", "name");
    std::lock_guard lock(T().mu);
    // A name belongs to at most one layer: defining it on 8 and then on 9 leaves 8 unnamed.
    for (auto& n : T().names)
        if (n == name) n.clear();
    T().names[static_cast<std::size_t>(layer)] = name;
}

std::int32_t Layers::NameToLayer(const std::string& name) {
    if (name.empty()) return -1;
    std::lock_guard lock(T().mu);
    for (std::int32_t i = 0; i < kCount; ++i)
        if (T().names[static_cast<std::size_t>(i)] == name) return i;
    return -1;
}

std::string Layers::LayerToName(std::int32_t layer) {
    if (layer < 0 || layer >= kCount) return {};
    std::lock_guard lock(T().mu);
    return T().names[static_cast<std::size_t>(layer)];
}

void Layers::Reset() {
    std::lock_guard lock(T().mu);
    // Entries after the first become empty again.
    T().names = {"Default"};
}

}  // namespace platform::engine
