/*
 * Sets up the state a display's threads share, shrinks rectangles by the margins and raises the
 * stop signal as both a flag and an event.
 */
#include "capture/display/display_core.h"

#include "imaging/canvas/object_container.h"

#include <w32/sync.h>

namespace mvcam {

DisplayCore::DisplayCore() : stopEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  for (FrameSlot& slot : input) InitFrameSlot(slot);
  for (FrameSlot& slot : output) InitFrameSlot(slot);
  LARGE_INTEGER now{}, frequency{};
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  lastDecodeTime = now.QuadPart;
  counterFrequency = frequency.QuadPart > 0 ? frequency.QuadPart : 1;
}

DisplayCore::~DisplayCore() = default;

void DisplayCore::ApplyMargins(RECT* rect) const {
  if (!rect) return;
  const int left = margins[0].load(), top = margins[1].load();
  const int right = margins[2].load(), bottom = margins[3].load();
  if (left < 0 || top < 0 || right < 0 || bottom < 0) return;
  // Margins 10, 20, 30, 40 turn 0, 0, 640, 480 into 10, 20, 610, 440; left 400 with right 300
  // would cross over, so the rectangle stays whole.
  RECT inner{rect->left + left, rect->top + top, rect->right - right, rect->bottom - bottom};
  if (inner.right <= inner.left || inner.bottom <= inner.top) return;
  *rect = inner;
}

void DisplayCore::RequestStop() {
  // The flag goes first, so a worker woken by the event already finds it set.
  stop.store(true, std::memory_order_release);
  if (stopEvent) SetEvent(stopEvent.get());
}

}  // namespace mvcam
