/*
 * Maps each built-in C++ type to one constant formatter object and moves its values to and from
 * MessagePack. BuiltinFormatterOf gives a resolver that object; arrays and optionals then ask the
 * resolver for their element's formatter and go through ReadWith or WriteWith, so nested types
 * recurse the same way. The formatters hold no state, which lets a single instance per type serve
 * all calls. The address of that instance also matters: ReadWith and WriteWith compare against it
 * to choose between a direct and a virtual call.
 */
#pragma once
// The serialiser's own formatters: scalars, texts, byte arrays, arrays and
// optionals of any element type, and the enumeration formatter base.
//
//  - Tarvel::String: nil <-> absent, otherwise any string form.
//  - std::vector<uint8_t>: MessagePack binary (nil reads as empty).
//  - Tarvel::Array<uint8_t>: a nullable byte array: nil <-> absent, otherwise
//    binary (an empty array is 0xC4 0x00).
//  - Tarvel::Array<T>: nil <-> absent, otherwise an array header and the
//    elements through the element type's formatter from the resolver.
//  - std::optional<T>: nil <-> empty, otherwise the value's formatter.
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "foundation/Types.h"
#include "serialization/Formatter.h"

namespace Tarvel::Formatters {

// ---- Scalars written and read directly ----

template <class T>
inline constexpr bool kIsScalar =
    std::is_same_v<T, bool> || std::is_same_v<T, std::int16_t> || std::is_same_v<T, std::int32_t> ||
    std::is_same_v<T, std::int64_t> || std::is_same_v<T, std::uint8_t> ||
    std::is_same_v<T, std::uint32_t> || std::is_same_v<T, std::uint64_t> ||
    std::is_same_v<T, float> || std::is_same_v<T, double>;

template <class T>
void WriteScalar(platform::codec::Writer& w, T v) {
    static_assert(kIsScalar<T>);
    // The order of the branches matters: std::is_signed_v is true for float and double as well, so
    // both must be taken out before the integer test, and bool, which counts as unsigned, would
    // otherwise be written as a number.
    if constexpr (std::is_same_v<T, bool>) {
        w.WriteBool(v);
    } else if constexpr (std::is_same_v<T, float>) {
        w.WriteFloat(v);
    } else if constexpr (std::is_same_v<T, double>) {
        w.WriteDouble(v);
    } else if constexpr (std::is_signed_v<T>) {
        w.WriteInt(v);
    } else {
        w.WriteUInt(v);
    }
}

template <class T>
[[gnu::always_inline]] inline T ReadScalar(platform::codec::Reader& r) {
    // The assertion is what makes the last branch correct: with every other scalar handled above
    // it, only uint64_t can get there. A type added to kIsScalar needs its own branch here.
    static_assert(kIsScalar<T>);
    if constexpr (std::is_same_v<T, bool>) {
        return r.ReadBool();
    } else if constexpr (std::is_same_v<T, float>) {
        return r.ReadFloat();
    } else if constexpr (std::is_same_v<T, double>) {
        return r.ReadDouble();
    } else if constexpr (std::is_same_v<T, std::int16_t>) {
        return r.ReadInt16();
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        return r.ReadInt32();
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        return r.ReadInt64();
    } else if constexpr (std::is_same_v<T, std::uint8_t>) {
        return r.ReadUInt8();
    } else if constexpr (std::is_same_v<T, std::uint32_t>) {
        return r.ReadUInt32();
    } else {
        return r.ReadUInt64();
    }
}

// ---- Type traits of the built-in kinds ----

template <class T>
struct IsArray : std::false_type {};
// Matches an array by its form, a shared pointer to a vector. A bare vector does not match, which
// is why std::vector<uint8_t> is named separately in kIsBuiltinKind.
template <class U>
struct IsArray<std::shared_ptr<std::vector<U>>> : std::true_type {
    using Element = U;
};

template <class T>
struct IsOptional : std::false_type {};
template <class U>
struct IsOptional<std::optional<U>> : std::true_type {
    using Element = U;
};

// Must stay in step with the branches of BuiltinFormatterTypeOf. A kind accepted here without a
// branch there would make BuiltinFormatter<T> void, and BuiltinFormatterOf would not compile.
template <class T>
inline constexpr bool kIsBuiltinKind =
    kIsScalar<T> || std::is_same_v<T, String> || std::is_same_v<T, std::vector<std::uint8_t>> ||
    IsArray<T>::value || IsOptional<T>::value;

// ---- Formatters ----

// Reads or writes a T with the formatter the resolver handed out (defined below).
template <class T>
inline T ReadWith(const IMessagePackFormatter<T>& formatter, platform::codec::Reader& r,
                  IFormatterResolver& resolver);
template <class T>
inline void WriteWith(const IMessagePackFormatter<T>& formatter, platform::codec::Writer& w,
                      const T& value, IFormatterResolver& resolver);

// The using declarations, here and in the classes below, keep the base's overloads that work on a
// byte buffer and offset visible; the overrides would otherwise hide them.
template <class T>
class ScalarFormatter final : public IMessagePackFormatter<T> {
  public:
    using IMessagePackFormatter<T>::Serialize;
    using IMessagePackFormatter<T>::Deserialize;
    void Serialize(platform::codec::Writer& w, const T& v, IFormatterResolver&) const override {
        WriteScalar<T>(w, v);
    }
    T Deserialize(platform::codec::Reader& r, IFormatterResolver&) const override {
        return ReadScalar<T>(r);
    }
};

class StringFormatter final : public IMessagePackFormatter<String> {
  public:
    using IMessagePackFormatter<String>::Serialize;
    using IMessagePackFormatter<String>::Deserialize;
    void Serialize(platform::codec::Writer& w, const String& v,
                   IFormatterResolver&) const override {
        // Only a null String becomes nil. An empty but present text goes through WriteString, so
        // the two stay distinct.
        if (v.IsNull())
            w.WriteNil();
        else
            w.WriteString(v.view());
    }
    [[gnu::always_inline]] String Deserialize(platform::codec::Reader& r,
                                              IFormatterResolver&) const override {
        const auto s = r.ReadNullableString();
        return s ? String(*s) : String();
    }
};

class ByteVectorFormatter final : public IMessagePackFormatter<std::vector<std::uint8_t>> {
  public:
    using IMessagePackFormatter<std::vector<std::uint8_t>>::Serialize;
    using IMessagePackFormatter<std::vector<std::uint8_t>>::Deserialize;
    void Serialize(platform::codec::Writer& w, const std::vector<std::uint8_t>& v,
                   IFormatterResolver&) const override {
        // An empty vector is written as empty binary, never as nil. Since both read back as empty,
        // this type cannot carry absence; Array<uint8_t> can.
        w.WriteBinary(v);
    }
    std::vector<std::uint8_t> Deserialize(platform::codec::Reader& r,
                                          IFormatterResolver&) const override {
        if (r.TryReadNil()) return {};
        // ReadBinary gives a view of bytes the result does not own, so they are copied into the
        // returned vector.
        const ByteView b = r.ReadBinary();
        return {b.begin(), b.end()};
    }
};

template <class U>
class ArrayFormatter final : public IMessagePackFormatter<Array<U>> {
    // Converts to U by reading one element, so that emplace_back can build the
    // element where it is stored instead of moving it there.
    struct ElementReader {
        // Holds references only, so it must not outlive the emplace_back call it is built for.
        const IMessagePackFormatter<U>& element;
        platform::codec::Reader& r;
        IFormatterResolver& resolver;
        operator U() const { return ReadWith<U>(element, r, resolver); }
    };

  public:
    using IMessagePackFormatter<Array<U>>::Serialize;
    using IMessagePackFormatter<Array<U>>::Deserialize;
    void Serialize(platform::codec::Writer& w, const Array<U>& v,
                   IFormatterResolver& resolver) const override {
        if (!v) {
            w.WriteNil();
            return;
        }
        // Bytes go out as one binary block without asking the resolver: 1, 2, 3 becomes C4 03 01
        // 02 03 rather than an array of three integers. Deserialize has the same branch, and the
        // two must agree.
        if constexpr (std::is_same_v<U, std::uint8_t>) {
            w.WriteBinary(*v);
        } else {
            // Looked up once for the whole array, and before the header is written. An
            // unregistered element type therefore throws even when the array is empty.
            const auto& element = resolver.GetFormatterWithVerify<U>();
            const std::vector<U>& items = *v;
            const std::size_t n = items.size();
            w.WriteArrayHeader(static_cast<std::uint32_t>(n));
            for (std::size_t i = 0; i < n; ++i) WriteWith<U>(element, w, items[i], resolver);
        }
    }
    Array<U> Deserialize(platform::codec::Reader& r, IFormatterResolver& resolver) const override {
        if (r.TryReadNil()) return nullptr;
        if constexpr (std::is_same_v<U, std::uint8_t>) {
            const ByteView b = r.ReadBinary();
            return std::make_shared<std::vector<U>>(b.begin(), b.end());
        } else {
            const auto& element = resolver.GetFormatterWithVerify<U>();
            const std::uint32_t n = r.ReadArrayHeader();
            // The announced count comes from the input, so it is charged to the reader before any
            // memory is reserved for it.
            r.ChargeElements(n, sizeof(U));
            auto out = std::make_shared<std::vector<U>>();
            // Reserves at most 16 MiB: for int32_t that is 4,194,304 elements, so an announced
            // 5,000,000 reserves that many and the vector grows for the rest.
            out->reserve(ReserveCount<U>(n));
            for (std::uint32_t i = 0; i < n; ++i) {
                // Trivially copyable elements cost nothing extra to push. Others are built in
                // place through ElementReader's conversion. If an element throws, the partly
                // filled vector is dropped with out and the caller gets no partial array.
                if constexpr (std::is_trivially_copyable_v<U>)
                    out->push_back(ReadWith<U>(element, r, resolver));
                else
                    out->emplace_back(ElementReader{element, r, resolver});
            }
            return out;
        }
    }
};

template <class U>
class OptionalFormatter final : public IMessagePackFormatter<std::optional<U>> {
  public:
    using IMessagePackFormatter<std::optional<U>>::Serialize;
    using IMessagePackFormatter<std::optional<U>>::Deserialize;
    void Serialize(platform::codec::Writer& w, const std::optional<U>& v,
                   IFormatterResolver& resolver) const override {
        if (!v)
            w.WriteNil();
        else
            WriteWith<U>(resolver.GetFormatterWithVerify<U>(), w, *v, resolver);
    }
    std::optional<U> Deserialize(platform::codec::Reader& r,
                                 IFormatterResolver& resolver) const override {
        // The outer optional takes the nil before the inner formatter sees it. An optional holding
        // a null String is thus written as nil and reads back as an empty optional.
        if (r.TryReadNil()) return std::nullopt;
        return ReadWith<U>(resolver.GetFormatterWithVerify<U>(), r, resolver);
    }
};

// Enumerations travel as their underlying integer in its shortest form; reading
// takes any accepted form of that width and does not check the members.
template <class E>
class EnumFormatter : public IMessagePackFormatter<E> {
    static_assert(std::is_enum_v<E>);
    using Underlying = std::underlying_type_t<E>;
    // An enumeration based on std::int8_t or std::uint16_t stops here at compile time, because
    // WriteScalar and ReadScalar have no branch for those widths.
    static_assert(kIsScalar<Underlying> && !std::is_same_v<Underlying, bool>,
                  "unsupported enumeration width");

  public:
    using IMessagePackFormatter<E>::Serialize;
    using IMessagePackFormatter<E>::Deserialize;
    // The underlying type picks the calls: an int32_t enumeration uses WriteInt and ReadInt32, a
    // uint8_t one WriteUInt and ReadUInt8. Changing it changes which stored values can be read.
    void Serialize(platform::codec::Writer& w, const E& v, IFormatterResolver&) const override {
        WriteScalar<Underlying>(w, static_cast<Underlying>(v));
    }
    E Deserialize(platform::codec::Reader& r, IFormatterResolver&) const override {
        // A number with no matching member still comes back as an E, so code that switches on the
        // result has to handle unknown values.
        return static_cast<E>(ReadScalar<Underlying>(r));
    }
};

// The built-in formatter type of T (void when T is not a built-in kind).
template <class T>
auto BuiltinFormatterTypeOf() {
    // The null pointers only carry a type out to BuiltinFormatter, which uses this function inside
    // decltype; no formatter is created here.
    if constexpr (kIsScalar<T>) {
        return static_cast<ScalarFormatter<T>*>(nullptr);
    } else if constexpr (std::is_same_v<T, String>) {
        return static_cast<StringFormatter*>(nullptr);
    } else if constexpr (std::is_same_v<T, std::vector<std::uint8_t>>) {
        return static_cast<ByteVectorFormatter*>(nullptr);
    } else if constexpr (IsArray<T>::value) {
        return static_cast<ArrayFormatter<typename IsArray<T>::Element>*>(nullptr);
    } else if constexpr (IsOptional<T>::value) {
        return static_cast<OptionalFormatter<typename IsOptional<T>::Element>*>(nullptr);
    } else {
        return static_cast<void*>(nullptr);
    }
}

template <class T>
using BuiltinFormatter = std::remove_pointer_t<decltype(BuiltinFormatterTypeOf<T>())>;

template <class T>
const IFormatterBase* BuiltinFormatterOf() {
    if constexpr (kIsBuiltinKind<T>) {
        // Constant-initialised: no guard on the way to it.
        static constexpr BuiltinFormatter<T> instance{};
        // There is one instance per T for the whole program, so its address can serve as the
        // formatter's identity and be cached by resolvers without any ownership.
        return &instance;
    } else {
        return nullptr;
    }
}

// When the formatter is the serialiser's own formatter of T (a final class), it
// is called directly, so the read or write can be inlined.
template <class T>
[[gnu::always_inline]] inline T ReadWith(const IMessagePackFormatter<T>& formatter,
                                         platform::codec::Reader& r, IFormatterResolver& resolver) {
    if constexpr (kIsBuiltinKind<T>) {
        // The address check is what makes the downcast valid. A resolver may hand out a different
        // formatter for a built-in kind, such as its own for int32_t; its address differs, and the
        // virtual call below runs it.
        if (static_cast<const IFormatterBase*>(&formatter) == BuiltinFormatterOf<T>())
            return static_cast<const BuiltinFormatter<T>&>(formatter).Deserialize(r, resolver);
    }
    return formatter.Deserialize(r, resolver);
}

template <class T>
[[gnu::always_inline]] inline void WriteWith(const IMessagePackFormatter<T>& formatter,
                                             platform::codec::Writer& w, const T& value,
                                             IFormatterResolver& resolver) {
    if constexpr (kIsBuiltinKind<T>) {
        // Same test as in ReadWith; both directions must honour a resolver's replacement
        // formatter, or values would be written in one form and read in another.
        if (static_cast<const IFormatterBase*>(&formatter) == BuiltinFormatterOf<T>())
            return static_cast<const BuiltinFormatter<T>&>(formatter).Serialize(w, value, resolver);
    }
    formatter.Serialize(w, value, resolver);
}

}  // namespace Tarvel::Formatters
