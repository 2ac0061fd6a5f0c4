// Behaviour records published by the screens.
#include "data/player/User.h"

namespace Data {

void User::Behavior(const Tarvel::String& action, std::int32_t volume) {
    ::Data::Payload payload;
    payload.action = action;
    payload.volume = volume;
    publishBehavior(payload);
}

}  // namespace Data
