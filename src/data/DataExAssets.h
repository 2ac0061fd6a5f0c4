#pragma once
// Where downloaded assets lie in the temporary cache folder C, and their version
// markers. For an asset with key K and version V:
//   cached file     C/K     the downloaded bytes
//   marker folder   C/_K    holds exactly one marker after a download
//   marker file     C/_K/V  empty; the asset counts as cached in version V
//                           exactly when this file exists
//
// The key arrives in the server's manifest and becomes a file name here, so only
// keys of the form the asset manager's Sign gives (40 lower-case hexadecimal
// digits) are accepted, and versions from 0 up; anything else, and an empty
// cache folder, is an ArgumentException before any file is touched. Deleting
// never follows a symbolic link.
//
// A marker must only ever stand beside a completely written file: a download
// stores its bytes with Store, which writes the file first and the marker last,
// so an interrupted download leaves no marker and is fetched again.
//
// File-system failures pass to the caller (the download's worker). The path
// functions are pure and run on any thread; nothing here takes a lock.
#include <cstdint>
#include <span>
#include <string>

#include "data/records/ServerPayload.h"
#include "foundation/Types.h"

namespace Tarvel::DataEx {

// True for a cache key of the form Sign gives: 40 lower-case hex digits.
bool IsCacheKey(const Tarvel::String& key);

// "{0}/{1}": C/K.
std::string SavePath(const ::Data::Asset& asset, const std::string& cacheFolder);
// "{0}/_{1}/{2}": C/_K/V with V in decimal.
std::string TouchPath(const ::Data::Asset& asset, const std::string& cacheFolder);

// True when the marker file already exists (nothing changes). Otherwise removes
// the marker folder with the markers of older versions, creates it again with
// the empty marker of this version, and returns false.
bool Touch(const ::Data::Asset& asset, const std::string& cacheFolder);

// Stores a downloaded asset: drops its marker folder, writes the bytes to
// SavePath through a temporary file in C renamed into place, then Touch. On a
// failure no marker of the key is left.
void Store(const ::Data::Asset& asset, const std::string& cacheFolder,
           std::span<const std::uint8_t> bytes);

// Forgets a cached asset by key (the error display's handling of a damaged data
// file): deletes C/_K with its markers and the file C/K. An empty or malformed
// key is an ArgumentException (an empty key would name the cache folder itself).
void DeleteCache(const Tarvel::String& key, const std::string& cacheFolder);

}  // namespace Tarvel::DataEx
