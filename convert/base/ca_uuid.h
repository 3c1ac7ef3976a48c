// Time-based UUIDs (RFC 4122 version 1) for the OFD model's identifiers.
#pragma once

#include <cstdint>

#include "base/cca_string.h"

struct CA_UUID {
  uint32_t timeLow;
  uint16_t timeMid;
  uint16_t timeHiAndVersion;
  uint32_t nodeLow;
  uint16_t nodeHigh;
  uint16_t clockSeq;
};

// Fills a new UUID. Calls within one millisecond still differ: the
// timestamp is advanced by a per-tick counter. The node and the clock
// sequence are random (drawn once per process, multicast bit set as RFC
// 4122 asks for a random node).
void CA_GenerateUUID(CA_UUID* uuid);
// A new UUID as 36 lower-case characters "xxxxxxxx-xxxx-1xxx-yxxx-xxxxxxxxxxxx".
CCA_String CA_CreateUUIDString();
// The text form of a given UUID.
CCA_String CA_UUIDToString(const CA_UUID& uuid);
