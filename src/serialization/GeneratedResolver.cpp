#include "serialization/GeneratedResolver.h"

namespace Tarvel::Resolvers {

void RegistryTable::AddEntry(std::type_index type, Factory factory) {
    const int entry = static_cast<int>(factories_.size());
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
    factories_.push_back(nullptr);
}

void RegistryTable::FillEntry(const char* name, std::type_index type, Factory factory) {
    const auto it = open_.find(name);
    if (it == open_.end())
        throw platform::InvalidOperationException(std::string("registry table: no open entry ") +
                                                  name);
    const auto index = static_cast<std::size_t>(it->second);
    if (factories_[index])
        throw platform::InvalidOperationException(std::string("registry table: ") + name +
                                                  " is filled twice");
    if (!lookup.emplace(type, it->second).second)
        throw platform::InvalidOperationException("registry table: " + Formatters::TypeName(type) +
                                                  " is registered twice");
    factories_[index] = factory;
}

namespace {

struct TableExtensions {
    std::mutex mutex;
    std::vector<TableEntries> entries;
    bool built = false;
};

TableExtensions& Extensions() {
    static TableExtensions extensions;
    return extensions;
}

}  // namespace

void AddTableEntries(TableEntries entries) {
    TableExtensions& x = Extensions();
    std::lock_guard<std::mutex> lock(x.mutex);
    for (const TableEntries e : x.entries)
        if (e == entries) return;
    if (x.built)
        throw platform::InvalidOperationException(
            "registry table: entries added after the table was built");
    x.entries.push_back(entries);
}

const RegistryTable& GeneratedResolverGetFormatterHelper::Table() {
    static const RegistryTable table = [] {
        RegistryTable t(254);
        FillGeneratedResolverTable(t);
        TableExtensions& x = Extensions();
        std::lock_guard<std::mutex> lock(x.mutex);
        x.built = true;
        for (const TableEntries e : x.entries) e(t);
        return t;
    }();
    return table;
}

std::unique_ptr<IFormatterBase> GeneratedResolverGetFormatterHelper::GetFormatter(
    std::type_index type) {
    const RegistryTable& table = Table();
    const int entry = table.Find(type);
    return entry < 0 ? nullptr : table.Create(entry);
}

GeneratedResolver& GeneratedResolver::Instance() {
    static GeneratedResolver instance;
    return instance;
}

const IFormatterBase* GeneratedResolver::GetFormatterDynamic(std::type_index type) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = created_.find(type);
    if (it == created_.end())
        it = created_.emplace(type, GeneratedResolverGetFormatterHelper::GetFormatter(type)).first;
    return it->second.get();
}

}  // namespace Tarvel::Resolvers
