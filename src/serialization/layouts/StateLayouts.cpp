/*
 * Enters the server payloads and the parts of the player state in the registry table, in the same
 * three groups as the row formatters: containers, enumerations, records. It also defines
 * Present::SizedByteArray, a member of a data record that needs the serializer and is therefore
 * implemented at this level. The User record itself is not among the entries made here.
 */
#include "serialization/layouts/StateLayouts.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/base/Errors.h"
#include "platform/codec/Base64.h"
#include "serialization/GeneratedResolver.h"
#include "serialization/Serializer.h"
#include "serialization/layouts/StateEnumFormatters.h"

namespace Data {

// Encodes the present afresh on each call through the default resolver, which becomes fixed if it
// was not yet. The result may be plain or a container: the seven keys take 43 characters, so with
// 7 length bytes, 7 one-byte values and 1 header byte the minimum is 58, under the limit of 64.
// Read it back with LZ4MessagePackSerializer, which accepts both.
std::vector<std::uint8_t> Present::SizedByteArray() const {
    return Tarvel::LZ4MessagePackSerializer::Serialize(*this);
}

}  // namespace Data

namespace Tarvel::Resolvers {

// The order of the calls within a group carries no dependency visible here; what counts is that
// each type is paired with the formatter built for it.
void RegisterStateFormatters(RegistryTable& table) {
    namespace F = ::Tarvel::Formatters::Data;
    namespace FT = ::Tarvel::Formatters::Tarvel;
    using ::Tarvel::Array;

    // Lists, arrays and optionals of the payloads and the player-state parts.
    table.AddStandard<Array<::Data::Asset>>();
    table.AddStandard<Array<::Data::Banner>>();
    table.AddStandard<Array<::Data::Bonus>>();
    table.AddStandard<Array<::Data::Friend>>();
    table.AddStandard<Array<::Data::Present>>();
    table.AddStandard<Array<::Data::UserCrafting>>();
    table.AddStandard<Array<::Data::UserItem>>();
    table.AddStandard<Array<::Data::Gacha>>();  // list and array of Gacha
    // Property is the one type in this function that is entered as an optional as well as an array
    // and a record.
    table.AddStandard<std::optional<::Data::Property>>();
    table.AddStandard<Array<::Data::Property>>();

    // Enumerations of the records.
    table.Add<::Data::AssetCategory, F::AssetCategoryFormatter>();
    table.Add<::Data::BannerCategory, F::BannerCategoryFormatter>();
    table.Add<::Data::BonusCategory, F::BonusCategoryFormatter>();
    table.Add<::Data::GachaCategory, F::GachaCategoryFormatter>();
    table.Add<::Data::PostTarget, F::PostTargetFormatter>();
    table.Add<::Data::TutorialCode, F::TutorialCodeFormatter>();
    table.Add<::Data::WagonState, F::WagonStateFormatter>();

    // Enumerations of the lower layers that no record carries.
    table.Add<::Tarvel::Define::TweenTransactionType, FT::TweenTransactionTypeFormatter>();
    table.Add<::Tarvel::LazyThreadSafetyMode, FT::LazyThreadSafetyModeFormatter>();
    // Cost is declared in the global namespace, so its formatter sits directly in
    // Tarvel::Formatters and neither alias applies.
    table.Add<::Cost, ::Tarvel::Formatters::CostFormatter>();

    // Records.
    table.Add<::Data::Asset, F::AssetFormatter>();
    table.Add<::Data::Audio, F::AudioFormatter>();
    table.Add<::Data::Avatar, F::AvatarFormatter>();
    table.Add<::Data::Banner, F::BannerFormatter>();
    table.Add<::Data::Bonus, F::BonusFormatter>();
    table.Add<::Data::Friend, F::FriendFormatter>();
    table.Add<::Data::Present, F::PresentFormatter>();
    table.Add<::Data::UserCrafting, F::UserCraftingFormatter>();
    table.Add<::Data::UserItem, F::UserItemFormatter>();
    table.Add<::Data::DummyGeneration, F::DummyGenerationFormatter>();
    table.Add<::Data::Gacha, F::GachaFormatter>();
    table.Add<::Data::Property, F::PropertyFormatter>();
    // GachaResult and the records after it, like Audio, Avatar and DummyGeneration above, have no
    // container entry in this function; add one before using them in a list.
    table.Add<::Data::GachaResult, F::GachaResultFormatter>();
    table.Add<::Data::Option, F::OptionFormatter>();
    table.Add<::Data::Payload, F::PayloadFormatter>();
    table.Add<::Data::Post, F::PostFormatter>();
    table.Add<::Data::UserEvent, F::UserEventFormatter>();
    table.Add<::Data::UserHero, F::UserHeroFormatter>();
    table.Add<::Data::Wagon, F::WagonFormatter>();
}

}  // namespace Tarvel::Resolvers
