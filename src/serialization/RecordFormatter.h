#pragma once
// The formatter of every record, driven by the record's field table Layout<R>.
//
// Writing: a map header for the key count (fixmap up to 15 keys, map 16 above),
// then each key (pre-encoded once) and its value. Booleans, integers and floats
// are written here; every other member type goes through the resolver.
//
// Reading: any map form; keys are matched on their raw bytes; unknown keys and
// write-only keys have their value skipped; a repeated key keeps the last value.
// Keys usually arrive in declaration order, so the key after the last matched
// one is tried first on its encoded bytes, before the lookup by key.
// Values are read into one local per key (starting at their zero value), then
// the record is made and every readable entry is assigned in key order, also
// when its key did not occur. A value record made only of plain fields has no
// setter to run, so it is read straight into a record whose fields start at
// their zero value, with the same result.
//
// A value record (R) rejects nil. A class record (Layout<R>::kIsClass) is held
// as std::shared_ptr<R>: nil <-> absent. RecordFormatter<R> and
// RecordFormatter<std::shared_ptr<R>> name the same formatter for such a record.
// A class record is made by R::CreateForDecode() when R has it, else by
// std::make_shared<R>().
#include <array>
#include <bitset>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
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
[[gnu::always_inline]] inline void WriteMember(platform::codec::Writer& w, const V& v,
                                               IFormatterResolver& resolver) {
    if constexpr (kIsScalar<V>)
        WriteScalar<V>(w, v);
    else
        WriteWith<V>(resolver.GetFormatterWithVerify<V>(), w, v, resolver);
}

// Writes many values of V (a collection's elements) with one formatter lookup.
template <class V>
class MemberWriter {
  public:
    explicit MemberWriter(IFormatterResolver& resolver)
        : resolver_(resolver), formatter_(Lookup(resolver)) {}
    [[gnu::always_inline]] void operator()(platform::codec::Writer& w, const V& v) const {
        if constexpr (kIsScalar<V>)
            WriteScalar<V>(w, v);
        else
            WriteWith<V>(*formatter_, w, v, resolver_);
    }

  private:
    static const IMessagePackFormatter<V>* Lookup(IFormatterResolver& resolver) {
        if constexpr (kIsScalar<V>)
            return nullptr;
        else
            return &resolver.GetFormatterWithVerify<V>();
    }
    IFormatterResolver& resolver_;
    const IMessagePackFormatter<V>* formatter_;
};

template <class V>
[[gnu::always_inline]] inline V ReadMember(platform::codec::Reader& r,
                                           IFormatterResolver& resolver) {
    if constexpr (kIsScalar<V>)
        return ReadScalar<V>(r);
    else
        return ReadWith<V>(resolver.GetFormatterWithVerify<V>(), r, resolver);
}

inline constexpr const char* kStructNilMessage = "typecode is null, struct not supported";

template <class E>
struct IsFieldEntry : std::false_type {};
template <class R, class M>
struct IsFieldEntry<FieldEntry<R, M>> : std::true_type {};

// A key as the writer encodes it (shortest string form), built at compile time.
template <std::size_t L>
constexpr std::size_t EncodedKeyHeader() {
    return L <= 31 ? 1 : L <= 0xFF ? 2 : L <= 0xFFFF ? 3 : 5;
}
template <std::size_t L>
constexpr std::array<std::uint8_t, EncodedKeyHeader<L>() + L> EncodeKey(std::string_view key) {
    std::array<std::uint8_t, EncodedKeyHeader<L>() + L> out{};
    std::size_t at = 0;
    if constexpr (L <= 31) {
        out[at++] = static_cast<std::uint8_t>(0xA0 | L);
    } else if constexpr (L <= 0xFF) {
        out[at++] = 0xD9;
        out[at++] = static_cast<std::uint8_t>(L);
    } else if constexpr (L <= 0xFFFF) {
        out[at++] = 0xDA;
        out[at++] = static_cast<std::uint8_t>(L >> 8);
        out[at++] = static_cast<std::uint8_t>(L);
    } else {
        out[at++] = 0xDB;
        for (int s = 24; s >= 0; s -= 8) out[at++] = static_cast<std::uint8_t>(L >> s);
    }
    for (char c : key) out[at++] = static_cast<std::uint8_t>(c);
    return out;
}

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

    template <class Seq>
    struct PlainOnly;
    template <std::size_t... I>
    struct PlainOnly<std::index_sequence<I...>>
        : std::bool_constant<((!Entry<I>::kReadable || IsFieldEntry<Entry<I>>::value) && ...)> {};
    // Read straight into the record: a value record without Accessor entries.
    static constexpr bool kDirect = !kIsClass && PlainOnly<std::make_index_sequence<N>>::value;
    using Target = std::conditional_t<kDirect, Record, Locals>;
    using ReadFn = void (*)(platform::codec::Reader&, Target&, IFormatterResolver&);

    template <std::size_t I>
    static constexpr auto kEncodedKey = EncodeKey<std::get<I>(Layout<Record>::kFields).key.size()>(
        std::get<I>(Layout<Record>::kFields).key);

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
        if constexpr (kDirect)
            return ReadDirect(r, entries, resolver);
        else
            return ReadThroughLocals(r, entries, resolver);
    }

  protected:
    // Raw key bytes -> key number, matched byte by byte.
    std::unordered_map<std::string_view, int> keyMapping_;
    // Each key already encoded as a MessagePack fixstr.
    std::array<Bytes, N> stringByteKeys_;

  private:
    template <std::size_t... I>
    void BuildKeys(std::index_sequence<I...>) {
        keyMapping_.reserve(N);
        (AddKey(static_cast<int>(I), std::get<I>(Layout<Record>::kFields).key), ...);
    }

    void AddKey(int index, std::string_view key) {
        platform::codec::Writer w;
        w.WriteString(key);
        stringByteKeys_[static_cast<std::size_t>(index)] = w.Take();
        keyMapping_[key] = index;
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
        w.WriteRaw(kEncodedKey<I>);
        using V = std::decay_t<typename Entry<I>::Value>;
        const auto& entry = std::get<I>(Layout<Record>::kFields);
        WriteMember<V>(w, entry.Get(record), resolver);
    }

    // One return of one named record each, so the record is built in place.
    Record ReadDirect(platform::codec::Reader& r, std::uint32_t entries,
                      IFormatterResolver& resolver) const {
        Record record{};
        ReadEntries(r, record, entries, resolver);
        return record;
    }

    Value ReadThroughLocals(platform::codec::Reader& r, std::uint32_t entries,
                            IFormatterResolver& resolver) const {
        Locals locals{};
        ReadEntries(r, locals, entries, resolver);
        if constexpr (kIsClass) {
            // A class record lives apart from the list that holds it.
            r.Charge(sizeof(Record));
            std::shared_ptr<Record> record;
            if constexpr (HasCreateForDecode<Record>::value)
                record = Record::CreateForDecode();
            else
                record = std::make_shared<Record>();
            Assign(*record, locals, std::make_index_sequence<N>{});
            return record;
        } else {
            return Assigned(locals);
        }
    }

    Record Assigned(Locals& locals) const {
        Record record{};
        Assign(record, locals, std::make_index_sequence<N>{});
        return record;
    }

    void ReadEntries(platform::codec::Reader& r, Target& target, std::uint32_t entries,
                     IFormatterResolver& resolver) const {
        // Keys in declaration order, inline, until one differs.
        std::uint32_t done = 0;
        ReadInOrder(r, target, entries, done, resolver, std::make_index_sequence<N>{});
        const std::size_t inOrder = done;
        if (inOrder == N && done == entries) return;
        // The rest: the key after the last matched one first, then the lookup.
        std::bitset<N> seen;
        std::size_t next = inOrder;
        for (; done < entries; ++done) {
            std::size_t index;
            if (next < N && TakeKey(r, stringByteKeys_[next])) {
                index = next;
            } else {
                const std::string_view key = r.ReadStringView();
                const auto it = keyMapping_.find(key);
                if (it == keyMapping_.end()) {
                    r.Skip();
                    continue;
                }
                index = static_cast<std::size_t>(it->second);
            }
            kReaders[index](r, target, resolver);
            seen.set(index);
            next = index + 1;
        }
        // A field whose key did not occur takes its zero value, as from a local.
        if constexpr (kDirect) {
            for (std::size_t i = 0; i < inOrder; ++i) seen.set(i);
            if (!seen.all()) ZeroUnseen(target, seen, std::make_index_sequence<N>{});
        }
    }

    template <std::size_t... I>
    static void ReadInOrder(platform::codec::Reader& r, Target& target, std::uint32_t entries,
                            std::uint32_t& done, IFormatterResolver& resolver,
                            std::index_sequence<I...>) {
        (void)((done < entries && TakeKey(r, kEncodedKey<I>) &&
                (ReadEntry<I>(r, target, resolver), ++done, true)) &&
               ...);
    }

    // Consumes the key when the next bytes are exactly its encoding.
    static bool TakeKey(platform::codec::Reader& r, const Bytes& encoded) {
        if (r.Remaining() < encoded.size() ||
            std::memcmp(r.Data().data() + r.Position(), encoded.data(), encoded.size()) != 0)
            return false;
        r.ReadRaw(encoded.size());
        return true;
    }
    template <std::size_t L>
    [[gnu::always_inline]] static bool TakeKey(platform::codec::Reader& r,
                                               const std::array<std::uint8_t, L>& encoded) {
        if (r.Remaining() < L || !SameBytes<L>(r.Data().data() + r.Position(), encoded.data()))
            return false;
        r.ReadRaw(L);
        return true;
    }

    // Equality of L bytes in a few word loads (L is known here, so no call).
    template <std::size_t L>
    [[gnu::always_inline]] static bool SameBytes(const std::uint8_t* a, const std::uint8_t* b) {
        if constexpr (L >= 8) {
            std::uint64_t diff = 0;
            for (std::size_t i = 0; i + 8 <= L; i += 8)
                diff |= Load<std::uint64_t>(a + i) ^ Load<std::uint64_t>(b + i);
            if constexpr (L % 8 != 0)
                diff |= Load<std::uint64_t>(a + L - 8) ^ Load<std::uint64_t>(b + L - 8);
            return diff == 0;
        } else if constexpr (L >= 4) {
            return ((Load<std::uint32_t>(a) ^ Load<std::uint32_t>(b)) |
                    (Load<std::uint32_t>(a + L - 4) ^ Load<std::uint32_t>(b + L - 4))) == 0;
        } else {
            bool same = true;
            for (std::size_t i = 0; i < L; ++i) same &= a[i] == b[i];
            return same;
        }
    }
    template <class W>
    [[gnu::always_inline]] static W Load(const std::uint8_t* p) {
        W w;
        std::memcpy(&w, p, sizeof w);
        return w;
    }

    template <std::size_t I>
    [[gnu::always_inline]] static void ReadEntry(platform::codec::Reader& r, Target& target,
                                                 IFormatterResolver& resolver) {
        if constexpr (!Entry<I>::kReadable)
            r.Skip();
        else if constexpr (kDirect)
            ReadInPlace<Slot<I>>(target.*(std::get<I>(Layout<Record>::kFields).member), r,
                                 resolver);
        else
            std::get<I>(target) = ReadMember<Slot<I>>(r, resolver);
    }

    // Builds the read value in the member itself rather than moving it there.
    // If the read fails the member is left empty (the record is dropped).
    template <class V>
    [[gnu::always_inline]] static void ReadInPlace(V& member, platform::codec::Reader& r,
                                                   IFormatterResolver& resolver) {
        if constexpr (std::is_trivially_copyable_v<V> ||
                      !std::is_nothrow_default_constructible_v<V>) {
            member = ReadMember<V>(r, resolver);
        } else {
            std::destroy_at(&member);
            try {
                ::new (static_cast<void*>(&member)) V(ReadMember<V>(r, resolver));
            } catch (...) {
                ::new (static_cast<void*>(&member)) V();
                throw;
            }
        }
    }

    template <std::size_t... I>
    static void ZeroUnseen(Record& record, const std::bitset<N>& seen, std::index_sequence<I...>) {
        (ZeroEntry<I>(record, seen), ...);
    }

    template <std::size_t I>
    static void ZeroEntry(Record& record, const std::bitset<N>& seen) {
        if constexpr (Entry<I>::kReadable) {
            if (!seen.test(I)) record.*(std::get<I>(Layout<Record>::kFields).member) = Slot<I>{};
        }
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
