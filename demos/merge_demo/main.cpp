// Sample_YuConvert_Demo: the merge demo over the YuConvert library.
#include "merge_demo_window.h"

#include <QApplication>

namespace {

class CSample_YuConvert_DemoApp {
 public:
  // Runs the dialog; false, so the program ends when it closes.
  bool InitInstance() {
    yumerge::MergeDemoWindow dialog;
    dialog.exec();
    return false;
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName(QStringLiteral("Sample_YuConvert_Demo"));
  CSample_YuConvert_DemoApp theApp;
  theApp.InitInstance();
  return 0;
}
