/*
 * Builds dotted object names from C++ type information, and holds the shared end-of-life step for
 * process-wide components.
 */
#include "foundation/Singleton.h"

#include <cxxabi.h>

#include <cstdlib>

#include "platform/base/Log.h"

namespace Tarvel {

namespace detail {

std::string DottedTypeName(const std::type_info& type) {
    int status = 0;
    char* out = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = (status == 0 && out) ? out : type.name();
    // The demangler mallocs its buffer, so it is freed only after name has copied it; on failure
    // out is null and free does nothing.
    std::free(out);
    std::string dotted;
    dotted.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') {
            dotted += '.';
            // Skips the second colon, so "A::B" gives "A.B".
            ++i;
        } else {
            dotted += name[i];
        }
    }
    return dotted;
}

}  // namespace detail

void SingletonBase::Teardown() {
    platform::engine::Log::Info("Singloton OnDestroy");
    platform::engine::Engine::Destroy(this);
}

}  // namespace Tarvel
