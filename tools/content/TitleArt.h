#pragma once
// The title screen's pictures. They show before the first download, so they
// ship with the client as a built-in atlas ("AtlasPath/ui/title"): the key
// art (a farm on a sunny meadow), the logo and a sparkle for its glitter.
#include <string>
#include <vector>

#include "tools/content/Art.h"

namespace Tarvel::Content {

struct TitleAtlas {
    Bytes page;        // PNG
    std::string json;  // the built-in atlas description
};

// `buildings` are drawn standing on the meadow, the first in the middle and
// the others to its sides in turn; `name` is written on the logo.
TitleAtlas DrawTitleAtlas(const std::vector<Picture>& buildings, const std::string& name);

}  // namespace Tarvel::Content
