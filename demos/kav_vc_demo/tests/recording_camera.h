// The real camera library bound as the demo binds it, behind wrappers that
// write each call (but the per-frame queries) to one journal, and a view
// that writes what the dialog logic asks of its window to the same journal.
#pragma once

#include "camera_demo_view.h"
#include "standard_camera.h"

#include <string>
#include <vector>

namespace kavvc_test {

// Calls and view requests in order, as "OpenCamera 0 null -> 1".
std::vector<std::string>& Journal();
// Journal lines that start with `prefix`.
std::vector<std::string> JournalLines(const std::string& prefix);

// Binds libvistrel.so from the build's bin folder through the demo's
// loader; the returned interface journals into Journal().
kavvc::StandardCamera BindRecordingCamera();

class RecordingView : public kavvc::CameraDemoView {
 public:
  void ShowMessage(const std::wstring& text, const std::wstring& caption) override;
  void AddDevice(const std::wstring& entry) override;
  void SelectDevice(int index) override;
  void ClearFormats() override;
  void AddFormat(const std::wstring& entry) override;
  void SetSaveButtonText(const std::wstring& text) override;
  void SetRotateButtonText(const std::wstring& text) override;
  void FocusSaveButton() override;
  int StartTimer(int periodMs) override;
  void KillTimer(int id) override;
  int PreviewWidth() const override { return 511; }
  int PreviewHeight() const override { return 468; }
  void PaintFrame(const unsigned char* pixels, int width, int height, const kavvc::DemoRect& target,
                  kavvc::StretchMode mode) override;
  void DrawCropFrame(const kavvc::DemoRect& rect) override;
  void Repaint() override;
  void OpenFile(const std::string& path) override;
  void EndDialog() override;

  int paints = 0;
  std::vector<std::wstring> devices, formats;
  std::wstring saveText, rotateText;
  std::string lastPaint;
};

std::string Utf8(const std::wstring& text);
std::string RectText(const kavvc::DemoRect& r);

}  // namespace kavvc_test
