// The camera library's own API: the M_ exports.
//
// Every export answers 1 for success and 0 for failure unless its comment
// says otherwise; a failure keeps its code and text for M_GetLastError.
// Exports may be called from any thread: they take turns on one lock, and
// a thread waiting for its turn still handles what is sent to its windows.
// Paths and texts are wide. Device numbers: 0 document camera, 1 portrait
// camera, 2 third camera, 3 the document camera with the portrait camera in
// its sub-image box.
//
// Exports that the Windows build has under plain names are extern "C"; the
// ones it has only under decorated names are C++ functions here and are
// bound by their mangled names.
#pragma once

#include <w32/types.h>

// Room M_GetLastError needs in the caller's buffer, terminator included:
// the last error text never holds more.
#define MVCAM_LAST_ERROR_CAPACITY 512
// Room in the value buffers of M_GetIDCardValue and M_GetCardContent,
// terminator included: no value written is longer.
#define MVCAM_CARD_VALUE_CAPACITY 1024
// Room in the type and text buffers of M_RecognizeBarcode and in the buffer
// of M_GetDeviceDetails, terminator included: longer texts are cut there.
#define MVCAM_BARCODE_TYPE_CAPACITY 64
#define MVCAM_BARCODE_TEXT_CAPACITY 8192
#define MVCAM_DEVICE_DETAILS_CAPACITY 256

extern "C" {

// Creates the library's session (kept when it exists), starts the library
// log and finds the cameras of the three slots. 0 when no document camera
// was found (code 101): the session stays, the log stops.
W32_EXPORT int WINAPI M_InitDevice();
// Starts device 0 to 3 inside `window`, or without a window in a hidden
// preview window of the library's own. Starting a started slot again with
// the same window succeeds without doing anything. A successful start makes
// `window` the receiver of the notification messages.
W32_EXPORT int WINAPI M_StartDevice(int device, HWND window);
// Stops device 0 to 3 (3 stops the document camera and the portrait camera
// in its sub-image box).
W32_EXPORT int WINAPI M_StopDevice(int device);
// Releases the session (every slot stops) and stops the library log. 1 when
// a session was released or the log was running; 0 for a second call.
W32_EXPORT int WINAPI M_ReleaseDevice();
// 0 without a document camera, else 1 plus one for each other camera found.
W32_EXPORT int WINAPI M_GetDeviceCount();
// Chooses the capture size of device 0, 1 or 2 nearest the requested one.
W32_EXPORT int WINAPI M_SetResolution(int device, int width, int height);
// Entry `index` of the device's resolution list (largest first), or its
// capture size for index -1.
W32_EXPORT int WINAPI M_GetResolution(int device, int index, int* width, int* height);
// 0 none, 1 automatic outline, 2 manual crop box, 3 and 4 square by face.
W32_EXPORT int WINAPI M_SetCutPageType(int device, int type);
// 0 colour, 1 grey, 2 black-and-white; any other mode is refused (800).
W32_EXPORT int WINAPI M_SetColorMode(int device, int mode);
// 0, 90, 180 or 270 degrees once the device runs; a stopped device keeps
// any value for its next start, which applies only those four.
W32_EXPORT int WINAPI M_SetVideoAngle(int device, int angle);

// Turns the newest frame of device 0 to 3 into a page file at `path`:
// perspective correction (when on), cut page, capture size, colour mode,
// enhancement (when on), then the format of the path's extension (jpg,
// bmp, png, tif, pdf ...). Nothing is written when a step fails.
W32_EXPORT int WINAPI M_CaptureImage(int device, const wchar_t* path);
// The multi-page list: action 0 inserts `path` before entry `index` (at the
// end for an index past it, first for a negative one), 1 removes its first
// exact match, 2 empties the list, 3 writes every listed image as a page of
// the TIFF or PDF file at `path` ("NULL" entries are skipped).
W32_EXPORT int WINAPI M_MakeMultiPageFile(const wchar_t* path, int index, int action);
// Capture settings of device 0 to 2 (3 is device 0), kept for the next
// captures: 0 both dpi, 1 horizontal dpi, 2 vertical dpi (96 to 400), 3
// JPEG quality (10 to 100), 4 enhancement (0, 1), 5 perspective (0, 1), 6
// cut margin (-20 to 20).
W32_EXPORT int WINAPI M_SetImageProperty(int device, int property, int value);

// Copies the last error text with its terminator into `text` (at most
// MVCAM_LAST_ERROR_CAPACITY characters) and its code into `code` (when not
// null). Empty text and code 0 before any failure. 0 for a null text.
W32_EXPORT int WINAPI M_GetLastError(wchar_t* text, int* code);

// Uploads one file as the multipart field "trackdata" to `server`, ':',
// `port` and `path` (the server text carries the scheme: "http://host").
// Codes: -4 a null text, -3 no session, -96 a file that cannot be read or
// is empty, -92 a server answering with status 400 or more (the status is
// then in the error text), 12002 an upload that took longer than 30
// seconds in all, else the error of the transfer.
W32_EXPORT int WINAPI M_HTTPUploadFile(const wchar_t* server, const wchar_t* path, const wchar_t* filePath,
                                       int port);

// ID cards and other cards, through the card libraries beside this library
// (loaded on first use). Results of the card libraries other than 0 are
// kept as the last error code unchanged.
//
// Reads an ID card: thirteen fields into the caller's buffers, each of at
// least its width in characters, terminator included (name 16, sex 2,
// nationality 10, birth date 10, address 36, ID number 20, issuing
// authority 16, valid from 10, valid to 10, and four fields of the reader
// library: 2, 4, 36, 17), and the holder's photo at `photoPath` in the
// format its extension names (a BMP as read for ".bmp").
W32_EXPORT int WINAPI M_ReadIDCard(wchar_t* name, wchar_t* sex, wchar_t* nation, wchar_t* birth, wchar_t* address,
                                  wchar_t* idNumber, wchar_t* authority, wchar_t* validFrom, wchar_t* validTo,
                                  wchar_t* field10, wchar_t* field11, wchar_t* field12, wchar_t* field13,
                                  const wchar_t* photoPath);
// Reads an ID card through the card reader library; its values follow by
// key. Value buffers hold MVCAM_CARD_VALUE_CAPACITY characters.
W32_EXPORT int WINAPI M_ReadIDCardInfo();
W32_EXPORT int WINAPI M_GetIDCardValue(const char* key, wchar_t* value);
// Other cards: one argument passed through, and values by kind.
W32_EXPORT int WINAPI M_Nomira(int argument);
W32_EXPORT int WINAPI M_GetCardContent(int kind, wchar_t* buffer);

// Compares the faces of two picture files; the score is the face
// verifier library's (0 to 100 for the one shipped beside this library).
W32_EXPORT int WINAPI M_FaceVertify(const wchar_t* picture1, const wchar_t* picture2, int* score);

// Starts a liveness check on started slot 0 to 2: strategy 0 watches the
// face turn (message 50002, lParam 1 alive), strategy 1 counts blinks
// (message 50005, lParam the count), each ending by itself after
// `timeoutMs` at the latest.
W32_EXPORT int WINAPI M_StartLivingRecognize(int device, int strategy, int timeoutMs);

// Fingerprints through the fingerprint library: a capture into a .bmp,
// .raw or .bin file, and the score of two fingerprint files (1 whenever
// the comparison ran; the score is the caller's to judge). Their failures
// are logged but keep the last error as it was.
W32_EXPORT int WINAPI M_CaptureFinger(const wchar_t* path);
W32_EXPORT int WINAPI M_MatchFinger(const wchar_t* file1, const wchar_t* file2, float* score);

// Records what the preview of started device 0 to 3 (3: the document
// camera) shows into an ASF file at `path` (named .asf, .avi, .mp4 or
// .wmv; the folder is made when missing), at the capture size, with the
// first audio input when the machine has one. The preview's sub-image box
// and watermark are recorded too. Codes 900 to 903, 601.
W32_EXPORT int WINAPI M_StartRecording(int device, const wchar_t* path);
// Stops the recording and closes the file (codes 1000, 1001). Stopping the
// device closes its recording as well.
W32_EXPORT int WINAPI M_StopRecording(int device);

// Page-change detection on the document camera (device 0 or 3), which
// must run. action 0 stops it (answers 0), 1 starts it with `rate` checks a
// second (0, or -9), 2 answers its status: -1 not running, 0 no page, 1 a
// page has just come to rest, 2 it stays at rest. -1 for another device,
// -2 when the document camera does not run, -9 for another action. These
// answers are not kept as the last error; 0 without a session is.
W32_EXPORT int WINAPI M_DetectDocPage(int device, int action, int rate);

// Moves the preview of every started device to (x, y), width x height in
// the client area it lies in. A negative side or an edge beyond an int is
// refused (-4).
W32_EXPORT int WINAPI M_ResizeVideo(int x, int y, int width, int height);

// Base64 (RFC 4648, no line breaks). `source` is a picture file, or a
// device number (digits only) whose current picture is captured first
// into a temporary file. The text is kept until the next encoding; its
// length without the terminator goes to `length` (when not null).
W32_EXPORT int WINAPI M_EncodeBase64(const wchar_t* source, int* length);
// Copies the kept text with its terminator; `size` must exceed its length.
W32_EXPORT int WINAPI M_GetBase64String(char* buffer, int size);

// Barcodes and QR codes of `source` (as for M_EncodeBase64): index 0 reads
// the picture, then every index hands out one symbol's type name and text
// (at most MVCAM_BARCODE_TYPE_CAPACITY and MVCAM_BARCODE_TEXT_CAPACITY
// characters with the terminator); 1400 past the last symbol.
W32_EXPORT int WINAPI M_RecognizeBarcode(const wchar_t* source, int index, wchar_t* type, wchar_t* text);

// A text about the document camera into `buffer` (at most
// MVCAM_DEVICE_DETAILS_CAPACITY characters with the terminator): kind 0
// brand, 1 model, 2 USB ids "vid_XXXX_pid_YYYY" ("unknown" without a
// document camera), 3 serial number (empty: none is known). 1500 for
// another kind.
W32_EXPORT int WINAPI M_GetDeviceDetails(int kind, wchar_t* buffer);

}  // extern "C"

// Decodes Base64 text (characters outside the alphabet are skipped) into
// the file at `path`, created or emptied (108 when it cannot be written).
W32_EXPORT int WINAPI M_DecodeBase64(const char* text, wchar_t* path);

// Makes `window` the receiver of the notification messages (until the next
// successful M_StartDevice). Needs the session. While there is a receiver,
// Ctrl+Q, Ctrl+W and Ctrl+E pressed anywhere post it message 50001 with
// wParam 0, 1 and 2 (the thread that set it must dispatch messages).
W32_EXPORT int WINAPI M_SetMsgReciever(HWND window);

// Live properties of a started device 0 to 2: 0 prefer MJPG at the next
// start, 1 mouse-wheel zoom of the preview, 2 one zoom step (1 in, else
// out), 100 to 109 image controls (brightness, contrast, hue, saturation,
// sharpness, gamma, colour, white balance, backlight, gain), 200 to 206
// camera controls (pan, tilt, roll, zoom, exposure, iris, focus).
W32_EXPORT int WINAPI M_SetDeviceProperty(int device, int property, int value);
// Image property 0 to 5 of device 0 to 2 with its range; -4 when an
// output is missing (callers in C pass null pointers for the references).
W32_EXPORT int WINAPI M_GetImageProperty(int device, int property, int& value, int& minimum, int& maximum);
// Two image files side by side (layout 0, top-aligned) or one below the
// other (1, left-aligned) on white, written to `output` by its extension.
// The result has the larger depth of the two (24, 8 or 1 bits per pixel).
W32_EXPORT int WINAPI M_Merge2Images(const wchar_t* const first, const wchar_t* const second,
                                     const wchar_t* const output, int layout);

// Present for callers of the Windows build; they do nothing.
W32_EXPORT int WINAPI M_ExtractInformation(const wchar_t* source, const wchar_t* key, wchar_t* value);  // 0
W32_EXPORT int WINAPI M_GetDeviceSerialNumber(wchar_t* serial);  // 1, serial untouched
W32_EXPORT int WINAPI M_GetDeviceProperty(int device, int property, int kind, int& value);  // 1
W32_EXPORT int WINAPI M_MergeImages(const wchar_t* first, const wchar_t* second, const wchar_t* output,
                                    int layout);  // 1
W32_EXPORT int WINAPI M_AddWaterMark(int device, const wchar_t* text, bool show);  // 1
W32_EXPORT int WINAPI M_GetCodeString(int index, wchar_t* type, wchar_t* text);  // 1
W32_EXPORT int WINAPI M_OCRToFile(const wchar_t* image, const wchar_t* output);  // 0
