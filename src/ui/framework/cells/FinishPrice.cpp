/*
 * Turns a remaining fraction and a full price into whole crystals.
 */
#include "ui/framework/cells/FinishPrice.h"

#include <cmath>
#include <limits>

namespace Tarvel::UI::Cells {

std::int64_t FinishPrice(double fraction, std::int64_t rate) {
    const double price = std::ceil(fraction * static_cast<double>(rate));
    // The negated test also catches NaN, which must not reach the integer cast.
    if (!(price > 0)) return 0;
    if (price >= static_cast<double>(std::numeric_limits<std::int64_t>::max()))
        return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(price);
}

}  // namespace Tarvel::UI::Cells
