// Names of triplets, capabilities and return codes for the journal.
#pragma once

#include "twain_types.h"

#include <string>

namespace twaindsm {

std::string GroupName(TW_UINT32 dg);
std::string DatName(TW_UINT16 dat);
std::string MsgName(TW_UINT16 msg);
std::string CapName(TW_UINT16 cap);
std::string ReturnCodeName(TW_UINT16 rc);

}  // namespace twaindsm
