// Benchmarks of the MessagePack codec, the LZ4 container, Base64 and the record
// serialiser. Sections:
//   1. raw writer and reader
//   2. LZ4 container and Base64
//   3. records through the default resolver chain (Item rows, UserItem entries)
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "data/records/Item.h"
#include "data/records/UserItem.h"
#include "platform/codec/Base64.h"
#include "platform/codec/Lz4Container.h"
#include "platform/codec/MsgPack.h"
#include "serialization/Serializer.h"

namespace {

using platform::codec::Bytes;
using platform::codec::Reader;
using platform::codec::Writer;
using Tarvel::Formatters::LZ4MessagePackSerializer;
using Tarvel::Formatters::MessagePackSerializer;

// ---- sample data ----

Bytes IntArray(std::size_t n) {
    // The header must announce exactly the number of values that follow, because BM_ReadInts takes
    // its loop count from it.
    Writer w;
    w.WriteArrayHeader(static_cast<std::uint32_t>(n));
    // The cast comes before the subtraction so that the first values are negative: i = 0 gives
    // -100000, i = 12 gives -4972, i = 13 gives 2947 and i = 999 gives 7811081. The data thus
    // mixes signs and magnitudes.
    for (std::size_t i = 0; i < n; ++i) w.WriteInt(static_cast<std::int64_t>(i * 7919) - 100000);
    return w.Take();
}

::Data::Item SampleItem(int i) {
    ::Data::Item item;
    // Only Code, Name and Coin depend on i. The rows of a table therefore repeat most of their
    // content, and the LZ4 figures below are for input that compresses well.
    item.Code = "item" + std::to_string(i);
    item.Name = "Item name " + std::to_string(i);
    item.Coin = 120 + i;
    item.Tickets = Tarvel::MakeArray<std::int64_t>({1, 0, 2, 0});
    item.Gem = 5;
    item.SaleCoin = 60;
    item.Levels = Tarvel::MakeArray<::Data::ItemLevel>({{1, 10}, {5, 20}, {10, 40}});
    item.InitCount = 1;
    item.FixSecond = 3600;
    item.FixExp = 12;
    item.FixGem = 3;
    item.Materials = Tarvel::MakeArray<::Data::Material>({{"wheat", 2, 0}, {"milk", 1, 0}});
    item.Dimension = "2x2";
    item.Description = "A description of the item, long enough to be typical.";
    item.PassingType = 1;
    item.SlotCount = 3;
    item.IsVisible = true;
    return item;
}

::Data::UserItem SampleUserItem(int i) {
    ::Data::UserItem u;
    u.Id = "id-" + std::to_string(i);
    u.Code = "field";
    u.Count = 1;
    u.Position = "10x12x0";
    u.FixTime = 1700000000 + i;
    u.State = 2;
    // One slot is filled and one is blank, so each entry takes the codec through both cases.
    u.Craftings = Tarvel::MakeArray<::Data::UserCrafting>(
        {{"slot-1", "c2xvdCBjb3B5", 1700003600, 1, false}, {"slot-2", {}, 0, 0, false}});
    return u;
}

Tarvel::Array<::Data::Item> ItemTable(int n) {
    auto a = Tarvel::MakeArray<::Data::Item>();
    for (int i = 0; i < n; ++i) a->push_back(SampleItem(i));
    return a;
}

// ---- 1. raw writer and reader ----

void BM_WriteInts(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    // The whole of IntArray is timed, so creating the writer and taking its bytes count as well as
    // the encoding.
    for (auto _ : state) benchmark::DoNotOptimize(IntArray(n));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WriteInts)->Arg(1000);

void BM_ReadInts(benchmark::State& state) {
    // Encoded once, outside the timed loop, so that only decoding is measured.
    const Bytes data = IntArray(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        // Reading moves the reader forward, so each pass needs a new one to begin at the array
        // header again.
        Reader r(data);
        const std::uint32_t n = r.ReadArrayHeader();
        // Adding up the values gives every read a use, so the compiler can't drop it. The sum
        // needs 64 bits: for 1000 values it is 3855540500, beyond a signed 32-bit integer.
        std::int64_t sum = 0;
        for (std::uint32_t i = 0; i < n; ++i) sum += r.ReadInt64();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadInts)->Arg(1000);

void BM_Skip(benchmark::State& state) {
    const Bytes data = MessagePackSerializer::Serialize(ItemTable(100));
    for (auto _ : state) {
        Reader r(data);
        // The table is a single top-level array, so one call passes over all 100 rows without
        // building a record. That is why the byte rate below can count the full buffer for each
        // pass.
        r.Skip();
        benchmark::DoNotOptimize(r.Position());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data.size()));
}
BENCHMARK(BM_Skip);

// ---- 2. LZ4 container and Base64 ----

void BM_Lz4Pack(benchmark::State& state) {
    const Bytes plain =
        MessagePackSerializer::Serialize(ItemTable(static_cast<int>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(platform::codec::Lz4Pack(plain));
    // The rate counts uncompressed bytes, as BM_Lz4Unpack does, so the two can be compared
    // directly.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(plain.size()));
}
BENCHMARK(BM_Lz4Pack)->Arg(100)->Arg(1000);

void BM_Lz4Unpack(benchmark::State& state) {
    const Bytes plain =
        MessagePackSerializer::Serialize(ItemTable(static_cast<int>(state.range(0))));
    // Packed before the loop, so the cost of compression stays out of this figure.
    const Bytes packed = platform::codec::Lz4Pack(plain);
    for (auto _ : state) benchmark::DoNotOptimize(platform::codec::Lz4Unpack(packed));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(plain.size()));
}
BENCHMARK(BM_Lz4Unpack)->Arg(100)->Arg(1000);

void BM_Base64RoundTrip(benchmark::State& state) {
    const Bytes data = platform::codec::Lz4Pack(MessagePackSerializer::Serialize(SampleItem(1)));
    for (auto _ : state) {
        const std::string text = platform::codec::Base64Encode(data);
        benchmark::DoNotOptimize(platform::codec::Base64Decode(text));
    }
    // Each pass encodes and decodes, but the binary size is counted once, so the rate is for the
    // pair and not for either direction.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data.size()));
}
BENCHMARK(BM_Base64RoundTrip);

// ---- 3. records ----

void BM_ItemSerialize(benchmark::State& state) {
    const ::Data::Item item = SampleItem(1);
    for (auto _ : state) benchmark::DoNotOptimize(MessagePackSerializer::Serialize(item));
}
BENCHMARK(BM_ItemSerialize);

void BM_ItemDeserialize(benchmark::State& state) {
    const Bytes data = MessagePackSerializer::Serialize(SampleItem(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(MessagePackSerializer::Deserialize<::Data::Item>(data));
}
BENCHMARK(BM_ItemDeserialize);

void BM_ItemTableLz4RoundTrip(benchmark::State& state) {
    const auto table = ItemTable(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Packing and unpacking are timed together, and each row counts as one item for both.
        const Bytes packed = LZ4MessagePackSerializer::Serialize(table);
        benchmark::DoNotOptimize(
            LZ4MessagePackSerializer::Deserialize<Tarvel::Array<::Data::Item>>(packed));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ItemTableLz4RoundTrip)->Arg(500);

void BM_UserItemArrayRoundTrip(benchmark::State& state) {
    auto entries = Tarvel::MakeArray<::Data::UserItem>();
    // Filled before timing starts; the loop only reads these entries and builds a new array from
    // the bytes on each pass.
    for (int i = 0; i < state.range(0); ++i) entries->push_back(SampleUserItem(i));
    for (auto _ : state) {
        const Bytes data = MessagePackSerializer::Serialize(entries);
        benchmark::DoNotOptimize(
            MessagePackSerializer::Deserialize<Tarvel::Array<::Data::UserItem>>(data));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UserItemArrayRoundTrip)->Arg(300);

}  // namespace

// Stays outside the unnamed namespace because it defines main, which must be a global function.
BENCHMARK_MAIN();
