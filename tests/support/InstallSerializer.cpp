// The serialiser's test program installs what the serialiser provides to the
// layers below it (the record codec), and nothing of the layers above.
#include "serialization/Services.h"

namespace {

const bool kServicesInstalled = (Tarvel::Formatters::InstallServices(), true);

}  // namespace
