// The scanner control's face in a real page: headless Chromium shows the
// control's windows in the page's canvas, and the test acts as the clerk
// through the DevTools protocol's own input events (mouse presses, moves,
// keys), never through calls into the control: thumbnails of a scan, their
// check boxes, the material list, the right-click menu, a message box, the
// file dialog, a picture opened by a double click, and the camera preview
// with a crop rectangle dragged over it.
#include "cdp_client.h"
#include "page_server.h"

#include <ck_test/virtual_cameras.h>

#include <opencv2/imgcodecs.hpp>

#include <cstring>
#include <filesystem>

namespace webhost_test {
namespace {

namespace fs = std::filesystem;

const char kPage[] = R"HTML(<!doctype html><html><head><meta charset="utf-8">
<style>body { margin: 0 } #slot { position: absolute; left: 0; top: 0 }</style>
<script src="http://127.0.0.1:HOSTPORT/control.js"></script></head><body><div id="slot"></div><script>
window.ck = {
  async create(progId, width, height) {
    const c = await controls.create(progId);
    c.element.style.width = width + "px";
    c.element.style.height = height + "px";
    document.getElementById("slot").appendChild(c.element);
    this.c = c;
    this.documents = [];
    c.addEventListener("document", d => this.documents.push(d));
    return c.handle;
  },
  layers() { return this.c.surface.layers().map(l => ({ kind: l.kind, x: l.x, y: l.y, width: l.width, height: l.height, modal: l.modal })); },
  // A pixel [r, g, b] of layer `index` at (x, y) of that layer.
  async pixel(index, x, y) {
    await this.c.surface.settled();
    const l = this.c.surface.layers()[index];
    const d = l.canvas.getContext("2d").getImageData(x, y, 1, 1).data;
    return [d[0], d[1], d[2]];
  },
  // How many pixels of a box of layer `index` are not white.
  async inked(index, x, y, w, h) {
    await this.c.surface.settled();
    const l = this.c.surface.layers()[index];
    const d = l.canvas.getContext("2d").getImageData(x, y, w, h).data;
    let n = 0;
    for (let i = 0; i < d.length; i += 4) if (d[i] < 240 || d[i + 1] < 240 || d[i + 2] < 240) n++;
    return n;
  },
  // Pixels of a box of layer `index` that are mostly red.
  async red(index, x, y, w, h) {
    await this.c.surface.settled();
    const l = this.c.surface.layers()[index];
    const d = l.canvas.getContext("2d").getImageData(x, y, w, h).data;
    let n = 0;
    for (let i = 0; i < d.length; i += 4) if (d[i] > 200 && d[i + 1] < 60 && d[i + 2] < 60) n++;
    return n;
  },
};
</script></body></html>)HTML";

// The control's window is 800 x 600; its child dialog lays its controls
// out as the control's size handler says (preview 207 on the left, the
// thumbnails 208 beside it, the material lists 203 and 204 below).
constexpr int kWidth = 800, kHeight = 600;
constexpr int kListLeft = 325;       // 208: 0.4 R + 5, inside its 1-pixel border
constexpr int kCellWidth = 108, kIconLeft = 4, kIconTop = 4;
constexpr int kList203Top = 460;     // 203: B - 140, 16-pixel lines
constexpr int kPreviewWidth = 320, kPreviewHeight = 400;

POINT Thumbnail(int i) { return POINT{kListLeft + 1 + i * kCellWidth + kIconLeft + 50, 1 + kIconTop + 45}; }
POINT CheckBox(int i) { return POINT{kListLeft + 1 + i * kCellWidth + kIconLeft + 6, 1 + kIconTop + 6}; }
POINT Line203(int k) { return POINT{40, kList203Top + 1 + k * 16 + 8}; }

class BrowserFaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    chromium_ = FindChromium();
    if (chromium_.empty()) GTEST_SKIP() << "chromium is not installed";
    // SANE's test scanner, three pages in the feeder.
    std::string dir = ck_test::MakeTempDir("face");
    std::string sane = dir + "/sane";
    fs::create_directories(sane);
    std::ofstream(sane + "/dll.conf") << "test\n";
    std::ofstream(sane + "/test.conf") << "number_of_devices 1\nbr_x 10.0\nbr_y 8.0\n"
                                          "test-picture \"Color pattern\"\nselect-fd true\n";
    setenv("SANE_CONFIG_DIR", sane.c_str(), 1);
    std::ofstream(dir + "/dsm.txt") << "journal = " << dir << "/dsm-journal.txt\nfeeder_pages = 3\n";
    setenv("TWAINDSM_SCRIPT", (dir + "/dsm.txt").c_str(), 1);
    std::ofstream(dir + "/conv.txt") << "journal = " << dir << "/conv-journal.txt\n";
    setenv("PICCONVERSION_SCRIPT", (dir + "/conv.txt").c_str(), 1);
    // The camera films a green page with a dark band.
    cv::Mat page(480, 640, CV_8UC3, cv::Scalar(40, 170, 30));
    page(cv::Rect(0, 200, 640, 80)).setTo(cv::Scalar(20, 20, 20));
    std::string picture = dir + "/filmed.png";
    cv::imwrite(picture, page);
    cameras_ = std::make_unique<ck_test::VirtualCameraFile>(
        "[camera]\nvid = 3C4D\npid = A1F4\nname = Document Camera\nformats = YUY2 640x480\npictures = " + picture +
        "\n");
    setenv("W32_CAPTURE_BACKENDS", "virtual", 1);
    // A picture for the file dialog, in a folder listed first.
    fs::create_directories(w32::ToHostPath(std::string("C:\\0pick")));
    cv::Mat chosen(120, 160, CV_8UC3, cv::Scalar(200, 60, 60));
    cv::imwrite(w32::ToHostPath(std::string("C:\\0pick\\x.jpg")), chosen);
  }
  void TearDown() override {
    for (const char* v : {"SANE_CONFIG_DIR", "TWAINDSM_SCRIPT", "PICCONVERSION_SCRIPT", "W32_CAPTURE_BACKENDS"})
      unsetenv(v);
  }

  // The kind of each layer, bottom first.
  std::vector<std::string> Kinds() {
    std::vector<std::string> kinds;
    json layers = tools_.Evaluate("ck.layers()");
    if (layers.is_array())
      for (const auto& l : layers) kinds.push_back(l["kind"]);
    return kinds;
  }
  // The top layer once it is of `kind`.
  json WaitForLayer(const std::string& kind) {
    if (!tools_.WaitFor("ck.layers().length > 1 && ck.layers()[ck.layers().length - 1].kind === '" + kind + "'"))
      return nullptr;
    json layers = tools_.Evaluate("ck.layers()");
    return layers.back();
  }
  int Inked(int x, int y, int w, int h) {
    json n = tools_.Evaluate("ck.inked(0, " + std::to_string(x) + ", " + std::to_string(y) + ", " +
                             std::to_string(w) + ", " + std::to_string(h) + ")");
    return n.is_number() ? n.get<int>() : -1;
  }
  bool ThumbnailShown(int i) { return Inked(Thumbnail(i).x - 40, Thumbnail(i).y - 35, 80, 70) > 500; }
  // A click of the clerk's, given time to be taken before the next one.
  void Click(POINT p, const std::string& button = "left") {
    tools_.Click(p.x, p.y, button);
    tools_.WaitFor("false", std::chrono::milliseconds(250));
  }
  json Call(const std::string& script) { return tools_.Evaluate("(async () => " + script + ")()"); }
  // The page's canvas of the control's own window as a PNG file under the
  // test's root (or FACE_SHOTS), for looking at a failure; its path.
  std::string Shot(const std::string& name) {
    json url = tools_.Evaluate("ck.c.surface.layers()[0].canvas.toDataURL('image/png')");
    if (!url.is_string()) return "(no picture)";
    std::string text = url.get<std::string>();
    text = text.substr(text.find(',') + 1);
    std::string bytes;
    int bits = 0, value = 0;
    for (char c : text) {
      const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
      const char* at = strchr(alphabet, c);
      if (!at || c == '\0') continue;
      value = (value << 6) | static_cast<int>(at - alphabet);
      bits += 6;
      if (bits >= 8) {
        bits -= 8;
        bytes.push_back(static_cast<char>((value >> bits) & 0xFF));
      }
    }
    const char* keep = getenv("FACE_SHOTS");  // a folder that outlives the test's root
    std::string path = (keep ? std::string(keep) : w32::W32Root()) + "/" + name + ".png";
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  std::string chromium_;
  std::unique_ptr<ck_test::VirtualCameraFile> cameras_;
  DevTools tools_;
};

TEST_F(BrowserFaceTest, TheClerkWorksTheScannerControlInThePage) {
  PageServer site;
  std::string client = ck_test::LayOutClientFolder("C:\\client", {"libVelmoraScanner.so", "libw32.so"});
  RunningHost host = StartHostFor(json{{"port", 0},
                                       {"origins", {site.origin()}},
                                       {"progIds", {kProgId}},
                                       {"window", {{"width", kWidth}, {"height", kHeight}}}},
                                  client + "/libVelmoraScanner.so");
  ASSERT_NE(host.port, 0);
  std::string page = kPage;
  page.replace(page.find("HOSTPORT"), 8, std::to_string(host.port));
  site.SetPage(page);
  std::string profile = w32::W32Root() + "/chromium-face";
  auto args = ChromiumArgs(chromium_, profile);
  args.push_back("--remote-debugging-port=0");
  args.push_back("--window-size=1200,900");
  args.push_back(site.origin() + "/page.html");
  Browser browser(args);
  ASSERT_TRUE(browser.started());
  ASSERT_TRUE(tools_.Connect(profile, "/page.html", std::chrono::seconds(60)));
  ASSERT_TRUE(tools_.WaitFor("typeof controls === 'object'")) << tools_.lastError;
  ASSERT_TRUE(tools_.Evaluate("ck.create('" + std::string(kProgId) + "', 800, 600)").is_number()) << tools_.lastError;
  ASSERT_TRUE(tools_.WaitFor("ck.c.surface.frames > 0"))
      << "the control's window reached the canvas: "
      << tools_.Evaluate("JSON.stringify([ck.layers(), ck.c.surface.frames, ck.c.surface.failed, ck.c.surface.dropped])") << tools_.lastError;

  // A scan of three pages, taken into the picture list.
  json scanned = Call(R"JS({
    await ck.c.VM_InitScan();
    const names = await ck.c.VM_GetScanList();
    const scan = await ck.c.VM_SetScanParam(names[0], 0, 0, 1, 100, "C:\\scan\\p");
    const shown = await ck.c.VM_ShowPic("C:\\scan");
    return [names.length, scan, shown];
  })JS");
  ASSERT_EQ(scanned, json::array({1, 0, 0})) << tools_.lastError;
  ASSERT_TRUE(tools_.WaitFor("ck.inked(0, " + std::to_string(Thumbnail(2).x - 40) + ", 10, 80, 70).then(n => n > 500)"))
      << "the third thumbnail is drawn in the canvas: " << Shot("scanned");
  EXPECT_TRUE(ThumbnailShown(0));
  EXPECT_TRUE(ThumbnailShown(1));
  EXPECT_FALSE(ThumbnailShown(3)) << "no fourth thumbnail";

  // The clerk ticks the second picture and picks the first material type.
  ASSERT_EQ(Call("{ await ck.c.VM_SetTypeList([\"身份证\", \"户口本\"], 2); return 1; }"), 1);
  Click(CheckBox(1));
  Click(Line203(0));
  EXPECT_EQ(Call("ck.c.VM_CheckPicAndType()"), false) << "two pictures are still unbound: " << Shot("bound");
  EXPECT_EQ(Call("ck.c.VM_CheckTypeAndPic()"), false) << "the second type has no picture yet";
  // Then the other two, to the second type.
  Click(CheckBox(0));
  Click(CheckBox(2));
  Click(Line203(1));
  EXPECT_EQ(Call("ck.c.VM_CheckPicAndType()"), true) << "every picture has a material type: " << Shot("all");
  EXPECT_EQ(Call("ck.c.VM_CheckTypeAndPic()"), true) << "every material type has a picture";

  // A right click on the third thumbnail, then the menu's "删除".
  Click(Thumbnail(2), "right");
  json menu = WaitForLayer("menu");
  ASSERT_FALSE(menu.is_null()) << "the menu shows over the control";
  tools_.Click(menu["x"].get<int>() + 30, menu["y"].get<int>() + 1 + 2 + 11);
  ASSERT_TRUE(tools_.WaitFor("ck.layers().length === 1"));
  ASSERT_TRUE(tools_.WaitFor("ck.inked(0, " + std::to_string(Thumbnail(2).x - 40) + ", 10, 80, 70).then(n => n < 50)"))
      << "the third thumbnail is gone";
  EXPECT_EQ(Call("ck.c.VM_CheckPicAndType()"), true);

  // A double click on the first thumbnail shows the picture in the page.
  tools_.DoubleClick(Thumbnail(0).x, Thumbnail(0).y);
  ASSERT_TRUE(tools_.WaitFor("ck.documents.length === 1"));
  EXPECT_EQ(tools_.Evaluate("ck.documents[0].kind"), "picture");
  ASSERT_TRUE(tools_.WaitFor(
      "(document.querySelector('.control-host-picture img') || {}).naturalWidth > 0"))
      << "the host served the picture";
  tools_.Click(5, 5);  // closes the picture
  ASSERT_TRUE(tools_.WaitFor("!document.querySelector('.control-host-picture')"));

  // A message box, answered by a click on its button.
  ASSERT_TRUE(tools_.Evaluate("ck.rotated = ck.c.VM_SetPicRotate(1); true") == true);
  json box = WaitForLayer("messageBox");
  ASSERT_FALSE(box.is_null()) << "the message box shows over the control";
  EXPECT_TRUE(box["modal"].get<bool>());
  int boxX = box["x"], boxY = box["y"], boxW = box["width"], boxH = box["height"];
  tools_.Click(boxX + boxW / 2, boxY + boxH - 3 - 16 - 13);
  EXPECT_EQ(tools_.Evaluate("ck.rotated"), 0) << "the method returned once the clerk answered";
  ASSERT_TRUE(tools_.WaitFor("ck.layers().length === 1"));

  // The file dialog: into the folder, the picture picked, Enter.
  ASSERT_EQ(Call("ck.c.VM_SelectFile()"), 0);
  json dialog = WaitForLayer("fileDialog");
  ASSERT_FALSE(dialog.is_null()) << "the file dialog shows over the control";
  int listX = dialog["x"].get<int>() + 3 + 90 + 1 + 20, listY = dialog["y"].get<int>() + 3 + 23 + 40 + 1;
  tools_.DoubleClick(listX, listY + 9);            // C:\0pick
  tools_.Click(listX, listY + 18 + 9);             // x.jpg, after ".."
  tools_.Key(13, "Enter", "\r");
  ASSERT_TRUE(tools_.WaitFor("ck.layers().length === 1"));
  ASSERT_TRUE(tools_.WaitFor("ck.inked(0, " + std::to_string(Thumbnail(2).x - 40) + ", 10, 80, 70).then(n => n > 500)"))
      << "the chosen picture joined the list";

  // The camera's preview in the page, and a crop rectangle dragged over it.
  ASSERT_EQ(Call("ck.c.VM_OpenCamera(1, 0, 7)"), 0);
  // 640 x 480 fits the 320 x 400 preview as 320 x 240 from y = 80.
  ASSERT_TRUE(tools_.WaitFor("ck.pixel(0, 160, 120).then(p => p[1] > 120 && p[0] < 100 && p[2] < 100)"))
      << "the filmed green page shows in the preview";
  EXPECT_TRUE(tools_.WaitFor("ck.pixel(0, 160, 200 + 0).then(p => p[1] < 60)")) << "with its dark band";
  ASSERT_EQ(Call("ck.c.VM_SetPicDeskew(2)"), 0);
  tools_.Drag(60, 110, 220, 290);
  EXPECT_TRUE(tools_.WaitFor("ck.red(0, 58, 150, 6, 60).then(n => n > 20)"))
      << "the dragged rectangle is drawn over the preview";
  EXPECT_EQ(Call("ck.c.VM_CloseCamera()"), 0);
  EXPECT_EQ(Call("{ await ck.c.release(); return 1; }"), 1);
}

}  // namespace
}  // namespace webhost_test
