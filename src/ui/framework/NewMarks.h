#pragma once
// The "New" mark of drawn or granted items: an item is new when the own
// inventory held none of it before the draw was applied. Take the snapshot
// before applying a result, then ask it about each drawn code.
#include <set>
#include <string>
#include <vector>

#include "data/player/User.h"

namespace Tarvel::UI {

class NewMarks {
  public:
    NewMarks() = default;
    // The codes the record's inventory holds (any count, any key) now.
    static NewMarks Before(const ::Data::User& owner);
    // True when the code was not among them.
    bool IsNew(const std::string& code) const { return owned_.count(code) == 0; }

  private:
    std::set<std::string> owned_;
};

// The codes of `drawn` that are not among `ownedBefore`, each once.
inline std::set<std::string> NewCodes(const std::vector<std::string>& drawn,
                                      const std::set<std::string>& ownedBefore) {
    std::set<std::string> fresh;
    for (const auto& code : drawn)
        if (!ownedBefore.count(code)) fresh.insert(code);
    return fresh;
}

}  // namespace Tarvel::UI
