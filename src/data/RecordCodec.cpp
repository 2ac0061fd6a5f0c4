/*
 * Keeps the process's one RecordCodec in a function-local slot, created on first use, which Get
 * reads and Install replaces with the codec it is handed.
 */
#include "data/RecordCodec.h"

#include "foundation/Service.h"

namespace Tarvel {

namespace {

ServiceSlot<RecordCodec>& Slot() {
    static ServiceSlot<RecordCodec> slot("record codec");
    return slot;
}

}  // namespace

std::shared_ptr<const RecordCodec> RecordCodec::Get() {
    return Slot().Get();
}

std::shared_ptr<const RecordCodec> RecordCodec::Install(std::shared_ptr<const RecordCodec> codec) {
    return Slot().Install(std::move(codec));
}

}  // namespace Tarvel
