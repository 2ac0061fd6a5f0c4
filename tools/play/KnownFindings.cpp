#include "tools/play/ScreenText.h"

namespace tarvel_play {

// Findings of the first day accepted for now, each with its reason: its shot
// (empty: any shot, for a screen that comes back through the day), its rule,
// a part of the text and a part of the path. --screens names entries that no
// longer match anything, so the list shrinks as the fixes land.
const std::vector<KnownFinding>& KnownFindings() {
    static const std::vector<KnownFinding> known{
        // The basket's page 28 has no close action and stays up under the
        // wish board's page 29; both pages share their panel depths, so
        // their texts interleave.
        {"", "two_pages", "2 tutorial pages", "TutorialDialog28, MapUI/TutorialDialog29"},
        {"", "overlap", "おねがいがかなったよ", "MapUI/TutorialDialog29/"},
        // The UI/NewUI atlas has no flying icons (experience, coins,
        // crystals, tickets, hearts) and no cost icons.
        {"", "no_picture", "img_anm_exp in UI/NewUI", "particlePanel/item"},
        {"", "no_picture", "img_anm_heart in UI/NewUI", "particlePanel/item"},
        {"", "no_picture", "icon_money in UI/NewUI", "particlePanel/item"},
        {"", "no_picture", "icon_jem in UI/NewUI", "particlePanel/item"},
        {"", "no_picture", "icon_ticket in UI/NewUI", "particlePanel/item"},
        {"", "no_picture", "icon_money in UI/NewUI", "CostUi/Icon"},
        {"", "no_picture", "icon_jem in UI/NewUI", "CostUi/Icon"},
        // The decoration draw's result names its rarity mark in the avatar
        // shop's atlas, which has none.
        {"", "no_picture", "in Item/ItemShopAvatar", "DecoGachaResultDialog/"},
        // The page dots of the home banner and of the recipe balloon name
        // pictures their atlases lack.
        {"", "no_picture", "img_dotP in AtlasPath/ui/frame", "HomeUI/Banner/Dot/dot"},
        {"", "no_picture", "img_dotN in AtlasPath/ui/frame", "HomeUI/Banner/Dot/dot"},
        {"", "no_picture", "img_dotP in AtlasPath/ui/white", "MapUI/Balloon/page/dot"},
        // The wagon's panel of a followed player shows their picture; the
        // seeded player never uploads an avatar snapshot.
        {"", "no_picture", "(no texture)", "MapUI/Wagon/Left/Panel/Texture"},
        // The friend page's cells show the same picture of each listed player.
        {"", "no_picture", "(no texture)", "MapUI/Nav/FriendContent/"},
    };
    return known;
}

}  // namespace tarvel_play
