// Typed record encoding and decoding against a generic MessagePack library on
// the same bytes: a table of 10,000 Item rows and a placed-object list of 1,000
// UserItem entries with production slots.
//
//   Typed*    our serialiser through the default resolver chain
//   Generic*  msgpack-cxx: unpack to its object tree, pack that tree
//   Cxx*      msgpack-cxx typed: mirror structs with MSGPACK_DEFINE_MAP, packed
//             directly, and unpacked then converted to the structs
//   Puck*     hand-written msgpuck reader and writer of the same records, into
//             and from the same record types: the practical ceiling
//
// Goals: the typed decode and encode take no longer than the msgpack-cxx typed
// path, and no longer than 1.5 times the msgpuck ones. Before any measurement
// every variant is checked to read and write the very same bytes. The program
// ends with the ratios from interleaved rounds (--ratios: those alone).
#include <benchmark/benchmark.h>
#include <msgpuck.h>

#define MSGPACK_NO_BOOST
#include <msgpack.hpp>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/records/Item.h"
#include "data/records/UserItem.h"
#include "platform/codec/Base64.h"
#include "serialization/Serializer.h"

namespace {

using platform::codec::Bytes;
using Tarvel::Array;
using Tarvel::MakeArray;
using Tarvel::Formatters::LZ4MessagePackSerializer;
using Tarvel::Formatters::MessagePackSerializer;

::Data::Item Row(int i) {
    ::Data::Item item;
    // The index in the text keeps the row codes distinct, while the other fields repeat in short
    // cycles, so a row depends on i alone and the table comes out the same in each run.
    item.Code = "item_" + std::to_string(i);
    // Multi-byte UTF-8 text: the four characters take 12 bytes before the number, so string
    // lengths here count bytes and not characters.
    item.Name = "アイテム" + std::to_string(i);
    // Runs from 10 to 509, which makes the column cover the one-, two- and three-byte integer
    // forms of MessagePack: 10 takes one byte, 200 takes two and 509 takes three.
    item.Coin = 10 + i % 500;
    item.Tickets = MakeArray<std::int64_t>({0, i % 3, 0, 1});
    item.Gem = i % 7;
    item.SaleCoin = 5 + i % 50;
    item.Levels = MakeArray<::Data::ItemLevel>({{1 + i % 20, 2}, {25, 1}});
    // One bit per row, going round all 32 positions: row 5 gives 32 and row 31 gives 2147483648,
    // which fits only an unsigned 32-bit value. The mirrors and the writers below have to keep it
    // unsigned.
    item.Category = static_cast<::Data::ItemCategory>(1u << (i % 32));
    item.InitCount = i % 4;
    item.FixSecond = 60 * (i % 120);
    item.FixExp = i % 30;
    item.FixGem = i % 9;
    // A quarter of the rows, 2,500 of 10,000, carry nested craftings; the rest leave the field as
    // the record's constructor set it.
    if (i % 4 == 0) {
        ::Data::Crafting c;
        c.Code = "product_" + std::to_string(i);
        c.Lv = 1 + i % 20;
        c.FixSecond = 900;
        c.FixExp = 4;
        c.FixGem = 2;
        c.BonusRate = 2.5f;
        c.Materials = MakeArray<::Data::Material>({{"wheat", 2, 0}, {"egg", 1, 0}});
        // The same crafting twice, so such a row has two levels of nesting: two craftings with two
        // materials each.
        item.Craftings = MakeArray<::Data::Crafting>({c, c});
    }
    item.Dimension = "2x2";
    item.SaveCategory = static_cast<::Data::SaveCategory>(i % 3);
    item.Rare = static_cast<::Data::ItemRare>(1 + i % 3);
    item.Description = "牧場で使うアイテムの説明文です。";
    // One row in ten has the optional part. In the others it stays empty and is written as nil, so
    // both branches of the optional field are measured and verified.
    if (i % 10 == 0) item.LoveBonus = ::Data::LoveBonus{"org", 0.25f, "好感度アップ"};
    item.PassingType = i % 2;
    item.SlotCount = static_cast<std::int16_t>(i % 4);
    item.IsVisible = i % 5 == 0;
    return item;
}

::Data::UserItem Placed(int i) {
    ::Data::UserItem u;
    // Starting at 100000 keeps the number at six digits for all 1,000 entries, so the ids have
    // equal length.
    u.Id = "8c1f2e7a-" + std::to_string(100000 + i);
    u.Code = i % 3 == 0 ? "field" : "bakery_house";
    u.Count = 1;
    // Forty entries to a row, as in i = 85, which gives "5x2x0".
    u.Position = std::to_string(i % 40) + "x" + std::to_string(i / 40) + "x0";
    u.FixTime = 1767225600 + i;
    u.OperationCount = i % 5;
    u.State = i % 4;
    ::Data::Crafting recipe;
    recipe.Code = "bread";
    recipe.Lv = 3;
    recipe.FixSecond = 900;
    recipe.Materials = MakeArray<::Data::Material>({{"wheat", 3, 0}});
    // The recipe is turned into text once, after its fields are filled in, and the three slots
    // below store that same text. To the decoders it is a plain string, not a nested record.
    const Tarvel::String copy = recipe.Serialize();
    std::vector<::Data::UserCrafting> slots;
    // Slot ids run on across entries: entry 7 gets slot-21, slot-22 and slot-23. The times lie 900
    // seconds apart, and only the third slot is marked as a booking.
    for (int s = 0; s < 3; ++s)
        slots.push_back(::Data::UserCrafting{"slot-" + std::to_string(i * 3 + s), copy,
                                             1767229200 + s * 900, s, s == 2});
    u.Craftings = MakeArray<::Data::UserCrafting>(std::move(slots));
    u.SaveCategory = ::Data::SaveCategory::Shop;
    return u;
}

// A table in both of its forms. The bytes come from the value through our own serialiser and are
// the reference that the variants are checked against, so the two members must not be changed
// separately.
template <class T>
struct Sample {
    Array<T> value;
    Bytes bytes;
};

// Built on the first call and then shared read-only. Verify makes that first call from main, so
// building 10,000 rows does not fall into a measured loop.
const Sample<::Data::Item>& Items() {
    static const Sample<::Data::Item> s = [] {
        Sample<::Data::Item> r;
        // A default Array is null, which is different from an empty one, so it has to be created
        // before rows can be pushed through it.
        r.value = MakeArray<::Data::Item>();
        for (int i = 0; i < 10000; ++i) r.value->push_back(Row(i));
        // The plain serialiser and not the LZ4 one: msgpack-cxx and msgpuck read these bytes
        // directly and could not look inside a compressed container.
        r.bytes = MessagePackSerializer::Serialize(r.value);
        return r;
    }();
    return s;
}

// The smaller sample works like Items: built once, then constant. Its records are heavy in
// strings, as each holds three slots with a copy of the recipe text.
const Sample<::Data::UserItem>& Mapping() {
    static const Sample<::Data::UserItem> s = [] {
        Sample<::Data::UserItem> r;
        r.value = MakeArray<::Data::UserItem>();
        for (int i = 0; i < 1000; ++i) r.value->push_back(Placed(i));
        r.bytes = MessagePackSerializer::Serialize(r.value);
        return r;
    }();
    return s;
}

// Runs a case unmeasured for a moment, once per process, so that the allocator
// has reached its steady state: the first rounds of a large decode otherwise pay
// for the heap growing and being trimmed again.
template <class Fn>
void WarmUpOnce(Fn&& fn) {
    // The static belongs to one instantiation of the template. A lambda has a type of its own, so
    // each benchmark and record type gets its own flag and its own warm-up, and later calls of the
    // same benchmark skip it.
    static const bool done = [&] {
        // The clock is read only between runs, so a run that has begun is finished: the warm-up
        // lasts 300 ms or slightly more, and longer still if one run takes longer than that.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (std::chrono::steady_clock::now() < until) fn();
        return true;
    }();
    (void)done;
}

// Times the serialiser from record values to a fresh byte buffer. The buffer is created and freed
// inside the round, so the allocation cost is part of the figure, as it is for the peers.
template <class T>
void TypedEncode(benchmark::State& state, const Sample<T>& s) {
    const auto round = [&] {
        Bytes out = MessagePackSerializer::Serialize(s.value);
        benchmark::DoNotOptimize(out.data());
    };
    WarmUpOnce(round);
    for (auto _ : state) round();
    // The rate uses the size of the encoded table in all variants, for encoding and decoding
    // alike, so their bytes per second can be compared directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.bytes.size()));
}

// Times the full decode into records. The result is destroyed at the end of the round, so freeing
// the strings and lists counts as well.
template <class T>
void TypedDecode(benchmark::State& state, const Sample<T>& s) {
    {
        // The decoded value writes the input bytes again: the figures are for a
        // full, correct decode.
        const auto once = MessagePackSerializer::Deserialize<Array<T>>(s.bytes);
        // Shown as 1 or 0 in the report and does not stop the run; the check that aborts is in
        // Verify. The enclosing block frees this extra copy before the timing starts.
        state.counters["round_trip"] = MessagePackSerializer::Serialize(once) == s.bytes ? 1 : 0;
    }
    const auto round = [&] {
        auto v = MessagePackSerializer::Deserialize<Array<T>>(s.bytes);
        benchmark::DoNotOptimize(v.get());
    };
    WarmUpOnce(round);
    for (auto _ : state) round();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.bytes.size()));
}

// Stops at the library's object tree: no record is filled, so this is less work than a typed
// decode and not a like-for-like peer of it.
template <class T>
void GenericUnpack(benchmark::State& state, const Sample<T>& s) {
    const auto round = [&] {
        msgpack::object_handle oh =
            msgpack::unpack(reinterpret_cast<const char*>(s.bytes.data()), s.bytes.size());
        // Reading one field of the root is enough to make the result count as used; the tree is
        // then freed with its handle at the end of the round.
        benchmark::DoNotOptimize(oh.get().type);
    };
    WarmUpOnce(round);
    for (auto _ : state) round();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.bytes.size()));
}

// Packs an object tree that was unpacked once beforehand, so the loop holds the writing alone and
// none of the parsing.
template <class T>
void GenericPack(benchmark::State& state, const Sample<T>& s) {
    // The handle owns the memory of the tree and must live until the last round, because the
    // lambda below only refers to it.
    const msgpack::object_handle oh =
        msgpack::unpack(reinterpret_cast<const char*>(s.bytes.data()), s.bytes.size());
    {
        // Both sides write the same bytes, so the figures compare like with like.
        msgpack::sbuffer check;
        msgpack::pack(check, oh.get());
        // The sizes are compared first because std::equal is given no end for the second range;
        // with a shorter buffer it would read beyond the packed data.
        const bool same = check.size() == s.bytes.size() &&
                          std::equal(s.bytes.begin(), s.bytes.end(),
                                     reinterpret_cast<const std::uint8_t*>(check.data()));
        state.counters["same_bytes"] = same ? 1 : 0;
    }
    const auto round = [&] {
        // The buffer is created at the final size, so no regrowth enters the figure.
        msgpack::sbuffer out(s.bytes.size());
        msgpack::pack(out, oh.get());
        benchmark::DoNotOptimize(out.data());
    };
    WarmUpOnce(round);
    for (auto _ : state) round();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.bytes.size()));
}

// ---- msgpack-cxx typed path: the same records as plain mirror structs --------

namespace cxx {

using Text = std::optional<std::string>;
// An optional around the vector keeps a missing list (nil) apart from an empty one. With a bare
// vector a nil could not be read back and written again as nil.
template <class T>
using List = std::optional<std::vector<T>>;

// MSGPACK_DEFINE_MAP uses the member names as the map keys and writes them in the order listed.
// Names and order must therefore match the real record exactly, or the byte comparison in Verify
// aborts. The same holds for the other mirrors.
struct Material {
    Text Code;
    // The integer width does not change the bytes, since the packer picks the shortest form for
    // the value. It does matter on reading, where a value outside the member's range makes the
    // conversion throw.
    std::int32_t Count = 0;
    std::int32_t CraftingCount = 0;
    MSGPACK_DEFINE_MAP(Code, Count, CraftingCount);
};
struct Crafting {
    Text Code;
    std::int64_t Lv = 0;
    std::int32_t FixSecond = 0;
    std::int64_t FixExp = 0;
    std::int64_t FixGem = 0;
    float BonusRate = 0;
    List<Material> Materials;
    MSGPACK_DEFINE_MAP(Code, Lv, FixSecond, FixExp, FixGem, BonusRate, Materials);
};
struct ItemLevel {
    std::int64_t Lv = 0;
    std::int32_t Grant = 0;
    MSGPACK_DEFINE_MAP(Lv, Grant);
};
struct LoveBonus {
    Text Code;
    float Boost = 0;
    Text Description;
    MSGPACK_DEFINE_MAP(Code, Boost, Description);
};
// Enum fields of the real record appear here as plain integers of matching width and sign, which
// pack without an adaptor for the enum types.
struct Item {
    Text Code;
    Text Name;
    std::int64_t Coin = 0;
    List<std::int64_t> Tickets;
    std::int64_t Gem = 0;
    std::int64_t SaleCoin = 0;
    List<ItemLevel> Levels;
    // Unsigned because the highest category bit, 2147483648, is above the range of a signed 32-bit
    // integer and would fail to convert.
    std::uint32_t Category = 0;
    std::int64_t InitCount = 0;
    std::int32_t FixSecond = 0;
    std::int64_t FixExp = 0;
    std::int64_t FixGem = 0;
    List<Crafting> Craftings;
    List<Material> Materials;
    Text Dimension;
    std::int32_t SaveCategory = 0;
    std::int16_t Rare = 0;
    Text Description;
    // The type is qualified because the member has the same name: an unqualified LoveBonus would
    // change its meaning within the struct, which C++ does not allow.
    std::optional<cxx::LoveBonus> LoveBonus;
    std::int32_t PassingType = 0;
    std::int16_t SlotCount = 0;
    bool IsVisible = false;
    // All 22 members, in the order in which puck::Write emits its keys. A member left out here
    // would be dropped from the output and change the entry count of the map.
    MSGPACK_DEFINE_MAP(Code, Name, Coin, Tickets, Gem, SaleCoin, Levels, Category, InitCount,
                       FixSecond, FixExp, FixGem, Craftings, Materials, Dimension, SaveCategory,
                       Rare, Description, LoveBonus, PassingType, SlotCount, IsVisible);
};
struct UserCrafting {
    Text Id;
    // The recipe stays the text it was stored as; neither the mirrors nor the hand-written reader
    // parse it.
    Text Serialize;
    std::int64_t FixTime = 0;
    std::int32_t State = 0;
    bool IsBooking = false;
    MSGPACK_DEFINE_MAP(Id, Serialize, FixTime, State, IsBooking);
};
struct UserItem {
    Text Id;
    Text Code;
    std::int64_t Count = 0;
    std::int64_t Limit = 0;
    Text Position;
    std::int64_t FixTime = 0;
    std::int64_t OperationCount = 0;
    std::int32_t State = 0;
    bool IsDeleted = false;
    List<UserCrafting> Craftings;
    std::int32_t SaveCategory = 0;
    MSGPACK_DEFINE_MAP(Id, Code, Count, Limit, Position, FixTime, OperationCount, State, IsDeleted,
                       Craftings, SaveCategory);
};

// Works in two steps: unpack builds an object tree, then convert copies it into the structs. The
// structs own their strings, so the vector remains valid after the handle is gone. A value of the
// wrong type throws instead of leaving a field at its default.
template <class M>
std::vector<M> Decode(const Bytes& bytes) {
    const msgpack::object_handle oh =
        msgpack::unpack(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::vector<M> v;
    oh.get().convert(v);
    return v;
}

}  // namespace cxx

// Maps a record type to its mirror. The primary template is only declared, so using a table type
// without a mirror fails at compile time.
template <class T>
struct MirrorOf;
template <>
struct MirrorOf<::Data::Item> {
    using type = cxx::Item;
};
template <>
struct MirrorOf<::Data::UserItem> {
    using type = cxx::UserItem;
};

// ---- msgpuck: a reader and a writer written out by hand ------------------------

namespace puck {

// Ends the process, so a benchmark never goes on with half-read data. Being noreturn, it also lets
// Int end its switch without a return value in the default branch.
[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "records_bench: msgpuck reader: %s\n", what);
    std::abort();
}

// MessagePack has separate forms for unsigned and negative integers, and both are accepted here.
// The pointer moves past the value. The result is 64 bits wide; callers with a narrower field cast
// it without a range check.
std::int64_t Int(const char*& p) {
    switch (mp_typeof(*p)) {
        case MP_UINT:
            return static_cast<std::int64_t>(mp_decode_uint(&p));
        case MP_INT:
            return mp_decode_int(&p);
        default:
            Fail("integer expected");
    }
}
// Accepts both float widths, and also integers through Int, which in turn aborts for anything that
// is not a number.
float Float(const char*& p) {
    switch (mp_typeof(*p)) {
        case MP_FLOAT:
            return mp_decode_float(&p);
        case MP_DOUBLE:
            return static_cast<float>(mp_decode_double(&p));
        default:
            return static_cast<float>(Int(p));
    }
}
bool Bool(const char*& p) {
    if (mp_typeof(*p) != MP_BOOL) Fail("bool expected");
    return mp_decode_bool(&p);
}
// Looks at the type byte first and moves the pointer only when it is nil. Callers can therefore
// try this before reading the real type from the same position.
bool Nil(const char*& p) {
    if (mp_typeof(*p) != MP_NIL) return false;
    mp_decode_nil(&p);
    return true;
}
// Strings are assigned from the bytes, with no temporary in between.
void Str(const char*& p, Tarvel::String& out) {
    // Nil becomes a null String and not an empty one. The two are written differently, so mixing
    // them up would break the round trip.
    if (Nil(p)) {
        out = Tarvel::String();
        return;
    }
    if (mp_typeof(*p) != MP_STR) Fail("string expected");
    std::uint32_t n = 0;
    // The pointer leads into the input buffer and the text has no terminating zero, so the length
    // has to travel with it.
    const char* s = mp_decode_str(&p, &n);
    out.Assign(std::string_view(s, n));
}
// Elements are constructed in place and read into.
template <class T, class F>
Array<T> List(const char*& p, F&& one) {
    // Nil gives a null Array, while an array of length zero gives an allocated, empty one; the
    // writer makes the same distinction.
    if (Nil(p)) return {};
    if (mp_typeof(*p) != MP_ARRAY) Fail("array expected");
    const std::uint32_t n = mp_decode_array(&p);
    auto a = MakeArray<T>();
    // The count is known from the header, so one allocation serves the whole list and elements
    // already read are not moved.
    a->reserve(n);
    // The reference to the new element is used up by the reader before the next one is added, so
    // it cannot go stale.
    for (std::uint32_t i = 0; i < n; ++i) one(p, a->emplace_back());
    return a;
}
// Walks a map of string keys; `field` reads the value of a known key and
// returns false for an unknown one, which is skipped.
template <class F>
void Map(const char*& p, F&& field) {
    // Keys missing from the map leave their fields as they were. A key that occurs twice is read
    // twice, and the later value replaces the earlier one.
    if (mp_typeof(*p) != MP_MAP) Fail("map expected");
    const std::uint32_t n = mp_decode_map(&p);
    for (std::uint32_t i = 0; i < n; ++i) {
        if (mp_typeof(*p) != MP_STR) Fail("string key expected");
        std::uint32_t len = 0;
        const char* k = mp_decode_str(&p, &len);
        // The callback must either consume exactly one value and return true, or leave the pointer
        // on the value and return false. Anything else puts the walk out of step, and the next key
        // is read from the middle of a value.
        if (!field(std::string_view(k, len))) mp_next(&p);
    }
}

// Keys are matched as a careful hand-written decoder does: a switch on the
// length, then on a distinguishing byte, and one compare of the whole key.
bool Is(std::string_view k, std::string_view name) {
    // Compares only as many bytes as the name has, so the key must be at least that long. The
    // length switches ensure this, and it also allows a prefix test such as "Fix" against a key of
    // six bytes.
    return std::memcmp(k.data(), name.data(), name.size()) == 0;
}

// The three key lengths differ, so the length alone selects the candidate and one compare confirms
// it. That compare is still needed, because an unknown key may have the same length.
void ReadMaterial(const char*& p, ::Data::Material& r) {
    Map(p, [&](std::string_view k) {
        switch (k.size()) {
            case 4:
                if (!Is(k, "Code")) return false;
                Str(p, r.Code);
                return true;
            case 5:
                if (!Is(k, "Count")) return false;
                r.Count = static_cast<std::int32_t>(Int(p));
                return true;
            case 13:
                if (!Is(k, "CraftingCount")) return false;
                r.CraftingCount = static_cast<std::int32_t>(Int(p));
                return true;
        }
        return false;
    });
}
// Follows the pattern of ReadMaterial, but several names share a length here, so a single byte
// tells them apart before the full compare.
void ReadCrafting(const char*& p, ::Data::Crafting& r) {
    Map(p, [&](std::string_view k) {
        switch (k.size()) {
            case 2:
                if (!Is(k, "Lv")) return false;
                r.Lv = Int(p);
                return true;
            case 4:
                if (!Is(k, "Code")) return false;
                Str(p, r.Code);
                return true;
            case 6:  // FixExp, FixGem
                // The shared prefix is ruled out first; then the fourth byte decides, E for FixExp
                // and G for FixGem.
                if (!Is(k, "Fix")) return false;
                if (k[3] == 'E' && Is(k, "FixExp"))
                    r.FixExp = Int(p);
                else if (k[3] == 'G' && Is(k, "FixGem"))
                    r.FixGem = Int(p);
                else
                    return false;
                return true;
            case 9:  // FixSecond, BonusRate, Materials
                switch (k[0]) {
                    case 'F':
                        if (!Is(k, "FixSecond")) return false;
                        r.FixSecond = static_cast<std::int32_t>(Int(p));
                        return true;
                    case 'B':
                        if (!Is(k, "BonusRate")) return false;
                        r.BonusRate = Float(p);
                        return true;
                    case 'M':
                        if (!Is(k, "Materials")) return false;
                        // List handles a nil list and calls ReadMaterial for the elements, all on
                        // the same pointer, so after it the pointer stands on the next key of this
                        // crafting.
                        r.Materials = List<::Data::Material>(p, ReadMaterial);
                        return true;
                }
                return false;
        }
        return false;
    });
}
void ReadLevel(const char*& p, ::Data::ItemLevel& r) {
    Map(p, [&](std::string_view k) {
        switch (k.size()) {
            case 2:
                if (!Is(k, "Lv")) return false;
                r.Lv = Int(p);
                return true;
            case 5:
                if (!Is(k, "Grant")) return false;
                r.Grant = static_cast<std::int32_t>(Int(p));
                return true;
        }
        return false;
    });
}
// Expects a map, not nil: the caller deals with an absent bonus before coming here.
void ReadLoveBonus(const char*& p, ::Data::LoveBonus& r) {
    Map(p, [&](std::string_view k) {
        switch (k.size()) {
            case 4:
                if (!Is(k, "Code")) return false;
                Str(p, r.Code);
                return true;
            case 5:
                if (!Is(k, "Boost")) return false;
                r.Boost = Float(p);
                return true;
            case 11:
                if (!Is(k, "Description")) return false;
                Str(p, r.Description);
                return true;
        }
        return false;
    });
}
// Finds one of 22 fields in at most three steps. FixSecond, for example, goes to the case for nine
// bytes, then to F, and is then compared once. Each branch that does not match returns false
// without having touched the pointer.
void ReadItem(const char*& p, ::Data::Item& r) {
    Map(p, [&](std::string_view k) {
        switch (k.size()) {
            case 3:
                if (!Is(k, "Gem")) return false;
                r.Gem = Int(p);
                return true;
            case 4:  // Code, Name, Coin, Rare
                switch (k[0]) {
                    case 'C':  // Code, Coin
                        // Code and Coin agree in their first two bytes, so the third one decides:
                        // d or i.
                        if (k[2] == 'd' && Is(k, "Code"))
                            Str(p, r.Code);
                        else if (k[2] == 'i' && Is(k, "Coin"))
                            r.Coin = Int(p);
                        else
                            return false;
                        return true;
                    case 'N':
                        if (!Is(k, "Name")) return false;
                        Str(p, r.Name);
                        return true;
                    case 'R':
                        if (!Is(k, "Rare")) return false;
                        r.Rare = static_cast<::Data::ItemRare>(Int(p));
                        return true;
                }
                return false;
            case 6:  // Levels, FixExp, FixGem
                // The fourth byte differs in all three names: e in Levels, E in FixExp and G in
                // FixGem. The distinction relies on upper and lower case.
                switch (k[3]) {
                    case 'e':
                        if (!Is(k, "Levels")) return false;
                        r.Levels = List<::Data::ItemLevel>(p, ReadLevel);
                        return true;
                    case 'E':
                        if (!Is(k, "FixExp")) return false;
                        r.FixExp = Int(p);
                        return true;
                    case 'G':
                        if (!Is(k, "FixGem")) return false;
                        r.FixGem = Int(p);
                        return true;
                }
                return false;
            case 7:
                if (!Is(k, "Tickets")) return false;
                // Plain integers have no record reader, so a small lambda takes its place in List.
                r.Tickets =
                    List<std::int64_t>(p, [](const char*& q, std::int64_t& v) { v = Int(q); });
                return true;
            case 8:  // SaleCoin, Category
                switch (k[0]) {
                    case 'S':
                        if (!Is(k, "SaleCoin")) return false;
                        r.SaleCoin = Int(p);
                        return true;
                    case 'C':
                        if (!Is(k, "Category")) return false;
                        // The value arrives as a 64-bit integer, so the highest bit, 2147483648,
                        // is still positive when it is cast to the enum.
                        r.Category = static_cast<::Data::ItemCategory>(Int(p));
                        return true;
                }
                return false;
            case 9:  // InitCount, FixSecond, Craftings, Materials, Dimension,
                     // LoveBonus, SlotCount, IsVisible
                switch (k[0]) {
                    case 'I':
                        // InitCount and IsVisible share their first letter and differ in the
                        // second.
                        if (k[1] == 'n' && Is(k, "InitCount"))
                            r.InitCount = Int(p);
                        else if (k[1] == 's' && Is(k, "IsVisible"))
                            r.IsVisible = Bool(p);
                        else
                            return false;
                        return true;
                    case 'F':
                        if (!Is(k, "FixSecond")) return false;
                        r.FixSecond = static_cast<std::int32_t>(Int(p));
                        return true;
                    case 'C':
                        if (!Is(k, "Craftings")) return false;
                        r.Craftings = List<::Data::Crafting>(p, ReadCrafting);
                        return true;
                    case 'M':
                        if (!Is(k, "Materials")) return false;
                        r.Materials = List<::Data::Material>(p, ReadMaterial);
                        return true;
                    case 'D':
                        if (!Is(k, "Dimension")) return false;
                        Str(p, r.Dimension);
                        return true;
                    case 'L':
                        if (!Is(k, "LoveBonus")) return false;
                        // Nil has to be tested before emplace: it is consumed here and leaves the
                        // field empty. Otherwise a bonus is constructed in place and filled from
                        // the map that follows.
                        if (Nil(p))
                            r.LoveBonus.reset();
                        else
                            ReadLoveBonus(p, r.LoveBonus.emplace());
                        return true;
                    case 'S':
                        if (!Is(k, "SlotCount")) return false;
                        r.SlotCount = static_cast<std::int16_t>(Int(p));
                        return true;
                }
                return false;
            case 11:  // Description, PassingType
                switch (k[0]) {
                    case 'D':
                        if (!Is(k, "Description")) return false;
                        Str(p, r.Description);
                        return true;
                    case 'P':
                        if (!Is(k, "PassingType")) return false;
                        r.PassingType = static_cast<std::int32_t>(Int(p));
                        return true;
                }
                return false;
            case 12:
                if (!Is(k, "SaveCategory")) return false;
                r.SaveCategory = static_cast<::Data::SaveCategory>(Int(p));
                return true;
        }
        return false;
    });
}
// Reads one production slot. State, FixTime and Id are recognised by length alone, and only the
// two names of nine bytes need a look at the first letter.
void ReadUserCrafting(const char*& p, ::Data::UserCrafting& r) {
    Map(p, [&](std::string_view k) {
        switch (k.size()) {
            case 2:
                if (!Is(k, "Id")) return false;
                Str(p, r.Id);
                return true;
            case 5:
                if (!Is(k, "State")) return false;
                r.State = static_cast<std::int32_t>(Int(p));
                return true;
            case 7:
                if (!Is(k, "FixTime")) return false;
                r.FixTime = Int(p);
                return true;
            case 9:  // Serialize, IsBooking
                if (k[0] == 'S' && Is(k, "Serialize"))
                    Str(p, r.Serialize);
                else if (k[0] == 'I' && Is(k, "IsBooking"))
                    r.IsBooking = Bool(p);
                else
                    return false;
                return true;
        }
        return false;
    });
}
// Reads one placed object, in the same style as ReadItem. Its slots are read through List with
// ReadUserCrafting.
void ReadUserItem(const char*& p, ::Data::UserItem& r) {
    Map(p, [&](std::string_view k) {
        switch (k.size()) {
            case 2:
                if (!Is(k, "Id")) return false;
                Str(p, r.Id);
                return true;
            case 4:
                if (!Is(k, "Code")) return false;
                Str(p, r.Code);
                return true;
            case 5:  // Count, Limit, State
                switch (k[0]) {
                    case 'C':
                        if (!Is(k, "Count")) return false;
                        r.Count = Int(p);
                        return true;
                    case 'L':
                        if (!Is(k, "Limit")) return false;
                        r.Limit = Int(p);
                        return true;
                    case 'S':
                        if (!Is(k, "State")) return false;
                        r.State = static_cast<std::int32_t>(Int(p));
                        return true;
                }
                return false;
            case 7:
                if (!Is(k, "FixTime")) return false;
                r.FixTime = Int(p);
                return true;
            case 8:
                if (!Is(k, "Position")) return false;
                Str(p, r.Position);
                return true;
            case 9:  // IsDeleted, Craftings
                if (k[0] == 'I' && Is(k, "IsDeleted"))
                    r.IsDeleted = Bool(p);
                else if (k[0] == 'C' && Is(k, "Craftings"))
                    r.Craftings = List<::Data::UserCrafting>(p, ReadUserCrafting);
                else
                    return false;
                return true;
            case 12:
                if (!Is(k, "SaveCategory")) return false;
                r.SaveCategory = static_cast<::Data::SaveCategory>(Int(p));
                return true;
            case 14:
                if (!Is(k, "OperationCount")) return false;
                r.OperationCount = Int(p);
                return true;
        }
        return false;
    });
}

// The two overloads let Decode stay generic: the record type alone selects the reader for the
// rows.
void Read(const char*& p, ::Data::Item& r) {
    ReadItem(p, r);
}
void Read(const char*& p, ::Data::UserItem& r) {
    ReadUserItem(p, r);
}

template <class T>
Array<T> Decode(const Bytes& bytes) {
    const char* p = reinterpret_cast<const char*>(bytes.data());
    Array<T> v = List<T>(p, [](const char*& q, T& r) { Read(q, r); });
    // The pointer must land exactly on the end of the buffer. This catches a reader that stopped
    // early or drifted even when the values it read looked plausible.
    if (p != reinterpret_cast<const char*>(bytes.data()) + bytes.size()) Fail("trailing bytes");
    return v;
}

// A growing output buffer, not cleared first; each write asks for room for its
// largest form first.
class Out {
  public:
    // The reserve is only a starting size. With zero, one byte is allocated but the capacity is
    // recorded as zero, so the first write makes the buffer grow.
    explicit Out(std::size_t reserve) : buf_(Grow(nullptr, reserve)), cap_(reserve) {}
    // Hands over the buffer and clears the source pointer, so the source's destructor frees
    // nothing. A moved-from object is fit only for destruction, as its capacity and position are
    // left unchanged.
    Out(Out&& o) noexcept : buf_(o.buf_), cap_(o.cap_), at_(o.at_) { o.buf_ = nullptr; }
    // Declaring the move constructor also removes the copy operations, so a buffer has one owner
    // and is freed once.
    Out& operator=(Out&&) = delete;
    ~Out() { std::free(buf_); }
    // Returns the write position with at least n bytes behind it, but does not advance it; Done
    // does that. The pointer is valid only until the next call, since growing may move the buffer.
    char* Room(std::size_t n) {
        if (at_ + n > cap_) [[unlikely]] {
            // Doubles, or takes just what is needed if that is more. With capacity 100, position
            // 90 and n = 20 it becomes 200; with capacity 0 and n = 5 it becomes 5.
            cap_ = std::max(cap_ * 2, at_ + n);
            buf_ = Grow(buf_, cap_);
        }
        return buf_ + at_;
    }
    // Takes the end pointer that the encoder returned, which must come from the latest Room. Room
    // that was requested but not used is written over by the next value.
    void Done(char* end) { at_ = static_cast<std::size_t>(end - buf_); }
    const char* data() const { return buf_; }
    std::size_t size() const { return at_; }

  private:
    static char* Grow(char* old, std::size_t n) {
        // realloc with a null pointer allocates afresh, and otherwise keeps the bytes already
        // written. At least one byte is requested because a size of zero may return null, which
        // would be taken for a lack of memory.
        char* p = static_cast<char*>(std::realloc(old, n ? n : 1));
        if (!p) Fail("out of memory");
        return p;
    }
    char* buf_;
    std::size_t cap_;
    std::size_t at_ = 0;
};

void Int(Out& o, std::int64_t v) {
    // Nine bytes is the longest integer form: one type byte and eight of value.
    char* p = o.Room(9);
    // Non-negative values must take the unsigned encoder, since mp_encode_int is meant for
    // negative ones. Both choose the shortest form, so 10 takes one byte and 300 takes three, as
    // the reference bytes require.
    o.Done(v >= 0 ? mp_encode_uint(p, static_cast<std::uint64_t>(v)) : mp_encode_int(p, v));
}
void Float(Out& o, float v) {
    o.Done(mp_encode_float(o.Room(5), v));
}
void Bool(Out& o, bool v) {
    o.Done(mp_encode_bool(o.Room(1), v));
}
void Nil(Out& o) {
    o.Done(mp_encode_nil(o.Room(1)));
}
void Str(Out& o, std::string_view s) {
    // Five bytes cover the longest string header, one type byte and a four-byte length; the text
    // itself is added to that.
    o.Done(mp_encode_str(o.Room(5 + s.size()), s.data(), static_cast<std::uint32_t>(s.size())));
}
void Str(Out& o, const Tarvel::String& s) {
    // A null string is written as nil, the counterpart of the test at the start of the reading
    // Str.
    if (s.IsNull()) return Nil(o);
    Str(o, std::string_view(s.str()));
}
void Key(Out& o, std::string_view k) {
    Str(o, k);
}
// Writes only the number of pairs. Nothing here counts the keys that follow, so the number has to
// be changed together with them, or a reader would take the following bytes for part of this map.
void Header(Out& o, std::uint32_t n) {
    o.Done(mp_encode_map(o.Room(5), n));
}
template <class T, class F>
void List(Out& o, const Array<T>& a, F&& one) {
    // A null list becomes nil, while an empty one becomes an array header with count zero.
    if (!a) return Nil(o);
    o.Done(mp_encode_array(o.Room(5), static_cast<std::uint32_t>(a->size())));
    for (const T& e : *a) one(o, e);
}

// The comma joins a key and its value on one line, with the key written first. The key order is
// part of the format here: the output is compared byte for byte with that of our serialiser.
void Write(Out& o, const ::Data::Material& r) {
    Header(o, 3);
    Key(o, "Code"), Str(o, r.Code);
    Key(o, "Count"), Int(o, r.Count);
    Key(o, "CraftingCount"), Int(o, r.CraftingCount);
}
void Write(Out& o, const ::Data::Crafting& r) {
    Header(o, 7);
    Key(o, "Code"), Str(o, r.Code);
    Key(o, "Lv"), Int(o, r.Lv);
    Key(o, "FixSecond"), Int(o, r.FixSecond);
    Key(o, "FixExp"), Int(o, r.FixExp);
    Key(o, "FixGem"), Int(o, r.FixGem);
    Key(o, "BonusRate"), Float(o, r.BonusRate);
    Key(o, "Materials"), List(o, r.Materials, [](Out& q, const auto& e) { Write(q, e); });
}
void Write(Out& o, const ::Data::ItemLevel& r) {
    Header(o, 2);
    Key(o, "Lv"), Int(o, r.Lv);
    Key(o, "Grant"), Int(o, r.Grant);
}
void Write(Out& o, const ::Data::LoveBonus& r) {
    Header(o, 3);
    Key(o, "Code"), Str(o, r.Code);
    Key(o, "Boost"), Float(o, r.Boost);
    Key(o, "Description"), Str(o, r.Description);
}
void Write(Out& o, const ::Data::Item& r) {
    // The one lambda serves levels, craftings and materials, as the element type selects the
    // matching Write.
    const auto each = [](Out& q, const auto& e) { Write(q, e); };
    // Must equal the number of Key calls below, with LoveBonus counted whether or not it is set.
    Header(o, 22);
    Key(o, "Code"), Str(o, r.Code);
    Key(o, "Name"), Str(o, r.Name);
    Key(o, "Coin"), Int(o, r.Coin);
    Key(o, "Tickets"), List(o, r.Tickets, [](Out& q, std::int64_t e) { Int(q, e); });
    Key(o, "Gem"), Int(o, r.Gem);
    Key(o, "SaleCoin"), Int(o, r.SaleCoin);
    Key(o, "Levels"), List(o, r.Levels, each);
    // Goes through an unsigned type so that the highest bit stays 2147483648. Through a signed
    // 32-bit type it would turn negative and be written in a different form.
    Key(o, "Category"), Int(o, static_cast<std::uint32_t>(r.Category));
    Key(o, "InitCount"), Int(o, r.InitCount);
    Key(o, "FixSecond"), Int(o, r.FixSecond);
    Key(o, "FixExp"), Int(o, r.FixExp);
    Key(o, "FixGem"), Int(o, r.FixGem);
    Key(o, "Craftings"), List(o, r.Craftings, each);
    Key(o, "Materials"), List(o, r.Materials, each);
    Key(o, "Dimension"), Str(o, r.Dimension);
    Key(o, "SaveCategory"), Int(o, static_cast<std::int32_t>(r.SaveCategory));
    Key(o, "Rare"), Int(o, static_cast<std::int16_t>(r.Rare));
    Key(o, "Description"), Str(o, r.Description);
    // The key is written even without a bonus, with nil as its value; leaving it out would make
    // the pair count in the header wrong.
    Key(o, "LoveBonus");
    if (r.LoveBonus)
        Write(o, *r.LoveBonus);
    else
        Nil(o);
    Key(o, "PassingType"), Int(o, r.PassingType);
    Key(o, "SlotCount"), Int(o, r.SlotCount);
    Key(o, "IsVisible"), Bool(o, r.IsVisible);
}
void Write(Out& o, const ::Data::UserCrafting& r) {
    Header(o, 5);
    Key(o, "Id"), Str(o, r.Id);
    Key(o, "Serialize"), Str(o, r.Serialize);
    Key(o, "FixTime"), Int(o, r.FixTime);
    Key(o, "State"), Int(o, r.State);
    Key(o, "IsBooking"), Bool(o, r.IsBooking);
}
// Eleven pairs, again in the order of the reference bytes. The slots go through the overload
// above, with their recipe as a plain string.
void Write(Out& o, const ::Data::UserItem& r) {
    Header(o, 11);
    Key(o, "Id"), Str(o, r.Id);
    Key(o, "Code"), Str(o, r.Code);
    Key(o, "Count"), Int(o, r.Count);
    Key(o, "Limit"), Int(o, r.Limit);
    Key(o, "Position"), Str(o, r.Position);
    Key(o, "FixTime"), Int(o, r.FixTime);
    Key(o, "OperationCount"), Int(o, r.OperationCount);
    Key(o, "State"), Int(o, r.State);
    Key(o, "IsDeleted"), Bool(o, r.IsDeleted);
    Key(o, "Craftings"), List(o, r.Craftings, [](Out& q, const auto& e) { Write(q, e); });
    Key(o, "SaveCategory"), Int(o, static_cast<std::int32_t>(r.SaveCategory));
}

// The result does not depend on the reserve: a good estimate merely avoids growing, and zero works
// too. The buffer is returned without copying its bytes.
template <class T>
Out Encode(const Array<T>& v, std::size_t reserve) {
    Out o(reserve);
    List(o, v, [](Out& q, const T& e) { Write(q, e); });
    return o;
}

}  // namespace puck

// ---- the check run before any measurement ------------------------------------

bool SameBytes(const char* p, std::size_t n, const Bytes& b) {
    // The length test comes first, so memcmp reads no further than either buffer goes.
    return n == b.size() && std::memcmp(p, b.data(), n) == 0;
}

// Aborts in any build type, unlike an assert, so no figures are printed for a variant that does
// different work. The message names the table and the step that failed.
void Require(bool ok, const char* table, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "records_bench: %s: %s does not match the reference bytes\n", table, what);
    std::abort();
}

// Every decoder must yield values that write the reference bytes again, and
// every encoder must write the reference bytes from the reference values.
template <class T>
void Verify(const Sample<T>& s, const char* table) {
    using M = typename MirrorOf<T>::type;
    // Comparing bytes instead of records checks all written fields at once, including key order,
    // nil and integer forms.
    const Bytes ours =
        MessagePackSerializer::Serialize(MessagePackSerializer::Deserialize<Array<T>>(s.bytes));
    Require(ours == s.bytes, table, "typed decode");

    const std::vector<M> mirror = cxx::Decode<M>(s.bytes);
    // The count is tested separately so that a lost row is reported as such and not as a general
    // mismatch of bytes.
    Require(mirror.size() == s.value->size(), table, "msgpack-cxx typed decode (count)");
    msgpack::sbuffer packed;
    msgpack::pack(packed, mirror);
    Require(SameBytes(packed.data(), packed.size(), s.bytes), table,
            "msgpack-cxx typed decode and pack");

    const Array<T> read = puck::Decode<T>(s.bytes);
    // The records read by msgpuck are written by our serialiser and not by the msgpuck writer, so
    // an error made alike in the hand-written reader and writer cannot cancel out.
    Require(MessagePackSerializer::Serialize(read) == s.bytes, table, "msgpuck decode");
    // Starting from zero makes the buffer grow many times over, which tests that growing preserves
    // the bytes; the timed runs start with a large buffer instead.
    const puck::Out written = puck::Encode(s.value, 0);
    Require(SameBytes(written.data(), written.size(), s.bytes), table, "msgpuck encode");
}

template <class T>
void CxxEncode(benchmark::State& state, const Sample<T>& s) {
    // The mirror structs are filled once, ahead of the loop, so converting them is not counted as
    // encoding.
    const std::vector<typename MirrorOf<T>::type> mirror =
        cxx::Decode<typename MirrorOf<T>::type>(s.bytes);
    const auto round = [&] {
        msgpack::sbuffer out(s.bytes.size());
        msgpack::pack(out, mirror);
        benchmark::DoNotOptimize(out.data());
    };
    WarmUpOnce(round);
    for (auto _ : state) round();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.bytes.size()));
}

// Counts both steps of cxx::Decode, the object tree and the conversion, because a caller who wants
// structs from this path pays for both.
template <class T>
void CxxDecode(benchmark::State& state, const Sample<T>& s) {
    const auto round = [&] {
        auto v = cxx::Decode<typename MirrorOf<T>::type>(s.bytes);
        benchmark::DoNotOptimize(v.data());
    };
    WarmUpOnce(round);
    for (auto _ : state) round();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.bytes.size()));
}

template <class T>
void PuckEncode(benchmark::State& state, const Sample<T>& s) {
    const auto round = [&] {
        // Starting at the reference size spares the repeated doubling and copying that an empty
        // buffer would go through.
        puck::Out out = puck::Encode(s.value, s.bytes.size());
        benchmark::DoNotOptimize(out.data());
    };
    WarmUpOnce(round);
    for (auto _ : state) round();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.bytes.size()));
}

// Produces the same record types as TypedDecode, so the difference between the two lies in the
// reading and not in what is built.
template <class T>
void PuckDecode(benchmark::State& state, const Sample<T>& s) {
    const auto round = [&] {
        auto v = puck::Decode<T>(s.bytes);
        benchmark::DoNotOptimize(v.get());
    };
    WarmUpOnce(round);
    for (auto _ : state) round();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.bytes.size()));
}

// The library registers functions that take only the state, so thin wrappers like this one bind a
// template to a table. The sample already exists by then, because main verifies it first.
void BM_Items_TypedEncode(benchmark::State& st) {
    TypedEncode(st, Items());
}
void BM_Items_GenericPack(benchmark::State& st) {
    GenericPack(st, Items());
}
void BM_Items_TypedDecode(benchmark::State& st) {
    TypedDecode(st, Items());
}
void BM_Items_GenericUnpack(benchmark::State& st) {
    GenericUnpack(st, Items());
}
void BM_Mapping_TypedEncode(benchmark::State& st) {
    TypedEncode(st, Mapping());
}
void BM_Mapping_GenericPack(benchmark::State& st) {
    GenericPack(st, Mapping());
}
void BM_Mapping_TypedDecode(benchmark::State& st) {
    TypedDecode(st, Mapping());
}
void BM_Mapping_GenericUnpack(benchmark::State& st) {
    GenericUnpack(st, Mapping());
}

void BM_Items_CxxEncode(benchmark::State& st) {
    CxxEncode(st, Items());
}
void BM_Items_CxxDecode(benchmark::State& st) {
    CxxDecode(st, Items());
}
void BM_Items_PuckEncode(benchmark::State& st) {
    PuckEncode(st, Items());
}
void BM_Items_PuckDecode(benchmark::State& st) {
    PuckDecode(st, Items());
}
void BM_Mapping_CxxEncode(benchmark::State& st) {
    CxxEncode(st, Mapping());
}
void BM_Mapping_CxxDecode(benchmark::State& st) {
    CxxDecode(st, Mapping());
}
void BM_Mapping_PuckEncode(benchmark::State& st) {
    PuckEncode(st, Mapping());
}
void BM_Mapping_PuckDecode(benchmark::State& st) {
    PuckDecode(st, Mapping());
}

// The game stores its tables in the LZ4 container: the full read of the item
// table as the loaders do it.
void BM_Items_Lz4TableDecode(benchmark::State& state) {
    // Compressed once, outside the loop: only unpacking the container and decoding the rows are
    // timed.
    const Bytes packed = LZ4MessagePackSerializer::Serialize(Items().value);
    const auto round = [&] {
        auto v = LZ4MessagePackSerializer::Deserialize<Array<::Data::Item>>(packed);
        benchmark::DoNotOptimize(v.get());
    };
    WarmUpOnce(round);
    for (auto _ : state) round();
    state.counters["container_bytes"] = static_cast<double>(packed.size());
    // The rate counts the uncompressed bytes, so it can be set against BM_Items_TypedDecode to see
    // what the container costs. The compressed size is reported separately in container_bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Items().bytes.size()));
}

// Registration order is also the order in the report, so variants of the same job stand next to
// each other. The large table is shown in milliseconds and the small one in microseconds.
BENCHMARK(BM_Items_TypedEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Items_GenericPack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Items_CxxEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Items_PuckEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Items_TypedDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Items_GenericUnpack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Items_CxxDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Items_PuckDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mapping_TypedEncode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Mapping_GenericPack)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Mapping_CxxEncode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Mapping_PuckEncode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Mapping_TypedDecode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Mapping_GenericUnpack)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Mapping_CxxDecode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Mapping_PuckDecode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Items_Lz4TableDecode)->Unit(benchmark::kMillisecond);

// ---- ratios from interleaved rounds ---------------------------------------------
//
// Each round times a batch of every variant back to back, the first one moved
// along from round to round, so that a change in the machine's load falls on
// ours and the peers alike; the ratio of each round is ours / peer.

struct Variant {
    // Not owned: the text must outlive the variant, which holds for the string literals used
    // below.
    const char* name;
    // The functions passed in refer to local variables of RatiosOf, so a variant must not be kept
    // after that call returns.
    std::function<void()> run;
};

// Returns the mean time of one run. The clock is read once around the whole batch, which keeps its
// cost and resolution out of short runs; n must be at least 1.
double BatchSeconds(const std::function<void()>& run, int n) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / n;
}

// The first variant is ours and the others are its peers. At least one round is required, because
// the spread reads the first and last entries of the sorted times.
void Ratios(const char* title, const std::vector<Variant>& v, int n, int rounds) {
    for (const auto& x : v) BatchSeconds(x.run, n);  // warm-up
    std::vector<std::vector<double>> times(v.size());
    for (int r = 0; r < rounds; ++r)
        for (std::size_t j = 0; j < v.size(); ++j) {
            // Moves the starting variant by one each round: with three variants the order is 0 1
            // 2, then 1 2 0, then 2 0 1. Over nine rounds each variant runs three times in each
            // position.
            const std::size_t at = (j + static_cast<std::size_t>(r)) % v.size();
            // Stored by variant and not by running order, so entry r of each list belongs to round
            // r and the ratios below pair times from the same round.
            times[at].push_back(BatchSeconds(v[at].run, n));
        }
    // Takes its list by value on purpose: sorting the stored times themselves would destroy the
    // pairing by round.
    const auto spread = [](std::vector<double> x) {
        std::sort(x.begin(), x.end());
        // The middle element is the true median for an odd count, such as the fifth of nine; for
        // an even count it is the upper of the two middle ones.
        return std::array<double, 3>{x.front(), x[x.size() / 2], x.back()};
    };
    const auto ours = spread(times[0]);
    std::printf("%s: ours %.0f / %.0f / %.0f us (min / median / max of %d rounds)\n", title,
                ours[0] * 1e6, ours[1] * 1e6, ours[2] * 1e6, rounds);
    for (std::size_t j = 1; j < v.size(); ++j) {
        std::vector<double> ratio;
        // Above 1 means ours is slower: 300 us against 200 us gives 1.50. The median is later
        // taken over these ratios, which is not the same as dividing the two medians.
        for (int r = 0; r < rounds; ++r) ratio.push_back(times[0][r] / times[j][r]);
        const auto t = spread(times[j]);
        const auto q = spread(ratio);
        std::printf("  / %-12s %.0f us median; ratio %.2f / %.2f / %.2f\n", v[j].name, t[1] * 1e6,
                    q[0], q[1], q[2]);
    }
}

template <class T>
void RatiosOf(const char* table, const Sample<T>& s, int n, int rounds) {
    using M = typename MirrorOf<T>::type;
    // Prepared before any timing and shared by the encode rounds through a reference, so it has to
    // live until both Ratios calls have finished.
    const std::vector<M> mirror = cxx::Decode<M>(s.bytes);
    // Kept in named strings because Ratios receives only the character pointers.
    const std::string encode = std::string(table) + " encode";
    const std::string decode = std::string(table) + " decode";
    Ratios(encode.c_str(),
           {{"ours",
             [&] {
                 // The lambdas repeat the round bodies of the benchmarks above, so both reports
                 // measure the same work. A change to one should be made in the other too.
                 Bytes out = MessagePackSerializer::Serialize(s.value);
                 benchmark::DoNotOptimize(out.data());
             }},
            {"msgpack-cxx",
             [&] {
                 msgpack::sbuffer out(s.bytes.size());
                 msgpack::pack(out, mirror);
                 benchmark::DoNotOptimize(out.data());
             }},
            {"msgpuck",
             [&] {
                 puck::Out out = puck::Encode(s.value, s.bytes.size());
                 benchmark::DoNotOptimize(out.data());
             }}},
           n, rounds);
    // All three start from the same bytes and end with owned structures: our records, the mirror
    // structs, and our records again.
    Ratios(decode.c_str(),
           {{"ours",
             [&] {
                 auto v = MessagePackSerializer::Deserialize<Array<T>>(s.bytes);
                 benchmark::DoNotOptimize(v.get());
             }},
            {"msgpack-cxx",
             [&] {
                 auto v = cxx::Decode<M>(s.bytes);
                 benchmark::DoNotOptimize(v.data());
             }},
            {"msgpuck",
             [&] {
                 auto v = puck::Decode<T>(s.bytes);
                 benchmark::DoNotOptimize(v.get());
             }}},
           n, rounds);
}

}  // namespace

// With --ratios only the interleaved rounds run; otherwise the benchmarks first.
int main(int argc, char** argv) {
    // Comes before the arguments are even read, so a mismatch stops both modes. It also builds the
    // two samples, which keeps that cost out of the timings.
    Verify(Items(), "item table");
    Verify(Mapping(), "placed objects");
    bool ratiosOnly = false;
    // Has to be looked for before the library sees the arguments, which would report it as
    // unknown. When it is given, the remaining arguments are not examined.
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "--ratios") ratiosOnly = true;
    if (!ratiosOnly) {
        benchmark::Initialize(&argc, argv);
        // Initialize has removed the options it knows, so anything left over is a mistake; the
        // program ends before measuring, and without printing ratios.
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    // Batches of 40 runs over nine rounds, plus one warm-up batch, make 400 runs per variant and
    // direction. The item table has ten times the rows, so batches of 5 are enough there, 50 runs
    // in all.
    RatiosOf("placed objects (1,000)", Mapping(), 40, 9);
    RatiosOf("item table (10,000)", Items(), 5, 9);
    return 0;
}
