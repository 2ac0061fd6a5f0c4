#pragma once
// Helpers of the payload and player-state layout tests: a resolver chain of the
// serialiser's built-in formatters and a registry table holding the row and
// state entries, and small byte helpers.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/codec/MsgPack.h"
#include "serialization/GeneratedResolver.h"
#include "serialization/Resolvers.h"
#include "serialization/Serializer.h"
#include "serialization/layouts/RowLayouts.h"
#include "serialization/layouts/StateEnumFormatters.h"
#include "serialization/layouts/StateLayouts.h"

namespace statetest {

using platform::codec::Bytes;
using platform::codec::ByteView;

class StateRegistry final : public Tarvel::Formatters::IFormatterResolver {
  public:
    StateRegistry() {
        Tarvel::Resolvers::RegisterRowFormatters(table_);
        Tarvel::Resolvers::RegisterStateFormatters(table_);
    }

    const Tarvel::Formatters::IFormatterBase* GetFormatterDynamic(std::type_index type) override {
        std::lock_guard<std::mutex> lock(mu_);
        auto it = created_.find(type);
        if (it == created_.end()) {
            const int entry = table_.Find(type);
            it = created_.emplace(type, entry < 0 ? nullptr : table_.Create(entry)).first;
        }
        return it->second.get();
    }
    const Tarvel::Resolvers::RegistryTable& Table() const { return table_; }

  private:
    Tarvel::Resolvers::RegistryTable table_;
    std::mutex mu_;
    std::map<std::type_index, std::unique_ptr<Tarvel::Formatters::IFormatterBase>> created_;
};

inline StateRegistry& Registry() {
    static StateRegistry registry;
    return registry;
}

inline Tarvel::Formatters::IFormatterResolver& Resolver() {
    static Tarvel::Resolvers::CompositeResolver chain{
        &Tarvel::Resolvers::BuiltinResolver::Instance(), &Registry()};
    return chain;
}

template <class T>
Bytes Pack(const T& value) {
    return Tarvel::MessagePackSerializer::Serialize<T>(value, Resolver());
}

template <class T>
T Unpack(const Bytes& bytes) {
    return Tarvel::MessagePackSerializer::Deserialize<T>(ByteView(bytes), Resolver());
}

// Encoding, decoding and encoding again gives the same bytes.
template <class T>
void ExpectStableRoundTrip(const T& value) {
    const Bytes first = Pack(value);
    EXPECT_EQ(Pack(Unpack<T>(first)), first);
}

inline Bytes Str(std::string_view s) {
    platform::codec::Writer w;
    w.WriteString(s);
    return w.Take();
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Keys of the map at the start of bytes, in wire order.
inline std::vector<std::string> KeysOf(const Bytes& bytes) {
    platform::codec::Reader r{ByteView(bytes)};
    const std::uint32_t n = r.ReadMapHeader();
    std::vector<std::string> keys;
    for (std::uint32_t i = 0; i < n; ++i) {
        keys.emplace_back(r.ReadStringView());
        r.Skip();
    }
    return keys;
}

// Bytes of the value stored under key in the map at the start of bytes.
inline Bytes ValueOf(const Bytes& bytes, std::string_view key) {
    platform::codec::Reader r{ByteView(bytes)};
    const std::uint32_t n = r.ReadMapHeader();
    for (std::uint32_t i = 0; i < n; ++i) {
        const bool match = r.ReadStringView() == key;
        const std::size_t start = r.Position();
        r.Skip();
        if (match) return Bytes(bytes.begin() + start, bytes.begin() + r.Position());
    }
    ADD_FAILURE() << "no key " << key;
    return {};
}

// A map built entry by entry, for hand-made input.
class MapBuilder {
  public:
    MapBuilder& Raw(std::string_view key, const Bytes& raw) {
        ++count_;
        body_.WriteString(key);
        body_.WriteRaw(ByteView(raw));
        return *this;
    }
    MapBuilder& Int(std::string_view key, std::int64_t v) {
        platform::codec::Writer w;
        w.WriteInt(v);
        return Raw(key, w.Take());
    }
    Bytes Build() const {
        platform::codec::Writer out;
        out.WriteMapHeader(count_);
        out.WriteRaw(ByteView(body_.buffer()));
        return out.Take();
    }

  private:
    platform::codec::Writer body_;
    std::uint32_t count_ = 0;
};

}  // namespace statetest
