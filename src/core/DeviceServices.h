#pragma once
// The device services of the platform layer (local notifications, install
// attribution, push messaging) behind the application object's interface.
// App uses them unless another set is installed.
#include <memory>

#include "core/App.h"

namespace Tarvel {

std::shared_ptr<IDeviceServices> MakePlatformDeviceServices();

}  // namespace Tarvel
