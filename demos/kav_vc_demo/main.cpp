// kav-vc-demo: the camera demo over the standard camera interface.
#include "camera_demo_window.h"
#include "demo_shell.h"
#include "standard_camera.h"

#include <QApplication>

namespace {

class CkavvcdemoApp {
 public:
  // Loads the camera library; only then runs the dialog. False either way:
  // the program ends when the dialog closes.
  bool InitInstance() {
    kavvc::StandardCamera camera;
    int loaded = kavvc::LoadCameraInterface(
        &camera, [](const std::wstring& text) { demos::ShowMessageBox(nullptr, text, L""); });
    if (loaded == 0) {
      kavvc::CameraDemoWindow dialog(camera);
      dialog.InitDialog();
      dialog.exec();
    }
    return false;
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName(QStringLiteral("kav-vc-demo"));
  CkavvcdemoApp theApp;
  theApp.InitInstance();
  return 0;
}
