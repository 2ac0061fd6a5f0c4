/*
 * Keeps the one default resolver of the process and fixes it at first use. SetDefaultResolver may
 * store a choice until DefaultResolver is first called; that call publishes the choice, or the
 * standard chain if there is none, and later calls return the same object. During static
 * initialisation the file also hands Util a function that installs the game chain.
 */
#include "serialization/Serializer.h"

#include <atomic>
#include <mutex>

#include "foundation/Util.h"
#include "serialization/GeneratedResolver.h"
#include "serialization/Resolvers.h"

namespace Tarvel::Formatters {

namespace {

// The shared pointer owns a replacement, while active is a plain pointer into it or to the static
// chain. Once active is set, chosen is no longer written, so the pointer stays valid.
struct DefaultState {
    std::mutex mutex;
    std::shared_ptr<IFormatterResolver> chosen;
    std::atomic<IFormatterResolver*> active{nullptr};
};

// A function-local static is built on first call, so static initialisers in other files may use it
// too.
DefaultState& State() {
    static DefaultState state;
    return state;
}

IFormatterResolver& StandardChain() {
    static Resolvers::CompositeResolver chain{&Resolvers::BuiltinResolver::Instance(),
                                              &Resolvers::GeneratedResolver::Instance()};
    return chain;
}

// Start-up registration of the formatter chain (Util::MessagePackResolvers):
// the built-in formatters first, the game's generated registry last.
void RegisterGameChain() {
    // Throws if the default has already been served, so it must run before the first encode or
    // decode that relies on the default.
    MessagePackSerializer::SetDefaultResolver(
        std::make_shared<Resolvers::CompositeResolver>(std::vector<IFormatterResolver*>{
            &Resolvers::BuiltinResolver::Instance(), &Resolvers::GeneratedResolver::Instance()}));
}

// This file is linked into every program that serialises, so the chain is
// offered to Util here.
const bool kChainOffered = (::Tarvel::Util::SetMessagePackRegistration(&RegisterGameChain), true);

}  // namespace

IFormatterResolver& MessagePackSerializer::DefaultResolver() {
    DefaultState& s = State();
    // The acquire load pairs with the release store below: a thread that sees the pointer without
    // locking also sees the finished resolver.
    if (IFormatterResolver* r = s.active.load(std::memory_order_acquire)) return *r;
    std::lock_guard<std::mutex> lock(s.mutex);
    // Checked again under the lock, because two threads may both have read null above; the second
    // keeps what the first published.
    if (!s.active.load(std::memory_order_relaxed))
        s.active.store(s.chosen ? s.chosen.get() : &StandardChain(), std::memory_order_release);
    return *s.active.load(std::memory_order_relaxed);
}

void MessagePackSerializer::SetDefaultResolver(std::shared_ptr<IFormatterResolver> resolver) {
    if (!resolver) throw platform::ArgumentNullException("resolver");
    DefaultState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Tested under the lock that DefaultResolver publishes under, so a choice is either seen by
    // the first lookup or refused. Before that, a later choice replaces an earlier one.
    if (s.active.load(std::memory_order_relaxed))
        throw platform::InvalidOperationException(
            "the default resolver is already in use and can no longer be replaced");
    s.chosen = std::move(resolver);
}

}  // namespace Tarvel::Formatters
