#pragma once
// The album screen.
#include <cstdint>

namespace Tarvel::UI {

class AlbumUI {
  public:
    // The page the album opens on.
    enum class Page : std::int32_t { Main = 0, Character = 1, Event = 2 };
};

}  // namespace Tarvel::UI
