/*
 * Answers questions about game-table rows by exact matches in fixed tables and by scans of a row's
 * own lists, keeping no state between calls. Colour queries go through FindHero and then FromRgb.
 * Tool queries for a tree item are passed on to the category overload, while obstacles are looked
 * up by code in kObstacleTools. Recipe queries reach their lists through Require, so an absent
 * list throws instead of passing for an empty one. Misses differ by function: the colours,
 * GetPrice and GetCrafting return a neutral value, whereas GetHelperCode throws.
 */
#include "data/DataExRows.h"

#include <string_view>
#include <unordered_set>

#include "data/CoreServices.h"
#include "foundation/Exceptions.h"
#include "platform/base/Errors.h"
#include "platform/base/Log.h"

namespace Tarvel::DataEx {
namespace {

using ::Data::ItemCategory;

// Separates an absent list (throws, naming the field) from an empty one (returned as is, so the
// caller's loop does nothing). The result refers into the caller's array and must not outlive it.
template <class T>
const std::vector<T>& Require(const Tarvel::Array<T>& list, const char* name) {
    if (!list) throw platform::ArgumentNullException(name);
    return *list;
}

struct HeroColors {
    std::string_view code;
    std::uint32_t color;
    std::uint32_t tint;
};

constexpr HeroColors kHeroColors[] = {
    {"mad", 0xff6666, 0xda4f4f}, {"org", 0xffc571, 0xe7a240}, {"toy", 0x9ade90, 0x84d9a0},
    {"hal", 0xff98d6, 0xd68ab9}, {"che", 0xe882ff, 0xc06fd1}, {"jac", 0x95dafa, 0x6fb0ce},
};

// Takes 0xRRGGBB and scales each byte to 0..1 with full opacity: 0xff6666 gives 255/255 = 1.0 for
// red and 102/255 = 0.4 for green and blue.
platform::engine::Color FromRgb(std::uint32_t rgb) {
    return {static_cast<float>((rgb >> 16) & 0xff) / 255.0f,
            static_cast<float>((rgb >> 8) & 0xff) / 255.0f, static_cast<float>(rgb & 0xff) / 255.0f,
            1.0f};
}

// The result points into the constant table, so it stays valid for the whole run; null means an
// absent or unlisted code, which both colour functions turn into Clear().
const HeroColors* FindHero(const ::Data::Hero& hero) {
    if (hero.Code.IsNull()) return nullptr;
    for (const auto& h : kHeroColors) {
        if (hero.Code == h.code) return &h;
    }
    return nullptr;
}

struct ObstacleTool {
    std::string_view code;
    std::string_view tool;
};

// Codes are compared whole, so each variant needs its own row: "tree" does not cover "tree_a".
constexpr ObstacleTool kObstacleTools[] = {
    {"tree", "scoop"},         {"tree_a", "scoop"},       {"tree_b", "scoop"},
    {"tree_c", "scoop"},       {"mushroom_a", "rake"},    {"mushroom_b", "rake"},
    {"bigmushroom_a", "rake"}, {"pond", "glove"},         {"stump", "lantern"},
    {"drillrock", "lantern"},  {"smallrock_a", "pickel"}, {"smallrock_b", "pickel"},
    {"bigrock_a", "hammer"},   {"bigrock_b", "hammer"},
};

}  // namespace

bool IsAvatar(ItemCategory category) {
    switch (category) {
        case ItemCategory::Hat:
        case ItemCategory::Hair:
        case ItemCategory::Face:
        case ItemCategory::Dress:
        case ItemCategory::Necklace:
        case ItemCategory::Glasses:
        case ItemCategory::Earring:
        case ItemCategory::Hand:
        case ItemCategory::Bag:
        case ItemCategory::Skin:
        case ItemCategory::Cape:
            return true;
        default:
            return false;
    }
}

bool IsCraftDisplay(ItemCategory category) {
    return category == ItemCategory::Deco_Gacha || category == ItemCategory::Deco_Event;
}

Tarvel::String CellName(ItemCategory category) {
    switch (category) {
        // Hats have no template of their own and share the hair cell.
        case ItemCategory::Hat:
        case ItemCategory::Hair:
            return "Components/login_hair";
        case ItemCategory::Face:
            return "Components/login_face";
        case ItemCategory::Dress:
            return "Components/login_dress";
        case ItemCategory::Necklace:
            return "Components/login_necklace";
        case ItemCategory::Glasses:
            return "Components/login_glasses";
        case ItemCategory::Earring:
            return "Components/login_earling";
        case ItemCategory::Hand:
            return "Components/login_hand";
        case ItemCategory::Bag:
            return "Components/login_bag";
        case ItemCategory::Skin:
            return "Components/login_skin";
        default:
            return "Components/login_default";
    }
}

std::int64_t GetPrice(const ::Data::Item& item) {
    // The order of this list decides which price counts when several are set: Coin 0, TicketB 5
    // and Gem 3 give 5. Negative values are skipped like 0.
    for (std::int64_t price :
         {item.Coin, item.TicketA(), item.TicketB(), item.TicketC(), item.TicketD(), item.Gem}) {
        if (price > 0) return price;
    }
    return 0;
}

std::vector<::Data::Material> GetCraftingMaterials(const ::Data::Item& item) {
    std::vector<::Data::Material> result;
    std::unordered_set<Tarvel::String> seen;
    for (const auto& crafting : Require(item.Craftings, "Craftings")) {
        for (const auto& material : Require(crafting.Materials, "Materials")) {
            // insert reports true only for a code not met before, so the vector keeps recipe
            // order. Recipes listing (wood, nail) and (wood, rope) give wood, nail, rope; the
            // second wood line is dropped whole, not added to the first.
            if (seen.insert(material.Code).second) result.push_back(material);
        }
    }
    return result;
}

::Data::Crafting GetCrafting(const ::Data::Item& item, const Tarvel::String& code) {
    for (const auto& crafting : Require(item.Craftings, "Craftings")) {
        if (crafting.Code == code) return crafting;
    }
    return ::Data::Crafting{};
}

std::vector<::Data::Crafting> GetCraftingMaterialCode(const ::Data::Item& item,
                                                      const Tarvel::String& code) {
    std::vector<::Data::Crafting> result;
    for (const auto& crafting : Require(item.Craftings, "Craftings")) {
        for (const auto& material : Require(crafting.Materials, "Materials")) {
            // The scan goes on after a match, so a recipe with two lines of this code is returned
            // twice.
            if (material.Code == code) result.push_back(crafting);
        }
    }
    return result;
}

std::vector<Tarvel::String> GetHelperCode(ItemCategory category) {
    switch (category) {
        case ItemCategory::Tuple:
            return {"joro", "propeller", "tank"};
        case ItemCategory::Tree:
            return {"scoop"};
        default:
            throw NotItemCodeException();
    }
}

std::vector<Tarvel::String> GetHelperCode(const ::Data::Item& item) {
    // An obstacle whose code is absent or not in the table does not return here; it falls through
    // to the log and the throw below.
    if (item.Category == ItemCategory::Obstacle && item.Code.HasValue()) {
        for (const auto& o : kObstacleTools) {
            if (item.Code == o.code) return {Tarvel::String(o.tool)};
        }
    } else if (item.Category == ItemCategory::Tree) {
        return GetHelperCode(ItemCategory::Tree);
    }
    platform::engine::Log::Error("NotItemCodeException:" + item.Code);
    throw NotItemCodeException();
}

platform::engine::Color Color(const ::Data::Hero& hero) {
    const HeroColors* h = FindHero(hero);
    return h ? FromRgb(h->color) : platform::engine::Color::Clear();
}

platform::engine::Color TintColor(const ::Data::Hero& hero) {
    const HeroColors* h = FindHero(hero);
    return h ? FromRgb(h->tint) : platform::engine::Color::Clear();
}

Tarvel::SeType getSeType(const ::Data::Document& document) {
    if (document.Se.IsNull()) throw platform::ArgumentNullException("Se");
    const std::string_view se = document.Se.view();
    // Without a "_" find gives npos and substr keeps the whole text, so plain "voice" is VOICE
    // too. "voice_a_1" is cut to "voice", while "voices_1" is cut to "voices" and is SE.
    const std::string_view first = se.substr(0, se.find('_'));
    return first == "voice" ? Tarvel::SeType::VOICE : Tarvel::SeType::SE;
}

Tarvel::String getSePath(const ::Data::Document& document) {
    // The full text, prefix included; an absent Se is returned as it is, where getSeType throws.
    return document.Se;
}

std::shared_ptr<platform::audio::AudioClip> AudioClip(const ::Data::Voice& voice) {
    return Tarvel::CoreServices::Get()->LoadAudio(voice.Audio.view());
}

}  // namespace Tarvel::DataEx
