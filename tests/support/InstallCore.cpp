// The test programs of the record and of the core install the core's services
// (and through them the serialiser's), as the client does at start-up, and
// nothing of the map or the screens.
#include "core/CoreServices.h"

namespace {

const bool kServicesInstalled = (Tarvel::InstallCoreServices(), true);

}  // namespace
