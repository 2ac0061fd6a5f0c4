#pragma once
// The crystal price of finishing a countdown now.
#include <cstdint>

namespace Tarvel::UI::Cells {

// The price of a remaining fraction: ceil(fraction x rate), never below 0 and
// capped at the largest price.
std::int64_t FinishPrice(double fraction, std::int64_t rate);

}  // namespace Tarvel::UI::Cells
