/*
 * Supplies the types that the serialisation tests encode and decode, and connects them to the
 * serialiser. For each record a Layout specialisation lists the keys and how to reach the members,
 * a RecordFormatter subclass works from that table, and TestResolver hands the formatter out by
 * type. Chain puts the builtin resolver in front of the local one, so nested and element types are
 * found the same way as outer ones. A new record needs all of these pieces, with its Layout
 * specialised before the formatter class that uses it.
 */
#pragma once
// Local records of the serialisation tests, with their field tables, their
// formatters and a resolver chain that serves them.
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "foundation/Selectable.h"
#include "foundation/Types.h"
#include "serialization/Formatter.h"
#include "serialization/Layout.h"
#include "serialization/RecordFormatter.h"
#include "serialization/Resolvers.h"
#include "serialization/SelectableFormatters.h"

namespace serialization_test {

using Tarvel::Array;
using Tarvel::String;

// The three enumerations differ in their underlying type, which decides the width and sign of the
// integer on the wire.
enum class Small : std::int16_t { A = 1, B = 2 };
// High has only the top bit set, so it would turn negative if it were handled as a signed 32-bit
// number.
enum class Flags : std::uint32_t { None = 0, High = 0x80000000u };
enum class Plain : std::int32_t { Zero, One };

struct Anim {
    String Text;
    std::int32_t FunctionID = 0;
    bool operator==(const Anim&) const = default;
};

// Serves as nested record and as element of the lists and dictionaries. It stays an aggregate so
// that tests can write elements as {i, ""}.
struct Inner {
    std::int32_t A = 0;
    String B;
    bool operator==(const Inner&) const = default;
};

// Every member kind; 16 keys.
struct AllKinds {
    bool Flag = false;
    std::int16_t Short = 0;
    std::int32_t Int = 0;
    std::int64_t Long = 0;
    std::uint32_t UInt = 0;
    float Single = 0;
    double Double = 0;
    String Text;
    Array<std::int32_t> Numbers;
    Array<Inner> Inners;
    // An optional record can be absent, while Nested below is held by value and is always there.
    std::optional<Inner> Maybe;
    Inner Nested;
    // The empty braces give 0, which is no named member of Small, so a default record carries an
    // unnamed value.
    Small SmallEnum{};
    Flags FlagEnum{};
    Plain PlainEnum{};
    Array<std::uint8_t> Blob;
    bool operator==(const AllKinds&) const = default;
};

// Fifteen keys are the most that fit a one-byte map header (0x8F). AllKinds has one more and needs
// the three-byte header 0xDE 0x00 0x10.
struct Fifteen {
    std::int32_t K01 = 0, K02 = 0, K03 = 0, K04 = 0, K05 = 0, K06 = 0, K07 = 0, K08 = 0, K09 = 0,
                 K10 = 0, K11 = 0, K12 = 0, K13 = 0, K14 = 0, K15 = 0;
    bool operator==(const Fifteen&) const = default;
};

// A class record: private state behind getters and setters that note their calls.
class Player {
  public:
    // Marks the object, so a test can tell one made by this factory from one made with a plain
    // make_shared.
    static std::shared_ptr<Player> CreateForDecode() {
        auto p = std::make_shared<Player>();
        p->createdForDecode = true;
        return p;
    }

    const String& Name() const { return name_; }
    // Each setter notes its key before it stores the value, so the log shows which setters ran and
    // in which order. A value stored without the setter would leave no entry.
    void SetName(String v) {
        log.push_back("Name");
        name_ = std::move(v);
    }
    std::int32_t Level() const { return level_; }
    void SetLevel(std::int32_t v) {
        log.push_back("Level");
        level_ = v;
    }
    // Level 7 gives 70. There is no member behind it, so a value read for this key would have
    // nowhere to go.
    std::int32_t Score() const { return level_ * 10; }  // computed, written only
    const std::shared_ptr<Tarvel::SelectableList<Inner>>& Items() const { return items_; }
    void SetItems(std::shared_ptr<Tarvel::SelectableList<Inner>> v) {
        log.push_back("Items");
        items_ = std::move(v);
    }
    const std::shared_ptr<Tarvel::SelectableDictionary<String, Inner>>& ByName() const {
        return byName_;
    }
    void SetByName(std::shared_ptr<Tarvel::SelectableDictionary<String, Inner>> v) {
        log.push_back("ByName");
        byName_ = std::move(v);
    }
    const std::shared_ptr<Tarvel::SelectableDictionary<std::int64_t, Inner>>& ById() const {
        return byId_;
    }
    void SetById(std::shared_ptr<Tarvel::SelectableDictionary<std::int64_t, Inner>> v) {
        log.push_back("ById");
        byId_ = std::move(v);
    }

    // Belongs to the tests and not to the record: it has no entry in the field table and is
    // therefore never encoded.
    std::vector<std::string> log;
    bool createdForDecode = false;

  private:
    String name_;
    std::int32_t level_ = 0;
    // The collections start as null pointers, which means absent and is encoded as nil, unlike an
    // empty collection.
    std::shared_ptr<Tarvel::SelectableList<Inner>> items_;
    std::shared_ptr<Tarvel::SelectableDictionary<String, Inner>> byName_;
    std::shared_ptr<Tarvel::SelectableDictionary<std::int64_t, Inner>> byId_;
};

using ItemList = std::shared_ptr<Tarvel::SelectableList<Inner>>;
using NameMap = std::shared_ptr<Tarvel::SelectableDictionary<String, Inner>>;
using IdMap = std::shared_ptr<Tarvel::SelectableDictionary<std::int64_t, Inner>>;

}  // namespace serialization_test

namespace Tarvel::Formatters {

using namespace serialization_test;

// Keys are written in the order of the table, so moving an entry changes the encoded bytes,
// although reading goes by key.
template <>
struct Layout<Anim> {
    static constexpr bool kIsClass = false;
    // The key lengths matter to the size tests: 1 byte of map header, 5 for Text, 11 for
    // FunctionID, 1 of text header and 1 for a small number make 19 bytes plus the text.
    static constexpr auto kFields =
        std::make_tuple(Field("Text", &Anim::Text), Field("FunctionID", &Anim::FunctionID));
};

template <>
struct Layout<Inner> {
    static constexpr bool kIsClass = false;
    static constexpr auto kFields = std::make_tuple(Field("A", &Inner::A), Field("B", &Inner::B));
};

// The entries must stay in step with the struct, since a member without an entry is silently left
// out of the encoding.
template <>
struct Layout<AllKinds> {
    static constexpr bool kIsClass = false;
    static constexpr auto kFields = std::make_tuple(
        Field("Flag", &AllKinds::Flag), Field("Short", &AllKinds::Short),
        Field("Int", &AllKinds::Int), Field("Long", &AllKinds::Long),
        Field("UInt", &AllKinds::UInt), Field("Single", &AllKinds::Single),
        Field("Double", &AllKinds::Double), Field("Text", &AllKinds::Text),
        Field("Numbers", &AllKinds::Numbers), Field("Inners", &AllKinds::Inners),
        Field("Maybe", &AllKinds::Maybe), Field("Nested", &AllKinds::Nested),
        Field("SmallEnum", &AllKinds::SmallEnum), Field("FlagEnum", &AllKinds::FlagEnum),
        Field("PlainEnum", &AllKinds::PlainEnum), Field("Blob", &AllKinds::Blob));
};

template <>
struct Layout<Fifteen> {
    static constexpr bool kIsClass = false;
    static constexpr auto kFields = std::make_tuple(
        Field("K01", &Fifteen::K01), Field("K02", &Fifteen::K02), Field("K03", &Fifteen::K03),
        Field("K04", &Fifteen::K04), Field("K05", &Fifteen::K05), Field("K06", &Fifteen::K06),
        Field("K07", &Fifteen::K07), Field("K08", &Fifteen::K08), Field("K09", &Fifteen::K09),
        Field("K10", &Fifteen::K10), Field("K11", &Fifteen::K11), Field("K12", &Fifteen::K12),
        Field("K13", &Fifteen::K13), Field("K14", &Fifteen::K14), Field("K15", &Fifteen::K15));
};

template <>
struct Layout<Player> {
    // A class record is handled through std::shared_ptr, which is why TestResolver registers it
    // under the pointer type and the value records under their own type.
    static constexpr bool kIsClass = true;
    // The state is private, so entries go through getters and setters. Score stands before Level
    // and is written in that place. The collection getters copy the pointer only, so the encoder
    // sees the player's own collection.
    static constexpr auto kFields = std::make_tuple(
        Accessor<Player, String>(
            "Name", [](const Player& p) { return p.Name(); },
            [](Player& p, String v) { p.SetName(std::move(v)); }),
        WriteOnly<Player, std::int32_t>("Score", [](const Player& p) { return p.Score(); }),
        Accessor<Player, std::int32_t>(
            "Level", [](const Player& p) { return p.Level(); },
            [](Player& p, std::int32_t v) { p.SetLevel(v); }),
        Accessor<Player, ItemList>(
            "Items", [](const Player& p) { return p.Items(); },
            [](Player& p, ItemList v) { p.SetItems(std::move(v)); }),
        Accessor<Player, NameMap>(
            "ByName", [](const Player& p) { return p.ByName(); },
            [](Player& p, NameMap v) { p.SetByName(std::move(v)); }),
        Accessor<Player, IdMap>(
            "ById", [](const Player& p) { return p.ById(); },
            [](Player& p, IdMap v) { p.SetById(std::move(v)); }));
};

}  // namespace Tarvel::Formatters

namespace serialization_test {

// The formatter classes are empty because the base template does the work; they give each
// formatter a name of its own.
class AnimFormatter final : public Tarvel::Formatters::RecordFormatter<Anim> {};
class InnerFormatter final : public Tarvel::Formatters::RecordFormatter<Inner> {};
class AllKindsFormatter final : public Tarvel::Formatters::RecordFormatter<AllKinds> {};
class FifteenFormatter final : public Tarvel::Formatters::RecordFormatter<Fifteen> {};
class PlayerFormatter final : public Tarvel::Formatters::RecordFormatter<Player> {};
// Enumerations need no Layout, as the underlying type says all that the formatter has to know.
class SmallFormatter final : public Tarvel::Formatters::EnumFormatter<Small> {};
class FlagsFormatter final : public Tarvel::Formatters::EnumFormatter<Flags> {};
class PlainFormatter final : public Tarvel::Formatters::EnumFormatter<Plain> {};

// Serves the local records, like the game's registry does for the game's types.
class TestResolver final : public Tarvel::Formatters::IFormatterResolver {
  public:
    // The key must be exactly the type that is serialised or looked up as a member or element.
    // Inner is therefore registered beside the collections that contain it.
    TestResolver() {
        Add<Anim, AnimFormatter>();
        Add<Inner, InnerFormatter>();
        Add<AllKinds, AllKindsFormatter>();
        Add<Fifteen, FifteenFormatter>();
        Add<std::shared_ptr<Player>, PlayerFormatter>();
        Add<Small, SmallFormatter>();
        Add<Flags, FlagsFormatter>();
        Add<Plain, PlainFormatter>();
        Add<ItemList, Tarvel::SelectableListFormatter<Inner>>();
        Add<NameMap, Tarvel::SelectableDictionaryFormatter<String, Inner>>();
        Add<IdMap, Tarvel::SelectableDictionaryFormatter<std::int64_t, Inner>>();
    }

    // An unknown type gives null and no exception. The formatter stays owned by the map, so the
    // pointer is valid as long as this resolver lives.
    const Tarvel::Formatters::IFormatterBase* GetFormatterDynamic(std::type_index type) override {
        const auto it = formatters_.find(type);
        return it == formatters_.end() ? nullptr : it->second.get();
    }

  private:
    // T must be the type that F handles, since nothing here compares the two. Adding the same T
    // again replaces and destroys the earlier formatter.
    template <class T, class F>
    void Add() {
        formatters_[typeid(T)] = std::make_unique<F>();
    }
    std::unordered_map<std::type_index, std::unique_ptr<Tarvel::Formatters::IFormatterBase>>
        formatters_;
};

// Builtins first, then the local records.
inline Tarvel::Formatters::IFormatterResolver& Chain() {
    // Both objects are built on the first call and shared by all callers. The chain keeps the
    // address of records, so records is declared first and is destroyed last.
    static TestResolver records;
    static Tarvel::Resolvers::CompositeResolver chain{
        &Tarvel::Resolvers::BuiltinResolver::Instance(), &records};
    return chain;
}

// Taking ints lets hex numbers and characters such as 'k' stand in one list. Keep each value
// within 0 to 255, because the cast keeps only the low eight bits.
inline Tarvel::Formatters::Bytes B(std::initializer_list<int> v) {
    Tarvel::Formatters::Bytes b;
    for (int x : v) b.push_back(static_cast<std::uint8_t>(x));
    return b;
}

}  // namespace serialization_test
