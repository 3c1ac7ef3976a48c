// FreeImage, bound to the library's load and unload only.
#pragma once

namespace velmora {

void StartFreeImage();
void StopFreeImage();

}  // namespace velmora
