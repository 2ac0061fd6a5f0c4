#pragma once
// Resolver links and the chain that joins them.
//  - BuiltinResolver: the serialiser's own formatters (scalars, texts, byte
//    arrays, arrays and optionals of any element type; see BuiltinFormatters.h).
//    Lookups by type alone (GetFormatterDynamic) know only the non-generic ones.
//  - CompositeResolver: asks its links in order; the first answer wins. The
//    links are not owned and must outlive the chain.
#include <initializer_list>
#include <typeindex>
#include <vector>

#include "serialization/Formatter.h"

namespace Tarvel::Resolvers {

using Formatters::FormatterRequest;
using Formatters::IFormatterBase;
using Formatters::IFormatterResolver;

class BuiltinResolver final : public IFormatterResolver {
  public:
    static BuiltinResolver& Instance();

    const IFormatterBase* GetFormatterDynamic(std::type_index type) override;
    const IFormatterBase* GetFormatterFor(const FormatterRequest& request) override;
};

class CompositeResolver final : public IFormatterResolver {
  public:
    CompositeResolver(std::initializer_list<IFormatterResolver*> links) : links_(links) {}
    explicit CompositeResolver(std::vector<IFormatterResolver*> links) : links_(std::move(links)) {}

    const IFormatterBase* GetFormatterDynamic(std::type_index type) override;
    const IFormatterBase* GetFormatterFor(const FormatterRequest& request) override;

    const std::vector<IFormatterResolver*>& Links() const { return links_; }

  private:
    std::vector<IFormatterResolver*> links_;
};

}  // namespace Tarvel::Resolvers
