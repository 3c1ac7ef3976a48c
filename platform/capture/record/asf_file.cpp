/*
 * Writes encoded packets into an ASF file through libavformat. The calls must come in order: Open,
 * AddStream for each encoder, Begin, Write, then Finish. context_ and headerWritten_ record how
 * far the file has got, and a call out of turn is refused. One mutex covers them, and Finish
 * brings the object back to its closed state.
 */
#include "capture/record/asf_file.h"

#include "capture/debug.h"
#include "capture/record/av_error.h"
#include "fs/fs_util.h"

#include <cstdio>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace w32 {
namespace capture {

AsfFile::~AsfFile() { Finish(); }

HRESULT AsfFile::Open(const std::string& hostPath) {
  std::lock_guard<std::mutex> lock(lock_);
  if (context_) return E_UNEXPECTED;
  int error = avformat_alloc_output_context2(&context_, nullptr, "asf", hostPath.c_str());
  if (error < 0 || !context_) {
    context_ = nullptr;
    ERR("no ASF muxer: %s", AverrorText(error).c_str());
    return E_FAIL;
  }
  error = avio_open(&context_->pb, hostPath.c_str(), AVIO_FLAG_WRITE);
  if (error < 0) {
    WARN("cannot create %s: %s", hostPath.c_str(), AverrorText(error).c_str());
    avformat_free_context(context_);
    // Back to null, or IsOpen would report an open file and a second Open would be refused.
    context_ = nullptr;
    // Windows tells a missing folder from a missing file.
    if (error == AVERROR(ENOENT)) return HRESULT_FROM_WIN32(fs::MissingPathError(hostPath));
    return HresultFromAverror(error);
  }
  path_ = hostPath;
  return S_OK;
}

int AsfFile::AddStream(const AVCodecContext* encoder) {
  std::lock_guard<std::mutex> lock(lock_);
  // The header describes the streams, so none can be added after it is written.
  if (!context_ || headerWritten_) return -1;
  AVStream* stream = avformat_new_stream(context_, nullptr);
  if (!stream) return -1;
  if (avcodec_parameters_from_context(stream->codecpar, encoder) < 0) return -1;
  // This is only a request: writing the header may choose another time base, which is why Write
  // rescales.
  stream->time_base = encoder->time_base;
  return stream->index;
}

HRESULT AsfFile::Begin() {
  std::lock_guard<std::mutex> lock(lock_);
  if (!context_) return E_UNEXPECTED;
  if (headerWritten_) return S_OK;
  int error = avformat_write_header(context_, nullptr);
  if (error < 0) {
    ERR("ASF header of %s: %s", path_.c_str(), AverrorText(error).c_str());
    return HresultFromAverror(error);
  }
  headerWritten_ = true;
  return S_OK;
}

// The packet's data is consumed on failure too: unreferenced here when refused, otherwise taken
// over by av_interleaved_write_frame.
HRESULT AsfFile::Write(int index, AVPacket* packet, const AVCodecContext* encoder) {
  std::lock_guard<std::mutex> lock(lock_);
  if (!context_ || !headerWritten_ || index < 0 ||
      static_cast<unsigned>(index) >= context_->nb_streams) {
    av_packet_unref(packet);
    return E_UNEXPECTED;
  }
  packet->stream_index = index;
  // For example, pts 44100 in a 1/44100 base becomes 1000 in a 1/1000 base.
  av_packet_rescale_ts(packet, encoder->time_base, context_->streams[index]->time_base);
  int error = av_interleaved_write_frame(context_, packet);
  if (error < 0) {
    WARN("ASF packet of %s: %s", path_.c_str(), AverrorText(error).c_str());
    return HresultFromAverror(error);
  }
  return S_OK;
}

HRESULT AsfFile::Finish() {
  std::lock_guard<std::mutex> lock(lock_);
  if (!context_) return S_OK;
  HRESULT hr = S_OK;
  // libavformat allows a trailer only after a successful header.
  if (headerWritten_) {
    int error = av_write_trailer(context_);
    if (error < 0) {
      ERR("ASF trailer of %s: %s", path_.c_str(), AverrorText(error).c_str());
      hr = HresultFromAverror(error);
    }
  }
  Close();
  return hr;
}

// The caller holds lock_, which is not recursive, and has checked that context_ is set.
void AsfFile::Close() {
  if (context_->pb) avio_closep(&context_->pb);
  // A file that never got its header holds nothing a player could read.
  if (!headerWritten_) std::remove(path_.c_str());
  avformat_free_context(context_);
  context_ = nullptr;
  headerWritten_ = false;
}

}  // namespace capture
}  // namespace w32
