#pragma once
// Pictures of whole screens and their large parts. The title's show before
// the first download, so they ship with the client as a built-in atlas
// ("AtlasPath/ui/title"): the key art (a farm on a sunny meadow), the logo
// and a sparkle for its glitter. The gacha banners and the shop hub's tiles
// are downloaded with the other screen parts.
#include <string>
#include <vector>

#include "tools/content/Art.h"

namespace Tarvel::Content {

struct TitleAtlas {
    Bytes page;        // PNG
    std::string json;  // the built-in atlas description
};

// A built-in atlas as shipped (its page and description) with the pictures of
// `names` drawn beside its other sprites, which keep their pixels.
TitleAtlas ExtendBuiltInAtlas(const Bytes& shippedPng, const std::string& shippedJson,
                              const std::vector<std::string>& names,
                              const std::vector<Picture>& pictures);

// `buildings` are drawn standing on the meadow, the first in the middle and
// the others to its sides in turn; `name` is written on the logo.
TitleAtlas DrawTitleAtlas(const std::vector<Picture>& buildings, const std::string& name);

// A gacha banner: a sunburst in its colours (light at the top, deep at the
// foot) with sparkles, and the subjects standing in a row along its foot.
Picture BannerPicture(int width, int height, Rgb light, Rgb deep, std::vector<Picture> subjects);
// A tile of the shop hub: a card in its colour with the subject drawn large
// in its upper part (the caption goes below).
Picture TilePicture(int width, int height, Rgb colour, Picture subject);
// A capsule machine, for the gacha; an open book with a heart, for the stories.
Picture GachaMachinePicture(int px);
Picture StoryBookPicture(int px);
// A character's card on the profile page: the character standing in its
// colour on a pale ground of it.
Picture CharacterCardPicture(int width, int height, Rgb colour);
// The rarity mark of a drawn decoration: a ribbon with 1 to 3 stars.
Picture RarityPicture(int stars);
// The header's mark of event points: a rosette with a star.
Picture EventPointPicture(int px);
// An empty wagon slot's mark: a round button with a plus.
Picture AddSlotPicture(int px);
// A page dot, white for the layout's tint.
Picture PageDotPicture(bool current);
// One particle of an effect: a white sparkle, for the particle colour.
Picture ParticlePicture(int px);
// A player's picture before their own arrives: a pale outline of head and
// shoulders.
Picture NoAvatarPicture(int px);

}  // namespace Tarvel::Content
