// Typed record encoding and decoding against a generic MessagePack library on
// the same bytes: a table of 10,000 Item rows and a placed-object list of 1,000
// UserItem entries with production slots.
//
//   Typed*    our serialiser through the default resolver chain
//   Generic*  msgpack-cxx: unpack to its object tree, pack that tree
//
// Goal: the typed decode and encode take no longer than the generic unpack and
// pack of the same data.
#include <benchmark/benchmark.h>

#define MSGPACK_NO_BOOST
#include <msgpack.hpp>

#include <chrono>
#include <cstdint>
#include <string>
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
    item.Code = "item_" + std::to_string(i);
    item.Name = "アイテム" + std::to_string(i);
    item.Coin = 10 + i % 500;
    item.Tickets = MakeArray<std::int64_t>({0, i % 3, 0, 1});
    item.Gem = i % 7;
    item.SaleCoin = 5 + i % 50;
    item.Levels = MakeArray<::Data::ItemLevel>({{1 + i % 20, 2}, {25, 1}});
    item.Category = static_cast<::Data::ItemCategory>(1u << (i % 32));
    item.InitCount = i % 4;
    item.FixSecond = 60 * (i % 120);
    item.FixExp = i % 30;
    item.FixGem = i % 9;
    if (i % 4 == 0) {
        ::Data::Crafting c;
        c.Code = "product_" + std::to_string(i);
        c.Lv = 1 + i % 20;
        c.FixSecond = 900;
        c.FixExp = 4;
        c.FixGem = 2;
        c.BonusRate = 2.5f;
        c.Materials = MakeArray<::Data::Material>({{"wheat", 2, 0}, {"egg", 1, 0}});
        item.Craftings = MakeArray<::Data::Crafting>({c, c});
    }
    item.Dimension = "2x2";
    item.SaveCategory = static_cast<::Data::SaveCategory>(i % 3);
    item.Rare = static_cast<::Data::ItemRare>(1 + i % 3);
    item.Description = "牧場で使うアイテムの説明文です。";
    if (i % 10 == 0) item.LoveBonus = ::Data::LoveBonus{"org", 0.25f, "好感度アップ"};
    item.PassingType = i % 2;
    item.SlotCount = static_cast<std::int16_t>(i % 4);
    item.IsVisible = i % 5 == 0;
    return item;
}

::Data::UserItem Placed(int i) {
    ::Data::UserItem u;
    u.Id = "8c1f2e7a-" + std::to_string(100000 + i);
    u.Code = i % 3 == 0 ? "field" : "bakery_house";
    u.Count = 1;
    u.Position = std::to_string(i % 40) + "x" + std::to_string(i / 40) + "x0";
    u.FixTime = 1767225600 + i;
    u.OperationCount = i % 5;
    u.State = i % 4;
    ::Data::Crafting recipe;
    recipe.Code = "bread";
    recipe.Lv = 3;
    recipe.FixSecond = 900;
    recipe.Materials = MakeArray<::Data::Material>({{"wheat", 3, 0}});
    const Tarvel::String copy = recipe.Serialize();
    std::vector<::Data::UserCrafting> slots;
    for (int s = 0; s < 3; ++s)
        slots.push_back(::Data::UserCrafting{"slot-" + std::to_string(i * 3 + s), copy,
                                             1767229200 + s * 900, s, s == 2});
    u.Craftings = MakeArray<::Data::UserCrafting>(std::move(slots));
    u.SaveCategory = ::Data::SaveCategory::Shop;
    return u;
}

template <class T>
struct Sample {
    Array<T> value;
    Bytes bytes;
};

const Sample<::Data::Item>& Items() {
    static const Sample<::Data::Item> s = [] {
        Sample<::Data::Item> r;
        r.value = MakeArray<::Data::Item>();
        for (int i = 0; i < 10000; ++i) r.value->push_back(Row(i));
        r.bytes = MessagePackSerializer::Serialize(r.value);
        return r;
    }();
    return s;
}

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
    static const bool done = [&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (std::chrono::steady_clock::now() < until) fn();
        return true;
    }();
    (void)done;
}

template <class T>
void TypedEncode(benchmark::State& state, const Sample<T>& s) {
    const auto round = [&] {
        Bytes out = MessagePackSerializer::Serialize(s.value);
        benchmark::DoNotOptimize(out.data());
    };
    WarmUpOnce(round);
    for (auto _ : state) round();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.bytes.size()));
}

template <class T>
void TypedDecode(benchmark::State& state, const Sample<T>& s) {
    {
        // The decoded value writes the input bytes again: the figures are for a
        // full, correct decode.
        const auto once = MessagePackSerializer::Deserialize<Array<T>>(s.bytes);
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

template <class T>
void GenericUnpack(benchmark::State& state, const Sample<T>& s) {
    const auto round = [&] {
        msgpack::object_handle oh =
            msgpack::unpack(reinterpret_cast<const char*>(s.bytes.data()), s.bytes.size());
        benchmark::DoNotOptimize(oh.get().type);
    };
    WarmUpOnce(round);
    for (auto _ : state) round();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.bytes.size()));
}

template <class T>
void GenericPack(benchmark::State& state, const Sample<T>& s) {
    const msgpack::object_handle oh =
        msgpack::unpack(reinterpret_cast<const char*>(s.bytes.data()), s.bytes.size());
    {
        // Both sides write the same bytes, so the figures compare like with like.
        msgpack::sbuffer check;
        msgpack::pack(check, oh.get());
        const bool same = check.size() == s.bytes.size() &&
                          std::equal(s.bytes.begin(), s.bytes.end(),
                                     reinterpret_cast<const std::uint8_t*>(check.data()));
        state.counters["same_bytes"] = same ? 1 : 0;
    }
    const auto round = [&] {
        msgpack::sbuffer out(s.bytes.size());
        msgpack::pack(out, oh.get());
        benchmark::DoNotOptimize(out.data());
    };
    WarmUpOnce(round);
    for (auto _ : state) round();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.bytes.size()));
}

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

// The game stores its tables in the LZ4 container: the full read of the item
// table as the loaders do it.
void BM_Items_Lz4TableDecode(benchmark::State& state) {
    const Bytes packed = LZ4MessagePackSerializer::Serialize(Items().value);
    const auto round = [&] {
        auto v = LZ4MessagePackSerializer::Deserialize<Array<::Data::Item>>(packed);
        benchmark::DoNotOptimize(v.get());
    };
    WarmUpOnce(round);
    for (auto _ : state) round();
    state.counters["container_bytes"] = static_cast<double>(packed.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Items().bytes.size()));
}

BENCHMARK(BM_Items_TypedEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Items_GenericPack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Items_TypedDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Items_GenericUnpack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mapping_TypedEncode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Mapping_GenericPack)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Mapping_TypedDecode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Mapping_GenericUnpack)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Items_Lz4TableDecode)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
