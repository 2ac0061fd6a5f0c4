#pragma once
// The formatter interface and the resolver that hands formatters out.
//
// A formatter writes and reads one type. Record formatters fetch the formatters
// of their nested types from the resolver on every call, so lookups are cached:
// every resolver instance keeps a table indexed by a small per-type number, and
// only the first lookup of a type reaches the resolver's own search.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>

#include "platform/base/Errors.h"
#include "platform/codec/MsgPack.h"

namespace Tarvel::Formatters {

// How many elements to reserve for an announced count. The count is bounded by
// the bytes left, but one byte on the wire can stand for a large element, so the
// reservation is capped (16 MiB) and larger collections grow as they are read.
template <class E>
std::size_t ReserveCount(std::uint32_t announced) {
    constexpr std::size_t kMaxReserveBytes = std::size_t{16} << 20;
    constexpr std::size_t kMaxElements =
        kMaxReserveBytes / sizeof(E) > 0 ? kMaxReserveBytes / sizeof(E) : 1;
    return announced < kMaxElements ? announced : kMaxElements;
}

using platform::codec::Bytes;
using platform::codec::ByteView;

// Readable name of a type for error messages.
std::string TypeName(std::type_index type);

class IFormatterResolver;

// Common base of every formatter, so that resolvers can hold them untyped.
class IFormatterBase {
  public:
    virtual ~IFormatterBase() = default;
};

template <class T>
class IMessagePackFormatter : public IFormatterBase {
  public:
    using ValueType = T;

    virtual void Serialize(platform::codec::Writer& writer, const T& value,
                           IFormatterResolver& resolver) const = 0;
    virtual T Deserialize(platform::codec::Reader& reader, IFormatterResolver& resolver) const = 0;

    // Writes the encoding of value into bytes from offset on (growing the buffer
    // when it is too short) and returns the number of bytes written.
    int Serialize(Bytes& bytes, int offset, const T& value, IFormatterResolver& resolver) const;
    // Decodes the value that starts at offset; readSize receives its length.
    T Deserialize(ByteView bytes, int offset, IFormatterResolver& resolver, int& readSize) const;
};

// Raised when no link of a resolver has a formatter for a type.
class FormatterNotRegisteredException : public platform::InvalidOperationException {
  public:
    explicit FormatterNotRegisteredException(std::type_index type)
        : platform::InvalidOperationException("no MessagePack formatter is registered for " +
                                              TypeName(type)) {}
};

// Templated lookups carry, besides the type, the way to the serialiser's own
// formatter of that type when it is one of the built-in kinds (primitives,
// texts, byte arrays, arrays and optionals of any element type). The built-in
// link answers from it; lookups by type alone cannot build generic formatters.
struct FormatterRequest {
    std::type_index type;
    const IFormatterBase* (*builtin)();
};

// Returns the process-wide built-in formatter of T, or nullptr when T is not a
// built-in kind. Defined in BuiltinFormatters.h (included at the end).
template <class T>
const IFormatterBase* BuiltinFormatterOf();

namespace detail {

inline std::atomic<std::size_t> g_nextTypeSlot{0};

template <class T>
std::size_t TypeSlot() {
    static const std::size_t slot = g_nextTypeSlot.fetch_add(1);
    return slot;
}

// Marks a cached "no formatter" answer.
inline const char kNoFormatter = 0;

}  // namespace detail

class IFormatterResolver {
  public:
    IFormatterResolver() : slots_(std::make_unique<Slot[]>(kSlots)) {}
    virtual ~IFormatterResolver() = default;
    IFormatterResolver(const IFormatterResolver&) = delete;
    IFormatterResolver& operator=(const IFormatterResolver&) = delete;

    // The formatter for a type, or nullptr. Must give the same object every
    // time for the same type and be safe to call from any thread.
    virtual const IFormatterBase* GetFormatterDynamic(std::type_index type) = 0;
    // The lookup behind GetFormatter<T>; defaults to the lookup by type.
    virtual const IFormatterBase* GetFormatterFor(const FormatterRequest& request) {
        return GetFormatterDynamic(request.type);
    }

    // The formatter of T, or nullptr when this resolver has none.
    template <class T>
    const IMessagePackFormatter<T>* GetFormatter();
    // The formatter of T; FormatterNotRegisteredException when there is none.
    template <class T>
    [[gnu::always_inline]] const IMessagePackFormatter<T>& GetFormatterWithVerify() {
        const IMessagePackFormatter<T>* f = GetFormatter<T>();
        if (!f) [[unlikely]]
            ThrowNotRegistered(typeid(T));
        return *f;
    }

  private:
    [[noreturn, gnu::cold, gnu::noinline]] static void ThrowNotRegistered(std::type_index type) {
        throw FormatterNotRegisteredException(type);
    }
    // The first lookup of T: the resolver's own search, then the cache.
    template <class T>
    [[gnu::noinline]] const IMessagePackFormatter<T>* Resolve(std::size_t slot);

    static constexpr std::size_t kSlots = 1024;
    using Slot = std::atomic<const void*>;
    std::unique_ptr<Slot[]> slots_;
};

template <class T>
[[gnu::always_inline]] inline const IMessagePackFormatter<T>* IFormatterResolver::GetFormatter() {
    const std::size_t slot = detail::TypeSlot<T>();
    if (slot < kSlots) [[likely]] {
        const void* cached = slots_[slot].load(std::memory_order_acquire);
        if (cached && cached != &detail::kNoFormatter) [[likely]]
            return static_cast<const IMessagePackFormatter<T>*>(cached);
        if (cached) return nullptr;
    }
    return Resolve<T>(slot);
}

template <class T>
const IMessagePackFormatter<T>* IFormatterResolver::Resolve(std::size_t slot) {
    const IFormatterBase* found =
        GetFormatterFor(FormatterRequest{typeid(T), &BuiltinFormatterOf<T>});
    const auto* typed = dynamic_cast<const IMessagePackFormatter<T>*>(found);
    if (found && !typed)
        throw platform::InvalidOperationException("the formatter registered for " +
                                                  TypeName(typeid(T)) + " formats another type");
    if (slot < kSlots)
        slots_[slot].store(typed ? static_cast<const void*>(typed) : &detail::kNoFormatter,
                           std::memory_order_release);
    return typed;
}

template <class T>
int IMessagePackFormatter<T>::Serialize(Bytes& bytes, int offset, const T& value,
                                        IFormatterResolver& resolver) const {
    if (offset < 0 || static_cast<std::size_t>(offset) > bytes.size())
        throw platform::ArgumentOutOfRangeException("offset");
    platform::codec::Writer writer;
    Serialize(writer, value, resolver);
    const Bytes& out = writer.buffer();
    const std::size_t end = static_cast<std::size_t>(offset) + out.size();
    if (end > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw platform::ArgumentOutOfRangeException("bytes", "encoding too large");
    if (bytes.size() < end) bytes.resize(end);
    std::copy(out.begin(), out.end(), bytes.begin() + offset);
    return static_cast<int>(out.size());
}

template <class T>
T IMessagePackFormatter<T>::Deserialize(ByteView bytes, int offset, IFormatterResolver& resolver,
                                        int& readSize) const {
    if (offset < 0) throw platform::ArgumentOutOfRangeException("offset");
    platform::codec::Reader reader(bytes, static_cast<std::size_t>(offset));
    T value = Deserialize(reader, resolver);
    readSize = static_cast<int>(reader.Position() - static_cast<std::size_t>(offset));
    return value;
}

}  // namespace Tarvel::Formatters

#include "serialization/BuiltinFormatters.h"
