/*
 * Turns the wide environment value into the ANSI bytes that the streamer library's connect call
 * takes.
 */
#include "capture/streamer/access_text.h"

#include <w32/env.h>
#include <w32/text.h>

namespace mvcam {
namespace streamer {

std::string StreamerAccessText() {
  auto value = w32::GetEnvironmentValue(L"MVCAM_STREAMER_ACCESS");
  if (!value) return {};
  return w32::WideToMultiByte(*value, CP_ACP);
}

}  // namespace streamer
}  // namespace mvcam
