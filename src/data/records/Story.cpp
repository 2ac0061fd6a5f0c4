/*
 * Picks one voice line, telling an absent list, which throws, from an empty one, which gives no
 * voice.
 */
#include "data/records/Story.h"

#include "foundation/CoreEx.h"
#include "platform/base/Errors.h"

namespace Data {

std::optional<Voice> Love::GetRandomVoice() const {
    if (!Voices) throw platform::ArgumentNullException("Voices");
    if (Voices->empty()) return std::nullopt;
    return Tarvel::CoreEx::RandomElementAt(Voices);
}

}  // namespace Data
