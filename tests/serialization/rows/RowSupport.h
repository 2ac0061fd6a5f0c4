#pragma once
// Helpers of the row layout tests: a resolver chain made of the serialiser's
// built-in formatters and a registry table holding only the rows' entries, and
// small byte builders.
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

namespace rowtest {

using platform::codec::Bytes;
using platform::codec::ByteView;

class RowRegistry final : public Tarvel::Formatters::IFormatterResolver {
  public:
    RowRegistry() { Tarvel::Resolvers::RegisterRowFormatters(table_); }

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

inline RowRegistry& Rows() {
    static RowRegistry rows;
    return rows;
}

inline Tarvel::Formatters::IFormatterResolver& Resolver() {
    static Tarvel::Resolvers::CompositeResolver chain{
        &Tarvel::Resolvers::BuiltinResolver::Instance(), &Rows()};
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

// A fixstr key followed by nothing: the bytes 0xA0 + length and the letters.
inline Bytes Key(std::string_view k) {
    platform::codec::Writer w;
    w.WriteString(k);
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
    return {};
}

// A map built entry by entry, for hand-made input.
class MapBuilder {
  public:
    MapBuilder& Int(std::string_view key, std::int64_t v) {
        KeyOf(key).WriteInt(v);
        return *this;
    }
    MapBuilder& Str(std::string_view key, std::string_view v) {
        KeyOf(key).WriteString(v);
        return *this;
    }
    MapBuilder& Nil(std::string_view key) {
        KeyOf(key).WriteNil();
        return *this;
    }
    MapBuilder& Raw(std::string_view key, const Bytes& raw) {
        KeyOf(key).WriteRaw(ByteView(raw));
        return *this;
    }
    Bytes Build() const {
        platform::codec::Writer out;
        out.WriteMapHeader(count_);
        out.WriteRaw(ByteView(body_.buffer()));
        return out.Take();
    }

  private:
    platform::codec::Writer& KeyOf(std::string_view key) {
        ++count_;
        body_.WriteString(key);
        return body_;
    }
    platform::codec::Writer body_;
    std::uint32_t count_ = 0;
};

}  // namespace rowtest
