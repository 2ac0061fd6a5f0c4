#pragma once
// Whole-value encoders and decoders.
//  - MessagePackSerializer: plain MessagePack.
//  - LZ4MessagePackSerializer: the LZ4 container (plain under 64 bytes); its
//    decoder accepts a container or a plain encoding.
// Deserialize decodes the one value at the start of the input; bytes after it
// are ignored, as the offset form of the formatters does (the LZ4 container's
// own length rules are strict: see Lz4Container.h).
//
// The default resolver is the chain builtins -> GeneratedResolver unless
// SetDefaultResolver replaced it; once a lookup has been served through the
// default it can no longer be replaced (InvalidOperationException).
#include <memory>

#include "platform/codec/Lz4Container.h"
#include "serialization/Formatter.h"

namespace Tarvel::Formatters {

class MessagePackSerializer {
  public:
    static IFormatterResolver& DefaultResolver();
    static void SetDefaultResolver(std::shared_ptr<IFormatterResolver> resolver);

    template <class T>
    static Bytes Serialize(const T& value) {
        return Serialize<T>(value, DefaultResolver());
    }
    template <class T>
    static Bytes Serialize(const T& value, IFormatterResolver& resolver) {
        // Reserved from the size of the last value of this type.
        static platform::codec::SizeEstimate estimate;
        platform::codec::Writer writer(estimate.Reserve());
        resolver.GetFormatterWithVerify<T>().Serialize(writer, value, resolver);
        return writer.Take(estimate);
    }
    // The same into `out`: its content is replaced, its storage used again
    // (its bytes overwritten in place).
    template <class T>
    static void SerializeInto(const T& value, Bytes& out) {
        auto writer = platform::codec::Writer::Reusing(std::move(out));
        try {
            DefaultResolver().GetFormatterWithVerify<T>().Serialize(writer, value,
                                                                    DefaultResolver());
        } catch (...) {
            out = writer.Take();
            out.clear();
            throw;
        }
        out = writer.Take();
    }

    template <class T>
    static T Deserialize(ByteView bytes) {
        return Deserialize<T>(bytes, DefaultResolver());
    }
    template <class T>
    static T Deserialize(ByteView bytes, IFormatterResolver& resolver) {
        platform::codec::Reader reader(bytes);
        return resolver.GetFormatterWithVerify<T>().Deserialize(reader, resolver);
    }
};

class LZ4MessagePackSerializer {
  public:
    template <class T>
    static Bytes Serialize(const T& value) {
        return Serialize<T>(value, MessagePackSerializer::DefaultResolver());
    }
    template <class T>
    static Bytes Serialize(const T& value, IFormatterResolver& resolver) {
        const Bytes plain = MessagePackSerializer::Serialize<T>(value, resolver);
        if (plain.size() < platform::codec::kLz4MinCompressed) return plain;
        return platform::codec::Lz4Pack(plain);
    }

    template <class T>
    static T Deserialize(ByteView bytes) {
        return Deserialize<T>(bytes, MessagePackSerializer::DefaultResolver());
    }
    template <class T>
    static T Deserialize(ByteView bytes, IFormatterResolver& resolver) {
        if (!platform::codec::IsLz4Container(bytes))
            return MessagePackSerializer::Deserialize<T>(bytes, resolver);
        const Bytes plain = platform::codec::Lz4Unpack(bytes);
        return MessagePackSerializer::Deserialize<T>(plain, resolver);
    }
};

}  // namespace Tarvel::Formatters

namespace Tarvel {
using Formatters::LZ4MessagePackSerializer;
using Formatters::MessagePackSerializer;
}  // namespace Tarvel
