#pragma once
// The album screen.
#include <cstdint>
#include <string>

namespace Tarvel::UI {

class AlbumUI {
  public:
    // The page the album opens on.
    enum class Page : std::int32_t { Main = 0, Character = 1, Event = 2 };
    // The character whose stories the album opens on (empty: none); the album
    // clears it after use.
    static inline std::string ReaderHero;
};

}  // namespace Tarvel::UI
