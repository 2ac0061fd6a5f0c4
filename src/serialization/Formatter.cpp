/*
 * Demangles a type's name for error messages, falling back to the raw name on failure.
 */
#include "serialization/Formatter.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace Tarvel::Formatters {

std::string TypeName(std::type_index type) {
    int status = 0;
    // __cxa_demangle returns malloc memory, so std::free has to release it.
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

}  // namespace Tarvel::Formatters
