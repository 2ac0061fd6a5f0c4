#pragma once
// The pictures of the tutorial pages: a small farm scene with the things a
// page talks about standing on it and a hand pointing at the first of them.
#include <vector>

#include "tools/content/Art.h"

namespace Tarvel::Content {

// One page picture as PNG bytes; each subject is drawn as its own picture
// (the look it has everywhere else), side by side on the meadow.
Bytes DrawTutorialPicture(int width, int height, const std::vector<Picture>& subjects);

}  // namespace Tarvel::Content
