/*
 * Converts records between JSON and MessagePack bytes for a type picked at run time by its name. A
 * static table pairs each name with type-erased encode and decode functions, one pair for a single
 * record and one for an array, so the command code never touches a concrete record type.
 * RunRecordsTool installs the serialization services, checks the command line, looks up the pair,
 * and only then reads the whole input and converts it. Command line mistakes return 2, failures
 * from reading onward return 1.
 */
#include "tools/records/RecordsTool.h"

#include <exception>
#include <functional>
#include <istream>
#include <iterator>
#include <map>
#include <memory>
#include <ostream>
#include <string_view>

#include "data/player/User.h"
#include "platform/codec/MsgPack.h"
#include "serialization/Json.h"
#include "serialization/Serializer.h"
#include "serialization/Services.h"
#include "serialization/layouts/RowLayouts.h"
#include "serialization/layouts/StateLayouts.h"
#include "serialization/layouts/UserLayout.h"

namespace Tarvel::Tools {

namespace {

using Formatters::Json;
using platform::codec::Bytes;
using platform::codec::ByteView;

struct Handler {
    std::function<Bytes(const Json&, bool lz4)> encode;
    std::function<Json(ByteView)> decode;
};

// T is fixed at compile time, so each instantiation yields its own pair of converters. Exceptions
// thrown inside them pass through to RunRecordsTool, where those derived from std::exception
// become exit code 1.
template <class T>
Handler HandlerOf() {
    return Handler{
        [](const Json& j, bool lz4) {
            const T value = Formatters::FromJson<T>(j);
            return lz4 ? LZ4MessagePackSerializer::Serialize<T>(value)
                       : MessagePackSerializer::Serialize<T>(value);
        },
        [](ByteView bytes) {
            // The container reader also takes a plain encoding.
            return Formatters::ToJson<T>(LZ4MessagePackSerializer::Deserialize<T>(bytes));
        }};
}

struct Entry {
    std::string name;
    Handler one;
    Handler array;
};

// The serializer treats Array<T> as a type of its own, hence the second handler; one table line
// gives a record both forms.
template <class T>
Entry EntryOf(std::string name) {
    return Entry{std::move(name), HandlerOf<T>(), HandlerOf<Array<T>>()};
}

// The records of the registry, in its order.
const std::vector<Entry>& Entries() {
    namespace D = ::Data;
    // Built on the first call and kept until the process ends, which lets FindHandler hand out
    // pointers into it. User is handled through a shared_ptr, the other records by value.
    static const std::vector<Entry> entries = {
        EntryOf<D::Animation>("Animation"),
        EntryOf<D::Asset>("Asset"),
        EntryOf<D::Audio>("Audio"),
        EntryOf<D::Avatar>("Avatar"),
        EntryOf<D::Gift>("Gift"),
        EntryOf<D::Goal>("Goal"),
        EntryOf<D::Badge>("Badge"),
        EntryOf<D::Banner>("Banner"),
        EntryOf<D::CharMotion>("CharMotion"),
        EntryOf<D::Bonus>("Bonus"),
        EntryOf<D::Document>("Document"),
        EntryOf<D::Chapter>("Chapter"),
        EntryOf<D::Material>("Material"),
        EntryOf<D::Crafting>("Crafting"),
        EntryOf<D::Devote>("Devote"),
        EntryOf<D::EventReward>("EventReward"),
        EntryOf<D::Event>("Event"),
        EntryOf<D::Ex>("Ex"),
        EntryOf<D::Friend>("Friend"),
        EntryOf<D::Hero>("Hero"),
        EntryOf<D::ItemLevel>("ItemLevel"),
        EntryOf<D::LoveBonus>("LoveBonus"),
        EntryOf<D::Item>("Item"),
        EntryOf<D::Level>("Level"),
        EntryOf<D::Voice>("Voice"),
        EntryOf<D::Love>("Love"),
        EntryOf<D::Present>("Present"),
        EntryOf<D::Quest>("Quest"),
        EntryOf<D::Store>("Store"),
        EntryOf<D::UserCrafting>("UserCrafting"),
        EntryOf<D::UserItem>("UserItem"),
        EntryOf<D::DummyGeneration>("DummyGeneration"),
        EntryOf<D::Gacha>("Gacha"),
        EntryOf<D::Property>("Property"),
        EntryOf<D::GachaResult>("GachaResult"),
        EntryOf<D::Option>("Option"),
        EntryOf<D::Payload>("Payload"),
        EntryOf<D::Post>("Post"),
        EntryOf<D::Reader>("Reader"),
        EntryOf<D::Section>("Section"),
        EntryOf<D::Story>("Story"),
        EntryOf<std::shared_ptr<D::User>>("User"),
        EntryOf<D::UserEvent>("UserEvent"),
        EntryOf<D::UserHero>("UserHero"),
        EntryOf<D::Wagon>("Wagon"),
    };
    return entries;
}

// Compares names exactly, case included, and returns null for an unknown one.
const Handler* FindHandler(std::string_view type) {
    // "Item[]" has six characters, so the name becomes "Item" and the array handler is chosen. A
    // bare "[]" fails the size test, and "Item[][]" loses just one pair; neither matches an entry.
    const bool isArray = type.size() > 2 && type.substr(type.size() - 2) == "[]";
    const std::string_view name = isArray ? type.substr(0, type.size() - 2) : type;
    for (const Entry& e : Entries())
        if (e.name == name) return isArray ? &e.array : &e.one;
    return nullptr;
}

constexpr const char* kUsage = "usage: tarvel-records encode TYPE [--lz4] | decode TYPE | types";

// One line, whatever the message holds.
std::string OneLine(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        if (c == '\n' || c == '\r') c = ' ';
    return s;
}

// Hands the code back so that a caller can report and leave in one return statement.
int Fail(std::ostream& err, int code, std::string_view message) {
    err << "tarvel-records: " << OneLine(message) << '\n';
    return code;
}

std::string ReadAll(std::istream& in) {
    // Stream buffer iterators take every byte as it is; formatted extraction would skip whitespace
    // bytes and damage binary input.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

namespace {

// The length of the valid UTF-8 character at s[i], or 0.
std::size_t CharacterAt(const std::string& s, std::size_t i) {
    // Without the cast, a signed char from 0x80 up would be negative and pass for ASCII below.
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    // The lead byte's high bits give the length; a continuation byte (10xxxxxx) in this place
    // gives 0.
    std::size_t n = c < 0x80             ? 1
                    : (c & 0xE0) == 0xC0 ? 2
                    : (c & 0xF0) == 0xE0 ? 3
                    : (c & 0xF8) == 0xF0 ? 4
                                         : 0;
    // Must precede the loop, which reads up to s[i + n - 1]; a character cut off by the end of the
    // text is invalid.
    if (n == 0 || i + n > s.size()) return 0;
    std::uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E3 81 82 goes from 0x3 to 0xC1 to 0x3042.
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // Refuses overlong forms (C0 80 decodes to 0, which fits in one byte), surrogates and values
    // past the last code point.
    if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) ||
        cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

// Rewrites every text that is not valid UTF-8 with each stray byte as the four
// characters \xNN, so that the record can still be shown; returns how many
// texts were rewritten.
std::size_t EscapeInvalidTexts(Json& j) {
    std::size_t changed = 0;
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        std::string out;
        bool bad = false;
        for (std::size_t i = 0; i < s.size();) {
            const std::size_t n = CharacterAt(s, i);
            if (n == 0) {
                static const char* hex = "0123456789ABCDEF";
                const auto c = static_cast<unsigned char>(s[i]);
                out += "\\x";
                out += hex[c >> 4];
                out += hex[c & 0xF];
                bad = true;
                // Advances one byte only, so a valid character right after is kept: E3 41 becomes
                // \xE3 followed by A.
                ++i;
            } else {
                out.append(s, i, n);
                i += n;
            }
        }
        if (bad) {
            // s refers to the string inside j, so j may be replaced only once the loop has
            // finished reading.
            j = out;
            ++changed;
        }
    } else if (j.is_structured()) {
        // Visits array elements or object values, not object keys.
        for (auto& element : j) changed += EscapeInvalidTexts(element);
    }
    return changed;
}

}  // namespace

std::vector<std::string> RecordTypeNames() {
    std::vector<std::string> names;
    for (const Entry& e : Entries()) names.push_back(e.name);
    return names;
}

int RunRecordsTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                   std::ostream& err) {
    Tarvel::Formatters::InstallServices();
    if (args.size() == 1 && args[0] == "types") {
        for (const std::string& name : RecordTypeNames()) out << name << '\n';
        return 0;
    }
    if (args.size() < 2) return Fail(err, 2, kUsage);
    const std::string& command = args[0];
    const std::string& type = args[1];
    bool lz4 = false;
    // Options are checked before the command word, and decode takes none, so "decode Item --lz4"
    // ends here.
    for (std::size_t i = 2; i < args.size(); ++i) {
        if (command == "encode" && args[i] == "--lz4")
            lz4 = true;
        else
            return Fail(err, 2, "unknown option '" + args[i] + "'; " + kUsage);
    }
    if (command != "encode" && command != "decode")
        return Fail(err, 2, "unknown command '" + command + "'; " + kUsage);
    // Looked up before the input is read, so a wrong name fails without waiting for data.
    const Handler* handler = FindHandler(type);
    if (!handler)
        return Fail(err, 2, "unknown record type '" + type + "' (see: tarvel-records types)");

    try {
        const std::string input = ReadAll(in);
        if (in.bad()) return Fail(err, 1, "cannot read the input");
        if (command == "encode") {
            Json j;
            // Syntax errors, empty input included, get their own message; JSON that parses but
            // fails to encode reaches the outer catch.
            try {
                j = Json::parse(input);
            } catch (const nlohmann::json::parse_error& e) {
                return Fail(err, 1, std::string("the input is not JSON: ") + e.what());
            }
            const Bytes bytes = handler->encode(j, lz4);
            // No line end follows, as it would become part of the encoded data.
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
        } else {
            const ByteView bytes(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
            Json j = handler->decode(bytes);
            // Texts that are not valid UTF-8 cannot stand in JSON as they are.
            if (const std::size_t escaped = EscapeInvalidTexts(j); escaped > 0)
                err << "tarvel-records: " << escaped
                    << " text(s) are not valid UTF-8; each invalid byte is written as \\xNN\n";
            // dump throws on invalid UTF-8 by default, so the escaping has to come first.
            out << j.dump(2) << '\n';
        }
        // Buffered output may fail only when pushed out; without the flush, a full disk could
        // still return 0.
        out.flush();
        if (!out) return Fail(err, 1, "cannot write the output");
        return 0;
    } catch (const std::exception& e) {
        return Fail(err, 1, std::string("cannot ") + command + " " + type + ": " + e.what());
    }
}

}  // namespace Tarvel::Tools
