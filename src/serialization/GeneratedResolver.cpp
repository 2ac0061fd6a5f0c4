#include "serialization/GeneratedResolver.h"

namespace Tarvel::Resolvers {

void RegistryTable::AddEntry(std::type_index type, Factory factory) {
    const int entry = static_cast<int>(factories_.size());
    if (!lookup.emplace(type, entry).second)
        throw platform::InvalidOperationException("registry table: " + Formatters::TypeName(type) +
                                                  " is registered twice");
    factories_.push_back(factory);
}

const RegistryTable& GeneratedResolverGetFormatterHelper::Table() {
    static const RegistryTable table = [] {
        RegistryTable t(254);
        FillGeneratedResolverTable(t);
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
