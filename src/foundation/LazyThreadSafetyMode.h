#pragma once
// Modes of a run-once lazy value; the process-wide components use
// ExecutionAndPublication.
#include <cstdint>

namespace Tarvel {

enum class LazyThreadSafetyMode : std::int32_t {
    None = 0,
    PublicationOnly = 1,
    ExecutionAndPublication = 2,
};

}  // namespace Tarvel
