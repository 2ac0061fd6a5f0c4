/*
 * Keeps the one shared table of links, created on first use, and logs links that nothing answers.
 */
#include "ui/framework/FeatureLinks.h"

#include <string>

#include "platform/base/Log.h"

namespace Tarvel::UI {

FeatureLinks& Links() {
    static FeatureLinks links;
    return links;
}

void LogUnansweredLink(std::string_view name) {
    platform::engine::Log::Warning("nothing answers the link " + std::string(name));
}

}  // namespace Tarvel::UI
