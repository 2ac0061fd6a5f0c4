#pragma once
// Time-based (version 1) GUID texts for the ids of new entries: inventory
// entries, production and quest slots, readers.
#include <string>

namespace Data {

// "xxxxxxxx-xxxx-1xxx-yxxx-xxxxxxxxxxxx" in lower case: the 60-bit count of
// 100-ns intervals since 1582-10-15 from the injectable clock, a 14-bit clock
// sequence and a random node id (multicast bit set, as for ids made without a
// hardware address), both drawn once per process from the shared random source.
// Two ids made within the same interval still differ: the count then moves on
// by one.
std::string NewTimeGuid();

}  // namespace Data
