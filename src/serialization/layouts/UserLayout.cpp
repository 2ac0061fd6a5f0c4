// The player record's encodings: the player file, the request body, the friend
// snapshot and the decoding of server replies.
#include "serialization/layouts/UserLayout.h"

#include "platform/codec/Base64.h"
#include "serialization/GeneratedResolver.h"
#include "serialization/SelectableFormatters.h"
#include "serialization/Serializer.h"

namespace Tarvel::Resolvers {

// Pairs types with the formatters that encode them, in the table the caller passes in. The
// collection entries name the same shared_ptr types as the fields in the record's layout, so a
// collection type changed there has to change here too.
void RegisterUserFormatters(RegistryTable& table) {
    using U = ::Data::User;
    table.Add<U::Target, Formatters::Data::TargetFormatter>();
    // The pointer type is registered, not the bare record, matching the value type UserFormatter
    // is declared for.
    table.Add<std::shared_ptr<U>, Formatters::Data::UserFormatter>();
    // The ten observable collections of the record.
    table.Add<std::shared_ptr<U::BadgeList>, SelectableListFormatter<::Data::Badge>>();
    table.Add<std::shared_ptr<U::ItemDictionary>,
              SelectableDictionaryFormatter<String, ::Data::UserItem>>();
    table.Add<std::shared_ptr<U::OptionDictionary>,
              SelectableDictionaryFormatter<String, ::Data::Option>>();
    table.Add<std::shared_ptr<U::EventDictionary>,
              SelectableDictionaryFormatter<String, ::Data::UserEvent>>();
    // Keyed by 64-bit integers, unlike the other dictionaries here, whose keys are strings.
    table.Add<std::shared_ptr<U::ReaderDictionary>,
              SelectableDictionaryFormatter<std::int64_t, ::Data::Reader>>();
    table.Add<std::shared_ptr<U::PresentList>, SelectableListFormatter<::Data::Present>>();
    table.Add<std::shared_ptr<U::WagonList>, SelectableListFormatter<::Data::Wagon>>();
    table.Add<std::shared_ptr<U::MappingList>, SelectableListFormatter<::Data::UserItem>>();
    table.Add<std::shared_ptr<U::CharacterDictionary>,
              SelectableDictionaryFormatter<String, ::Data::UserHero>>();
    // One entry covers two fields, Follows and Followers, which share this type: eleven collection
    // fields need only ten entries.
    table.Add<std::shared_ptr<U::FriendList>, SelectableListFormatter<::Data::Friend>>();
    // Arrays of whole records.
    table.AddStandard<Array<std::shared_ptr<U>>>();
}

}  // namespace Tarvel::Resolvers
