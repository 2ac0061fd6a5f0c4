#pragma once
// The game's registry of formatters: the last link of the default chain.
//
// GeneratedResolverGetFormatterHelper holds the table `lookup` (type -> entry
// number) and one factory per entry; GetFormatter creates a NEW formatter on
// every call. GeneratedResolver creates each formatter once, on the first
// request for its type, and hands the same object out for the rest of the run.
//
// The table is filled once, on first use, by FillGeneratedResolverTable
// (GeneratedResolverTable.cpp). Layout files contribute their entries through a
// registration function of their own, called from there:
//
//   void RegisterRowFormatters(Tarvel::Resolvers::RegistryTable& table) {
//       table.Add<::Data::Item, Tarvel::Formatters::Data::ItemFormatter>();
//       table.AddStandard<Tarvel::Array<::Data::Item>>();    // array of Item
//       table.AddStandard<std::optional<::Data::LoveBonus>>();
//   }
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "serialization/Formatter.h"

namespace Tarvel::Resolvers {

using Formatters::IFormatterBase;
using Formatters::IFormatterResolver;

class RegistryTable {
  public:
    using Factory = std::unique_ptr<IFormatterBase> (*)();

    explicit RegistryTable(std::size_t capacity = 0) {
        lookup.reserve(capacity);
        factories_.reserve(capacity);
    }

    // Entry for T served by the formatter class F (default-constructible).
    template <class T, class F>
    void Add() {
        static_assert(std::is_base_of_v<Formatters::IMessagePackFormatter<T>, F>,
                      "F must be a formatter of T");
        AddEntry(typeid(T), [] { return std::unique_ptr<IFormatterBase>(new F()); });
    }
    // Entry for a list, array or optional served by the serialiser's own formatter.
    template <class T>
    void AddStandard() {
        static_assert(Formatters::kIsBuiltinKind<T>, "not a built-in kind");
        AddEntry(typeid(T), [] {
            return std::unique_ptr<IFormatterBase>(new Formatters::BuiltinFormatter<T>());
        });
    }

    // An entry whose type belongs to a layer above the serialiser (the
    // application core's, the map's and the screens' enumerations): the number
    // is kept here under a name, and that layer fills it at start-up
    // (AddTableEntries). An open entry nobody fills serves no type.
    void Open(const char* name);
    // Fills the open entry of that name with T served by F. A name that is not
    // open, or an entry filled already, is an InvalidOperationException.
    template <class T, class F>
    void Fill(const char* name) {
        static_assert(std::is_base_of_v<Formatters::IMessagePackFormatter<T>, F>,
                      "F must be a formatter of T");
        FillEntry(name, typeid(T), [] { return std::unique_ptr<IFormatterBase>(new F()); });
    }

    // Entry number of a type, or -1.
    int Find(std::type_index type) const {
        const auto it = lookup.find(type);
        return it == lookup.end() ? -1 : it->second;
    }
    // A new formatter of the entry; null for an open entry nobody filled.
    std::unique_ptr<IFormatterBase> Create(int entry) const {
        const Factory factory = factories_.at(static_cast<std::size_t>(entry));
        return factory ? factory() : nullptr;
    }
    std::size_t Count() const { return factories_.size(); }

    // type -> entry number, numbered from 0 in the order of registration.
    std::unordered_map<std::type_index, int> lookup;

  private:
    // A type registered twice is a programming error: InvalidOperationException.
    void AddEntry(std::type_index type, Factory factory);
    void FillEntry(const char* name, std::type_index type, Factory factory);
    std::vector<Factory> factories_;
    std::unordered_map<std::string, int> open_;
};

// A function that fills open entries of the registry table.
using TableEntries = void (*)(RegistryTable& table);
// Adds a function that fills open entries: it runs when the table is built, or
// at once when the table is in use already. The table itself is complete
// without any (it numbers every entry and serves every record of the wire), so
// a program of the lower layers alone (the server, the records tool) encodes
// the same bytes as the client. The same function added twice runs once.
void AddTableEntries(TableEntries entries);

// Fills the registry table; defined in GeneratedResolverTable.cpp.
void FillGeneratedResolverTable(RegistryTable& table);

class GeneratedResolverGetFormatterHelper {
  public:
    // A newly created formatter for a type of the table, or nullptr.
    static std::unique_ptr<IFormatterBase> GetFormatter(std::type_index type);
    static const RegistryTable& Table();
};

class GeneratedResolver final : public IFormatterResolver {
  public:
    static GeneratedResolver& Instance();

    const IFormatterBase* GetFormatterDynamic(std::type_index type) override;

    // Per-type cache of the typed formatter, filled once per type.
    template <class T>
    struct FormatterCache {
        static const Formatters::IMessagePackFormatter<T>* Formatter() {
            static const Formatters::IMessagePackFormatter<T>* const formatter =
                Instance().template GetFormatter<T>();
            return formatter;
        }
    };

  private:
    GeneratedResolver() = default;
    std::mutex mutex_;
    std::unordered_map<std::type_index, std::unique_ptr<IFormatterBase>> created_;
};

}  // namespace Tarvel::Resolvers
