#pragma once
// A present the story player hands over to the screens (item code, count):
// BaseUI shows it once, in the "StoryPresentDialog" of the first screen shown
// after it, and clears it.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace Tarvel::UI {

extern std::optional<std::pair<std::string, std::int32_t>> PendingStoryPresent;

}  // namespace Tarvel::UI
