/*
 * Ends recognition work at two scopes, every worker or the workers of one slot. The destructor
 * uses the wider one before it resets the library pointers, so no worker is still calling a
 * library that is being released.
 */
#include "api/recognition/recognition_bridges.h"

namespace mvcam {

RecognitionBridges::RecognitionBridges(std::wstring libraryFolder) : folder(std::move(libraryFolder)) {}

RecognitionBridges::~RecognitionBridges() {
  StopWorkers({});
  // Without these resets the members would be destroyed in reverse order of declaration, with the
  // card reader first and the ID card reader last.
  idCardReader.reset();
  faceEngine.reset();
  livingReg.reset();
  finger.reset();
  faceVerifier.reset();
  cardReader.reset();
}

void RecognitionBridges::StopWorkers(const std::function<void()>& pump) {
  faceTracker.Stop(pump);
  liveness.StopAll(pump);
}

void RecognitionBridges::StopWorkersOf(int slot, const std::function<void()>& pump) {
  // One tracker serves all slots, so it is left running when it watches a different one.
  if (faceTracker.Running() && faceTracker.slot() == slot) faceTracker.Stop(pump);
  liveness.StopForSlot(slot, pump);
}

}  // namespace mvcam
