// The ASF file the writer fills: libavformat's ASF muxer over the file,
// with one stream per connected input. Packets may come from several
// streaming threads; the file takes them one at a time.
#pragma once

#include <w32/hresult.h>

#include <mutex>
#include <string>

struct AVFormatContext;
struct AVCodecContext;
struct AVPacket;
struct AVStream;

namespace w32 {
namespace capture {

class AsfFile {
 public:
  AsfFile() = default;
  ~AsfFile();
  AsfFile(const AsfFile&) = delete;
  AsfFile& operator=(const AsfFile&) = delete;

  // Opens (creates or truncates) the file at a host path.
  HRESULT Open(const std::string& hostPath);
  // A stream for an opened encoder; its index, or -1.
  int AddStream(const AVCodecContext* encoder);
  // Writes the header once every stream is added.
  HRESULT Begin();
  // One encoded packet of stream `index`, its times in the encoder's time
  // base. Takes the packet's data.
  HRESULT Write(int index, AVPacket* packet, const AVCodecContext* encoder);
  // Writes the trailer (the header's duration and index) and closes the
  // file. Also done by the destructor.
  HRESULT Finish();
  bool IsOpen() const { return context_ != nullptr; }

 private:
  void Close();

  std::mutex lock_;
  AVFormatContext* context_ = nullptr;
  bool headerWritten_ = false;
  std::string path_;
};

}  // namespace capture
}  // namespace w32
