#pragma once
// Platform-facing helpers of the application core and the player record: the
// registration of the serialiser's formatter chain, the private files folder,
// the text form of a map position, and trimming an entered text to a display
// width.
#include <cstdint>
#include <string>

#include "foundation/Types.h"
#include "platform/base/Math.h"

namespace Tarvel::Util {

// Installs the formatter chain as the serialiser's default. The serialisation
// layer provides it (SetMessagePackRegistration); its lookup order is: engine
// value types, raw blocks of engine value types, the standard set, the built-in
// primitives, then the game's generated registry. A registration refused with an
// InvalidOperationException (the serialiser has served a lookup already) is
// ignored and the chain in place stays; any other failure passes on. Without an
// installed registration this is a NotSupportedException.
void MessagePackResolvers();

using Registration = void (*)();
// Installs the registration MessagePackResolvers runs; returns the one before.
Registration SetMessagePackRegistration(Registration registration);

// The canonical path (links and relative parts resolved) of the application's
// private files folder. A failure is an IOException.
std::string PersistentDataPath();

// "{0}x{1}x{2}" with each component in the general number format: the shortest
// form with at most 7 significant digits ("1.5", "2", "1E+08", "1E-05"), always
// with '.' as the decimal point.
std::string VectorToString(platform::engine::Vector3 vector);
// One float in that format.
std::string GeneralFloat(float value);

// Makes BadDataException's texts name the engine's temporary cache folder (with
// the system's temporary folder as fallback when the engine cannot provide it).
// Done once at start-up by this unit's static initialiser; calling it again
// restores it after something else replaced the provider.
void WireCacheFolder();

// The longest prefix of the UTF-8 text whose display width is at most
// 2 x length: ASCII characters count 1, every other character 2. The text is
// cut only between characters. An absent or empty text comes back unchanged.
String Strimwidth(const String& text, std::int32_t length);

}  // namespace Tarvel::Util
