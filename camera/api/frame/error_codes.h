// Every code that a camera library export records for M_GetLastError, by
// family. 0 is success inside the library; the exports turn it into 1.
#pragma once

namespace mvcam {
namespace err {

// General.
constexpr int kOk = 0;
constexpr int kBadDevice = -1;         // device, action or kind number out of range
constexpr int kNotStarted = -2;        // the slot has no device holder
constexpr int kNoSession = -3;         // M_InitDevice has not run
constexpr int kBadArgument = -4;       // a needed pointer or path is null
constexpr int kBufferTooSmall = -5;
constexpr int kEmptyImage = -6;        // empty frame or picture, unreadable image
constexpr int kBarcodeCopy = -7;
constexpr int kPageDetect = -9;        // page-change thread or action
constexpr int kNoDeviceLists = -10;

// Upload.
constexpr int kUploadRefused = -92;          // the server answered with status 400 or more
constexpr int kUploadFileUnreadable = -96;

// Face engine and face verifier.
constexpr int kFaceEngineLibrary = -100;
constexpr int kFaceEngineNotCreated = -101;
constexpr int kFaceEngineMissing = -102;
constexpr int kFaceEmptyFrame = -106;
constexpr int kFaceDetectFailed = -107;
constexpr int kNoFace = -108;
constexpr int kFaceVerifierLibrary = -200;
constexpr int kFaceVerifierNotReady = -201;

// Card reader library.
constexpr int kCardLibraryNotLoadable = 2;
constexpr int kCardEntryPointMissing = 4;
constexpr int kCardLibraryNotLoaded = 5;
constexpr int kCardInitFailed = 6;
constexpr int kCardNotBound = 8;

// Start.
constexpr int kAlreadyStarted = 100;   // same slot, same window: reported as success
constexpr int kNoDocumentCamera = 101;
constexpr int kNoPortraitCamera = 103;
constexpr int kNoThirdCamera = 104;
constexpr int kBase64FileNotCreated = 108;
constexpr int kWindowInUse = 200;
constexpr int kStartFailed = 201;
constexpr int kSubImageFailed = 202;

// Resolutions: slot n adds n.
constexpr int kResolutionRefused = 300;
constexpr int kNoResolutionEntry = 400;

// Crop rectangle.
constexpr int kBadCutPageType = 500;
constexpr int kCropRefused = 501;

// Files.
constexpr int kBadFileType = 600;
constexpr int kFolderNotMade = 601;
constexpr int kWriteFailed = 602;

// Rotation.
constexpr int kBadAngle = 700;

// Image settings.
constexpr int kBadImageProperty = 800;
constexpr int kBadDpi = 801;
constexpr int kBadJpegQuality = 802;
constexpr int kBadEnhanceFlag = 803;
constexpr int kEnhanceNeedsColour = 804;
constexpr int kBadPerspectiveFlag = 805;
constexpr int kPerspectiveNeedsColour = 806;
constexpr int kNoOutline = 807;
constexpr int kBadCutMargin = 808;
constexpr int kEnhanceFailed = 809;

// Recording.
constexpr int kRecorderNotStarted = 900;
constexpr int kAlreadyRecording = 901;
constexpr int kSlotNotRunning = 902;   // also the preview copy
constexpr int kBadVideoType = 903;
constexpr int kNotRecording = 1000;
constexpr int kRecorderNotStopped = 1001;

// ID card, face binding and tracking.
constexpr int kIdCardLibrary = 1100;
constexpr int kIdCardRead = 1101;
constexpr int kFaceVerifierBinding = 1200;
constexpr int kFaceTrackingNotStarted = 1204;

// Base64, barcode, device details.
constexpr int kBase64FileNotOpened = 1300;
constexpr int kBase64FileNotRead = 1301;
constexpr int kNoBarcode = 1400;
constexpr int kBadDetailKind = 1500;

// Multi-page files and PDF.
constexpr int kMultiPageBadType = 1600;
constexpr int kMultiPageBadAction = 1601;
constexpr int kMultiPageEmpty = 1602;
constexpr int kPdfNotCreated = 1603;
constexpr int kPdfLibraryError = 1604;
constexpr int kTiffNotCreated = 1605;
constexpr int kTiffPageNotWritten = 1606;

// Liveness.
constexpr int kLivenessBadTimeout = 2200;
constexpr int kFaceTurnNotStarted = 2201;
constexpr int kBlinkNotStarted = 2202;
constexpr int kBadLivenessStrategy = 2203;

// Device properties.
constexpr int kBadDeviceProperty = 2500;
constexpr int kVideoProcAmpRefused = 2501;
constexpr int kCameraControlRefused = 2502;

// Fingerprint.
constexpr int kFingerNotReady = 3001;
constexpr int kFingerBadFileKind = 3002;
constexpr int kFingerCaptureFailed = 3003;
constexpr int kFingerCompareFailed = 3004;

}  // namespace err

// The texts recorded with the two codes that every export shares.
inline constexpr const wchar_t* kNoSessionText = L"设备未初始化";
inline constexpr const wchar_t* kBadArgumentText = L"传入的参数非法";

}  // namespace mvcam
