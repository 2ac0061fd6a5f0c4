// Every test program of the game installs the layers' services before its
// tests run, as the client does at start-up.
#include "ui/Install.h"

namespace {

const bool kServicesInstalled = (Tarvel::UI::InstallServices(), true);

}  // namespace
