#pragma once
// Formatters of the observable collections, as the records hold them: a
// nullable std::shared_ptr to a SelectableList or SelectableDictionary.
//  - list: nil <-> absent, otherwise an array header and the elements;
//  - dictionary: nil <-> absent, otherwise a map header and each key followed
//    by its value, in enumeration order.
// Elements, keys and values go through the formatters the resolver gives for
// their types. Reading reserves the announced count and fills the new
// collection with Add (it has no Changed action yet, so nothing is reported); a
// duplicate key fails with the dictionary's ArgumentException, a nil text key
// with its ArgumentNullException.
#include <cstdint>
#include <limits>
#include <memory>

#include "foundation/Selectable.h"
#include "serialization/Formatter.h"
#include "serialization/RecordFormatter.h"

namespace Tarvel {

namespace detail {
template <class E>
std::int32_t CollectionCapacity(std::uint32_t n) {
    if (n > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
        throw platform::OverflowException("collection too large");
    return static_cast<std::int32_t>(::Tarvel::Formatters::ReserveCount<E>(n));
}
}  // namespace detail

template <class T>
class SelectableListFormatter final
    : public Formatters::IMessagePackFormatter<std::shared_ptr<SelectableList<T>>> {
    using Value = std::shared_ptr<SelectableList<T>>;

  public:
    using Formatters::IMessagePackFormatter<Value>::Serialize;
    using Formatters::IMessagePackFormatter<Value>::Deserialize;

    void Serialize(platform::codec::Writer& w, const Value& value,
                   Formatters::IFormatterResolver& resolver) const override {
        if (!value) {
            w.WriteNil();
            return;
        }
        const std::int32_t n = value->Count();
        w.WriteArrayHeader(static_cast<std::uint32_t>(n));
        const Formatters::MemberWriter<T> write(resolver);
        for (const T& item : *value) write(w, item);
    }

    Value Deserialize(platform::codec::Reader& r,
                      Formatters::IFormatterResolver& resolver) const override {
        if (r.TryReadNil()) return nullptr;
        const std::uint32_t n = r.ReadArrayHeader();
        r.ChargeElements(n, sizeof(T));
        auto list = std::make_shared<SelectableList<T>>(detail::CollectionCapacity<T>(n));
        for (std::uint32_t i = 0; i < n; ++i) list->Add(Formatters::ReadMember<T>(r, resolver));
        return list;
    }
};

template <class K, class V>
class SelectableDictionaryFormatter final
    : public Formatters::IMessagePackFormatter<std::shared_ptr<SelectableDictionary<K, V>>> {
    using Value = std::shared_ptr<SelectableDictionary<K, V>>;

  public:
    using Formatters::IMessagePackFormatter<Value>::Serialize;
    using Formatters::IMessagePackFormatter<Value>::Deserialize;

    void Serialize(platform::codec::Writer& w, const Value& value,
                   Formatters::IFormatterResolver& resolver) const override {
        if (!value) {
            w.WriteNil();
            return;
        }
        w.WriteMapHeader(static_cast<std::uint32_t>(value->Count()));
        const Formatters::MemberWriter<K> writeKey(resolver);
        const Formatters::MemberWriter<V> writeValue(resolver);
        for (const auto& pair : *value) {
            writeKey(w, pair.Key);
            writeValue(w, pair.Value);
        }
    }

    Value Deserialize(platform::codec::Reader& r,
                      Formatters::IFormatterResolver& resolver) const override {
        if (r.TryReadNil()) return nullptr;
        const std::uint32_t n = r.ReadMapHeader();
        // A dictionary entry also takes a node of the table.
        r.ChargeElements(n, sizeof(std::pair<K, V>) + 2 * sizeof(void*));
        auto dict = std::make_shared<SelectableDictionary<K, V>>(
            detail::CollectionCapacity<std::pair<K, V>>(n));
        for (std::uint32_t i = 0; i < n; ++i) {
            K key = Formatters::ReadMember<K>(r, resolver);
            V value = Formatters::ReadMember<V>(r, resolver);
            dict->Add(key, value);
        }
        return dict;
    }
};

}  // namespace Tarvel
