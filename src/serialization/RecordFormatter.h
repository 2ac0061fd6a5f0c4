#pragma once
// The formatter of every record, driven by the record's field table Layout<R>.
//
// Writing: a map header for the key count (fixmap up to 15 keys, map 16 above),
// then each key (pre-encoded once) and its value. Booleans, integers and floats
// are written here; every other member type goes through the resolver.
//
// Reading: any map form; keys are matched on their raw bytes; unknown keys and
// write-only keys have their value skipped; a repeated key keeps the last value.
// Values are read into one local per key (starting at their zero value), then
// the record is made and every readable entry is assigned in key order, also
// when its key did not occur.
//
// A value record (R) rejects nil. A class record (Layout<R>::kIsClass) is held
// as std::shared_ptr<R>: nil <-> absent. RecordFormatter<R> and
// RecordFormatter<std::shared_ptr<R>> name the same formatter for such a record.
// A class record is made by R::CreateForDecode() when R has it, else by
// std::make_shared<R>().
#include <array>
#include <cstddef>
#include <memory>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>

#include "serialization/Formatter.h"
#include "serialization/Layout.h"

namespace Tarvel::Formatters {

template <class T, class = void>
struct LayoutIsClass : std::false_type {};
template <class T>
struct LayoutIsClass<T, std::void_t<decltype(Layout<T>::kIsClass)>>
    : std::bool_constant<Layout<T>::kIsClass> {};

template <class T>
struct RecordTraits {
    using Record = T;
    static constexpr bool kIsClass = LayoutIsClass<T>::value;
    using Value = std::conditional_t<kIsClass, std::shared_ptr<T>, T>;
};
template <class R>
struct RecordTraits<std::shared_ptr<R>> {
    static_assert(LayoutIsClass<R>::value, "only class records are held by shared_ptr");
    using Record = R;
    static constexpr bool kIsClass = true;
    using Value = std::shared_ptr<R>;
};

template <class R, class = void>
struct HasCreateForDecode : std::false_type {};
template <class R>
struct HasCreateForDecode<R, std::void_t<decltype(R::CreateForDecode())>> : std::true_type {};

// Writes or reads one member value: scalars directly, the rest through the resolver.
template <class V>
void WriteMember(platform::codec::Writer& w, const V& v, IFormatterResolver& resolver) {
    if constexpr (kIsScalar<V>)
        WriteScalar<V>(w, v);
    else
        resolver.GetFormatterWithVerify<V>().Serialize(w, v, resolver);
}

template <class V>
V ReadMember(platform::codec::Reader& r, IFormatterResolver& resolver) {
    if constexpr (kIsScalar<V>)
        return ReadScalar<V>(r);
    else
        return resolver.GetFormatterWithVerify<V>().Deserialize(r, resolver);
}

inline constexpr const char* kStructNilMessage = "typecode is null, struct not supported";

template <class T>
class RecordFormatter : public IMessagePackFormatter<typename RecordTraits<T>::Value> {
  public:
    using Record = typename RecordTraits<T>::Record;
    using Value = typename RecordTraits<T>::Value;
    static constexpr bool kIsClass = RecordTraits<T>::kIsClass;

  private:
    using Fields = std::decay_t<decltype(Layout<Record>::kFields)>;
    static constexpr std::size_t N = std::tuple_size_v<Fields>;
    template <std::size_t I>
    using Entry = std::tuple_element_t<I, Fields>;
    template <std::size_t I>
    using Slot = std::conditional_t<Entry<I>::kReadable, std::decay_t<typename Entry<I>::Value>,
                                    std::monostate>;

    template <class Seq>
    struct LocalsOf;
    template <std::size_t... I>
    struct LocalsOf<std::index_sequence<I...>> {
        using type = std::tuple<Slot<I>...>;
    };
    using Locals = typename LocalsOf<std::make_index_sequence<N>>::type;
    using ReadFn = void (*)(platform::codec::Reader&, Locals&, IFormatterResolver&);

  public:
    using IMessagePackFormatter<Value>::Serialize;
    using IMessagePackFormatter<Value>::Deserialize;

    RecordFormatter() { BuildKeys(std::make_index_sequence<N>{}); }

    void Serialize(platform::codec::Writer& w, const Value& value,
                   IFormatterResolver& resolver) const override {
        if constexpr (kIsClass) {
            if (!value) {
                w.WriteNil();
                return;
            }
            WriteMap(w, *value, resolver, std::make_index_sequence<N>{});
        } else {
            WriteMap(w, value, resolver, std::make_index_sequence<N>{});
        }
    }

    Value Deserialize(platform::codec::Reader& r, IFormatterResolver& resolver) const override {
        if (r.IsNil()) {
            if constexpr (kIsClass) {
                r.ReadNil();
                return nullptr;
            } else {
                throw platform::InvalidOperationException(kStructNilMessage);
            }
        }
        const std::uint32_t entries = r.ReadMapHeader();
        Locals locals{};
        for (std::uint32_t e = 0; e < entries; ++e) {
            const std::string_view key = r.ReadStringView();
            const auto it = ____keyMapping.find(key);
            if (it == ____keyMapping.end())
                r.Skip();
            else
                kReaders[it->second](r, locals, resolver);
        }
        if constexpr (kIsClass) {
            std::shared_ptr<Record> record;
            if constexpr (HasCreateForDecode<Record>::value)
                record = Record::CreateForDecode();
            else
                record = std::make_shared<Record>();
            Assign(*record, locals, std::make_index_sequence<N>{});
            return record;
        } else {
            Record record{};
            Assign(record, locals, std::make_index_sequence<N>{});
            return record;
        }
    }

  protected:
    // Raw key bytes -> key number, matched byte by byte.
    std::unordered_map<std::string_view, int> ____keyMapping;
    // Each key already encoded as a MessagePack fixstr.
    std::array<Bytes, N> ____stringByteKeys;

  private:
    template <std::size_t... I>
    void BuildKeys(std::index_sequence<I...>) {
        ____keyMapping.reserve(N);
        (AddKey(static_cast<int>(I), std::get<I>(Layout<Record>::kFields).key), ...);
    }

    void AddKey(int index, std::string_view key) {
        platform::codec::Writer w;
        w.WriteString(key);
        ____stringByteKeys[static_cast<std::size_t>(index)] = w.Take();
        ____keyMapping[key] = index;
    }

    template <std::size_t... I>
    void WriteMap(platform::codec::Writer& w, const Record& record, IFormatterResolver& resolver,
                  std::index_sequence<I...>) const {
        w.WriteMapHeader(static_cast<std::uint32_t>(N));
        (WriteEntry<I>(w, record, resolver), ...);
    }

    template <std::size_t I>
    void WriteEntry(platform::codec::Writer& w, const Record& record,
                    IFormatterResolver& resolver) const {
        w.WriteRaw(____stringByteKeys[I]);
        using V = std::decay_t<typename Entry<I>::Value>;
        const auto& entry = std::get<I>(Layout<Record>::kFields);
        WriteMember<V>(w, entry.Get(record), resolver);
    }

    template <std::size_t I>
    static void ReadEntry(platform::codec::Reader& r, Locals& locals,
                          IFormatterResolver& resolver) {
        if constexpr (Entry<I>::kReadable)
            std::get<I>(locals) = ReadMember<Slot<I>>(r, resolver);
        else
            r.Skip();
    }

    template <std::size_t... I>
    static constexpr std::array<ReadFn, N> MakeReaders(std::index_sequence<I...>) {
        return {&ReadEntry<I>...};
    }
    static constexpr std::array<ReadFn, N> kReaders = MakeReaders(std::make_index_sequence<N>{});

    template <std::size_t... I>
    static void Assign(Record& record, Locals& locals, std::index_sequence<I...>) {
        (AssignEntry<I>(record, locals), ...);
    }

    template <std::size_t I>
    static void AssignEntry(Record& record, Locals& locals) {
        if constexpr (Entry<I>::kReadable)
            std::get<I>(Layout<Record>::kFields).Set(record, std::move(std::get<I>(locals)));
    }
};

}  // namespace Tarvel::Formatters
