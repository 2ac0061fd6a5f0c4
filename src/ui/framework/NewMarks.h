#pragma once
// The "New" mark of drawn items: a code is new when the player held no entry
// of it before the draw was applied. The inventory is read before the draw, so
// that the draw's own grants do not hide the mark.
#include <set>
#include <string>
#include <vector>

namespace Tarvel::UI {

// The codes of `drawn` that are not among `ownedBefore`, each once.
inline std::set<std::string> NewCodes(const std::vector<std::string>& drawn,
                                      const std::set<std::string>& ownedBefore) {
    std::set<std::string> fresh;
    for (const auto& code : drawn)
        if (!ownedBefore.count(code)) fresh.insert(code);
    return fresh;
}

}  // namespace Tarvel::UI
