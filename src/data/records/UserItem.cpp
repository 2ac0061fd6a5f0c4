/*
 * Subtracts the current UTC time from FixTime at each call, so a slot's zero FixTime gives a large
 * negative span.
 */
#include "data/records/UserItem.h"

namespace Data {

Tarvel::TimeSpan UserItem::TimeLimit() const {
    return Tarvel::CoreEx::DateTime(FixTime) - Tarvel::DateTime::UtcNow();
}

Tarvel::TimeSpan UserCrafting::TimeLimit() const {
    return Tarvel::CoreEx::DateTime(FixTime) - Tarvel::DateTime::UtcNow();
}

}  // namespace Data
