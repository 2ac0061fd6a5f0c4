/*
 * Serves formatters by C++ type from one lazily built table. BuiltTable fills it, then runs the
 * functions queued by AddTableEntries; later additions run at once. Table reads in GetFormatter
 * and late fills share the mutex in Extensions(), while GeneratedResolver keeps its own cache
 * under a second mutex, which is taken first.
 */
#include "serialization/GeneratedResolver.h"

namespace Tarvel::Resolvers {

void RegistryTable::AddEntry(std::type_index type, Factory factory) {
    const int entry = static_cast<int>(factories_.size());
    // Inserting first makes a duplicate throw before factories_ grows, so entry numbers stay equal
    // to positions.
    if (!lookup.emplace(type, entry).second)
        throw platform::InvalidOperationException("registry table: " + Formatters::TypeName(type) +
                                                  " is registered twice");
    factories_.push_back(factory);
}

void RegistryTable::Open(const char* name) {
    const int entry = static_cast<int>(factories_.size());
    if (!open_.emplace(name, entry).second)
        throw platform::InvalidOperationException(std::string("registry table: ") + name +
                                                  " is opened twice");
    // The null factory takes up the number: opened at size 38, the next registration gets 39.
    factories_.push_back(nullptr);
}

void RegistryTable::FillEntry(const char* name, std::type_index type, Factory factory) {
    const auto it = open_.find(name);
    if (it == open_.end())
        throw platform::InvalidOperationException(std::string("registry table: no open entry ") +
                                                  name);
    const auto index = static_cast<std::size_t>(it->second);
    // Names stay in open_ after filling, so a non-null factory is what marks the entry as taken.
    if (factories_[index])
        throw platform::InvalidOperationException(std::string("registry table: ") + name +
                                                  " is filled twice");
    if (!lookup.emplace(type, it->second).second)
        throw platform::InvalidOperationException("registry table: " + Formatters::TypeName(type) +
                                                  " is registered twice");
    factories_[index] = factory;
}

namespace {

// The table and the layers' additions. The table is complete without them (every
// record of the wire is its own); an addition fills an open entry, before or
// after the table is first used, so the order in which the layers install does
// not matter.
struct TableExtensions {
    std::mutex mutex;
    std::vector<TableEntries> entries;
    RegistryTable* table = nullptr;  // set once built
};

TableExtensions& Extensions() {
    static TableExtensions extensions;
    return extensions;
}

RegistryTable& BuiltTable() {
    static RegistryTable table = [] {
        RegistryTable t(254);
        FillGeneratedResolverTable(t);
        return t;
    }();
    TableExtensions& x = Extensions();
    std::lock_guard<std::mutex> lock(x.mutex);
    // Publishing the table and running the queue under one lock means an addition is either queued
    // here or sees the table, so none is lost or run twice.
    if (!x.table) {
        x.table = &table;
        // The mutex is held and not recursive: a queued function must not call AddTableEntries or
        // request a formatter.
        for (const TableEntries e : x.entries) e(table);
    }
    return table;
}

}  // namespace

void AddTableEntries(TableEntries entries) {
    TableExtensions& x = Extensions();
    std::lock_guard<std::mutex> lock(x.mutex);
    for (const TableEntries e : x.entries)
        if (e == entries) return;
    x.entries.push_back(entries);
    if (x.table) entries(*x.table);
}

const RegistryTable& GeneratedResolverGetFormatterHelper::Table() {
    return BuiltTable();
}

std::unique_ptr<IFormatterBase> GeneratedResolverGetFormatterHelper::GetFormatter(
    std::type_index type) {
    const RegistryTable& table = BuiltTable();
    // BuiltTable has released this mutex by now; locking before that call would deadlock.
    std::lock_guard<std::mutex> lock(Extensions().mutex);
    const int entry = table.Find(type);
    return entry < 0 ? nullptr : table.Create(entry);
}

GeneratedResolver& GeneratedResolver::Instance() {
    static GeneratedResolver instance;
    return instance;
}

const IFormatterBase* GeneratedResolver::GetFormatterDynamic(std::type_index type) {
    // Held through creation, so two threads asking for one type cannot both make it.
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = created_.find(type);
    if (it != created_.end()) return it->second.get();
    // A miss is not kept: a layer may still add the type.
    auto made = GeneratedResolverGetFormatterHelper::GetFormatter(type);
    if (!made) return nullptr;
    // The map owns the formatter through a unique_ptr, so the returned pointer survives rehashing.
    return created_.emplace(type, std::move(made)).first->second.get();
}

}  // namespace Tarvel::Resolvers
