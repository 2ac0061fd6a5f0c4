/*
 * Snapshots the inventory's item codes; without an inventory the set is empty and every code
 * counts as new.
 */
#include "ui/framework/NewMarks.h"

namespace Tarvel::UI {

NewMarks NewMarks::Before(const ::Data::User& owner) {
    NewMarks marks;
    if (const auto& items = owner.Item())
        for (const auto& p : *items) marks.owned_.insert(p.Value.Code.str());
    return marks;
}

}  // namespace Tarvel::UI
