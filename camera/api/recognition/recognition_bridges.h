// The session's bridges to the outside recognition libraries and the
// worker threads that use them: the ID card and card readers, the face
// engine and verifier, the liveness library, the fingerprint library, the
// face-tracking thread and the two liveness checks. Each library is bound
// on first use from the camera library's own folder and kept until the
// session ends.
#pragma once

#include "api/cards/card_reader_lib.h"
#include "api/cards/id_card_reader_lib.h"
#include "api/face/face_engine_lib.h"
#include "api/face/face_tracker.h"
#include "api/face/face_verifier_lib.h"
#include "api/finger/finger_lib.h"
#include "api/liveness/liveness_checks.h"
#include "api/liveness/living_reg_lib.h"

#include <memory>
#include <string>

namespace mvcam {

struct RecognitionBridges {
  explicit RecognitionBridges(std::wstring libraryFolder);
  // Stops the workers, then releases the libraries in the session's order:
  // ID card reader, face engine, liveness, fingerprint, face verifier, card
  // reader.
  ~RecognitionBridges();
  RecognitionBridges(const RecognitionBridges&) = delete;
  RecognitionBridges& operator=(const RecognitionBridges&) = delete;

  // The face-tracking thread (dispatching the caller's messages while it
  // waits, `pump`) and both liveness checks.
  void StopWorkers(const std::function<void()>& pump);
  // The workers that watch `slot`, before its holder goes.
  void StopWorkersOf(int slot, const std::function<void()>& pump);

  const std::wstring folder;
  std::unique_ptr<IdCardReaderLib> idCardReader;
  std::unique_ptr<FaceEngineLib> faceEngine;
  std::unique_ptr<LivingRegLib> livingReg;
  std::unique_ptr<FingerLib> finger;
  std::unique_ptr<FaceVerifierLib> faceVerifier;
  std::unique_ptr<CardReaderLib> cardReader;
  // Declared after the libraries: they go first.
  FaceTracker faceTracker;
  LivenessChecks liveness;
};

}  // namespace mvcam
