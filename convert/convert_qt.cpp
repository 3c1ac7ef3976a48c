#include "convert_qt.h"

#include <QCoreApplication>
#include <QDate>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QLibraryInfo>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <QUuid>

namespace convert_qt {

namespace {

QString FromHost(const std::string& path) { return QString::fromUtf8(path.data(), static_cast<int>(path.size())); }

std::string ToStd(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// 96 dpi in dots per metre, as QImage stores it.
constexpr int kDotsPerMetre96 = 3780;

// QImage fills an unknown resolution with Qt's default, the screen's, or
// 100 dpi without a screen. While reading, Qt is asked for 96 dpi as that
// default, so that an image storing 100 dpi keeps it rather than being
// taken for one that stores nothing; the setting is put back after.
class Default96Dpi {
 public:
  Default96Dpi() : was_(QCoreApplication::testAttribute(Qt::AA_Use96Dpi)) {
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi, true);
  }
  ~Default96Dpi() { QCoreApplication::setAttribute(Qt::AA_Use96Dpi, was_); }

 private:
  bool was_;
};

// A read image still holding the default stored no resolution.
void PinDefaultResolution(QImage& image) {
  const QImage fresh(1, 1, QImage::Format_RGB32);
  if (image.dotsPerMeterX() == fresh.dotsPerMeterX()) image.setDotsPerMeterX(kDotsPerMetre96);
  if (image.dotsPerMeterY() == fresh.dotsPerMeterY()) image.setDotsPerMeterY(kDotsPerMetre96);
}

}  // namespace

struct Image::Impl {
  QImage image;
};

Image::Image(const std::string& hostPath) : d_(new Impl) {
  Default96Dpi dpi;
  QImageReader reader(FromHost(hostPath));
  reader.setAutoTransform(false);
  if (reader.read(&d_->image)) PinDefaultResolution(d_->image);
  else d_->image = QImage();
}

Image::~Image() = default;

bool Image::IsNull() const { return d_->image.isNull(); }
int Image::Width() const { return d_->image.width(); }
int Image::Height() const { return d_->image.height(); }
int Image::LogicalDpiX() const { return d_->image.logicalDpiX(); }
int Image::LogicalDpiY() const { return d_->image.logicalDpiY(); }
int Image::WidthMM() const { return d_->image.widthMM(); }
int Image::HeightMM() const { return d_->image.heightMM(); }

bool Image::IsOneBit() const { return !d_->image.isNull() && d_->image.depth() == 1; }

bool Image::SaveScaled(int width, int height, int dpi, const std::string& hostPath, int* widthMM, int* heightMM,
                       bool compressTiff) const {
  if (d_->image.isNull() || width <= 0 || height <= 0) return false;
  QImage copy = d_->image.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  const int dotsPerMetre = static_cast<int>(dpi / 0.0254);
  copy.setDotsPerMeterX(dotsPerMetre);
  copy.setDotsPerMeterY(dotsPerMetre);
  const QString path = FromHost(hostPath);
  const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
  QImageWriter writer(path, format);
  if (compressTiff) writer.setCompression(1);  // LZW
  if (!writer.write(copy)) return false;
  if (widthMM) *widthMM = copy.widthMM();
  if (heightMM) *heightMM = copy.heightMM();
  return true;
}

// Grey below this is ink in a resampled bilevel copy: a little above
// mid-grey, so that a stroke narrower than the new pixels stays unbroken
// rather than falling apart into dots.
constexpr int kInkThreshold = 160;

bool Image::ScaledOneBitRows(int width, int height, std::vector<unsigned char>* rows, int* stride, int* outWidth,
                             int* outHeight) const {
  if (d_->image.isNull() || width <= 0 || height <= 0 || !rows || !stride) return false;
  // Grey before scaling: a 1-bit image would come back dithered to 1 bit.
  const QImage grey = d_->image.convertToFormat(QImage::Format_Grayscale8)
                          .scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                          .convertToFormat(QImage::Format_Grayscale8);
  if (grey.isNull()) return false;
  *stride = (grey.width() + 7) / 8;
  rows->assign(static_cast<size_t>(*stride) * grey.height(), 0);
  for (int y = 0; y < grey.height(); ++y) {
    const uchar* in = grey.constScanLine(y);
    unsigned char* out = rows->data() + static_cast<size_t>(y) * *stride;
    for (int x = 0; x < grey.width(); ++x)
      if (in[x] < kInkThreshold) out[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
  }
  if (outWidth) *outWidth = grey.width();
  if (outHeight) *outHeight = grey.height();
  return true;
}

bool SavePixels(const unsigned char* pixels, int width, int height, int pitch, int dotsPerMetre,
                const std::string& hostPath) {
  if (!pixels || width <= 0 || height <= 0) return false;
  QImage image(pixels, width, height, pitch, QImage::Format_RGB32);
  image.setDotsPerMeterX(dotsPerMetre);
  image.setDotsPerMeterY(dotsPerMetre);
  // Written beside the target and renamed into place once whole, so a
  // failed save leaves neither a broken file nor loses an older one.
  const QString path = FromHost(hostPath);
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  QImageWriter writer(&file, QFileInfo(path).suffix().toLower().toLatin1());
  if (!writer.write(image)) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

bool MakePath(const std::string& hostPath) { return QDir().mkpath(FromHost(hostPath)); }

std::string BaseName(const std::string& hostPath) { return ToStd(QFileInfo(FromHost(hostPath)).baseName()); }

long long ImageAllocationLimit() {
  const int megabytes = QImageReader::allocationLimit();
  return megabytes <= 0 ? (1LL << 62) : static_cast<long long>(megabytes) << 20;
}

bool CanReadImage(const std::string& hostPath) {
  QImageReader reader(FromHost(hostPath));
  return reader.canRead();
}

std::string ImageFormat(const std::string& hostPath) {
  QImageReader reader(FromHost(hostPath));
  reader.setDecideFormatFromContent(true);
  return reader.canRead() ? std::string(reader.format().toLower().constData()) : std::string();
}

std::string NewUuidText() {
  QString text = QUuid::createUuid().toString();
  text.remove(QLatin1Char('{')).remove(QLatin1Char('-')).remove(QLatin1Char('}'));
  return ToStd(text.toLower());
}

std::string TodayText() { return ToStd(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))); }

std::string TempPath() { return ToStd(QDir::tempPath()); }

std::string HomePath() { return ToStd(QDir::homePath()); }

std::vector<std::string> SetPluginPaths(const std::string& libraryFolder) {
  QStringList paths;
  if (!libraryFolder.empty()) paths << FromHost(libraryFolder);
  const QString installed = QLibraryInfo::path(QLibraryInfo::PluginsPath);
  if (!installed.isEmpty() && !paths.contains(installed)) paths << installed;
  QCoreApplication::setLibraryPaths(paths);
  std::vector<std::string> out;
  for (const QString& entry : QCoreApplication::libraryPaths()) out.push_back(ToStd(entry));
  return out;
}

void DebugOutput(const char* text) { qDebug("%s", text); }

}  // namespace convert_qt
