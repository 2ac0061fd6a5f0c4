// The map's test program installs the map's services (and through them the
// core's and the serialiser's), as the client does at start-up, and nothing of
// the screens.
#include "map/Registration.h"

namespace {

const bool kServicesInstalled = (Tarvel::Map::InstallServices(), true);

}  // namespace
