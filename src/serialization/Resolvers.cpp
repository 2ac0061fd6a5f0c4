/*
 * Answers formatter lookups by runtime type from a fixed table, or through a function carried in
 * the request. Null means no answer, and the chain relies on it to move on, so a link that throws
 * instead would end the search.
 */
#include "serialization/Resolvers.h"

#include <unordered_map>

namespace Tarvel::Resolvers {

namespace {

template <class T>
std::pair<const std::type_index, const IFormatterBase*> Known() {
    return {std::type_index(typeid(T)), Formatters::BuiltinFormatterOf<T>()};
}

}  // namespace

BuiltinResolver& BuiltinResolver::Instance() {
    static BuiltinResolver instance;
    return instance;
}

const IFormatterBase* BuiltinResolver::GetFormatterDynamic(std::type_index type) {
    // Filled on the first call and only read afterwards. Types match exactly: std::uint16_t is not
    // listed, so it yields null.
    static const std::unordered_map<std::type_index, const IFormatterBase*> known{
        Known<bool>(),
        Known<std::int16_t>(),
        Known<std::int32_t>(),
        Known<std::int64_t>(),
        Known<std::uint8_t>(),
        Known<std::uint32_t>(),
        Known<std::uint64_t>(),
        Known<float>(),
        Known<double>(),
        Known<String>(),
        Known<std::vector<std::uint8_t>>(),
        Known<Array<std::uint8_t>>(),
    };
    const auto it = known.find(type);
    return it == known.end() ? nullptr : it->second;
}

const IFormatterBase* BuiltinResolver::GetFormatterFor(const FormatterRequest& request) {
    // The table above is not consulted here, so a request without a builtin function gets null
    // even for bool.
    return request.builtin ? request.builtin() : nullptr;
}

const IFormatterBase* CompositeResolver::GetFormatterDynamic(std::type_index type) {
    // With no links the loop is skipped and the result is null.
    for (IFormatterResolver* link : links_)
        if (const IFormatterBase* f = link->GetFormatterDynamic(type)) return f;
    return nullptr;
}

const IFormatterBase* CompositeResolver::GetFormatterFor(const FormatterRequest& request) {
    for (IFormatterResolver* link : links_)
        if (const IFormatterBase* f = link->GetFormatterFor(request)) return f;
    return nullptr;
}

}  // namespace Tarvel::Resolvers
