/*
 * Moves JPEG data between streams and bitmaps by driving libjpeg with its own source and sink,
 * which pass blocks of up to 4096 bytes to and from the stream reader or writer. Decoding takes
 * two calls in order: LoadStream reads the header, checks the size and sets a scan limit, then
 * GetBitmap decodes the rows into a new bitmap. A fatal library error jumps to the setjmp point
 * set last, so LoadStream, GetBitmap and WriteJpeg each set their own and clean up there. The
 * encoder writes 24-bit or palette-less 8-bit rows, and converts 32-bit bitmaps to 24 bits first.
 */
#include "base/codec/cca_jpg_codec.h"

#include <jerror.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "base/cca_dib.h"
#include "base/cca_dib_compositor.h"
#include "base/codec/ca_decode_limits.h"
#include "base/ica_stream_reader.h"
#include "base/ica_stream_writer.h"

namespace {

constexpr int kBufferSize = 4096;

// The message is formatted (and dropped) before jumping back.
void ErrorExit(j_common_ptr cinfo) {
  char message[JMSG_LENGTH_MAX > 200 ? JMSG_LENGTH_MAX : 200];
  (*cinfo->err->format_message)(cinfo, message);
  // The cast holds only while pub is the first member of CA_JpgErrorMgr. The function that set the
  // jump point must still be running.
  longjmp(reinterpret_cast<CA_JpgErrorMgr*>(cinfo->err)->jump, 1);
}

// ---- byte source over a stream reader ----

struct Source {
  jpeg_source_mgr pub;
  ICA_StreamReader* reader;
  JOCTET* buffer;
  // True until the first fill, which tells an empty stream (a fatal error) from one that ends too
  // early (a warning).
  boolean startOfFile;
};

void InitSource(j_decompress_ptr cinfo) {
  reinterpret_cast<Source*>(cinfo->src)->startOfFile = TRUE;
}

boolean FillInputBuffer(j_decompress_ptr cinfo) {
  Source* src = reinterpret_cast<Source*>(cinfo->src);
  const int left = src->reader->GetSize() - src->reader->GetPosition();
  const int count = left < kBufferSize ? left : kBufferSize;
  if (count <= 0 || !src->reader->ReadBlock(src->buffer, count)) {
    if (src->startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    WARNMS(cinfo, JWRN_JPEG_EOF);
    // An end-of-image marker, so a cut-off file still gives its image.
    src->buffer[0] = 0xFF;
    src->buffer[1] = JPEG_EOI;
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = 2;
  } else {
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = static_cast<size_t>(count);
  }
  src->startOfFile = FALSE;
  return TRUE;
}

// Skips by reading on rather than seeking: to skip 5000 bytes with 1000 buffered, 4000 remain, a
// refill brings 4096 and 96 stay buffered. Past the end of the stream each refill still brings two
// marker bytes, so the loop ends.
void SkipInputData(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* src = cinfo->src;
  while (count > static_cast<long>(src->bytes_in_buffer)) {
    count -= static_cast<long>(src->bytes_in_buffer);
    (*src->fill_input_buffer)(cinfo);
  }
  src->next_input_byte += count;
  src->bytes_in_buffer -= static_cast<size_t>(count);
}

void TermSource(j_decompress_ptr) {}

// Needs a created decompressor: its permanent pool holds the Source and the buffer, and
// jpeg_destroy_decompress frees both.
void AttachSource(j_decompress_ptr cinfo, ICA_StreamReader* reader) {
  Source* src = static_cast<Source*>(
      (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(Source)));
  src->buffer = static_cast<JOCTET*>(
      (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, kBufferSize));
  src->reader = reader;
  src->startOfFile = TRUE;
  src->pub.init_source = InitSource;
  src->pub.fill_input_buffer = FillInputBuffer;
  src->pub.skip_input_data = SkipInputData;
  src->pub.resync_to_restart = jpeg_resync_to_restart;
  src->pub.term_source = TermSource;
  // An empty buffer makes the library call FillInputBuffer on its first read.
  src->pub.bytes_in_buffer = 0;
  src->pub.next_input_byte = nullptr;
  cinfo->src = &src->pub;
}

// ---- byte sink over a stream writer ----

struct Sink {
  jpeg_destination_mgr pub;
  ICA_StreamWriter* writer;
  JOCTET* buffer;
};

void InitDestination(j_compress_ptr cinfo) {
  Sink* dest = reinterpret_cast<Sink*>(cinfo->dest);
  dest->buffer = static_cast<JOCTET*>(
      (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, kBufferSize));
  dest->pub.next_output_byte = dest->buffer;
  dest->pub.free_in_buffer = kBufferSize;
}

// The library calls this when the buffer is full, and the whole 4096 bytes must go out whatever
// free_in_buffer says at that moment.
boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
  Sink* dest = reinterpret_cast<Sink*>(cinfo->dest);
  if (!dest->writer->WriteBlock(dest->buffer, kBufferSize)) ERREXIT(cinfo, JERR_FILE_WRITE);
  dest->pub.next_output_byte = dest->buffer;
  dest->pub.free_in_buffer = kBufferSize;
  return TRUE;
}

// jpeg_finish_compress calls this for the last, partly filled block: with 4000 bytes free, 96 are
// written.
void TermDestination(j_compress_ptr cinfo) {
  Sink* dest = reinterpret_cast<Sink*>(cinfo->dest);
  const int count = kBufferSize - static_cast<int>(dest->pub.free_in_buffer);
  if (count > 0 && !dest->writer->WriteBlock(dest->buffer, count)) ERREXIT(cinfo, JERR_FILE_WRITE);
}

void AttachSink(j_compress_ptr cinfo, ICA_StreamWriter* writer) {
  Sink* dest = static_cast<Sink*>(
      (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(Sink)));
  dest->writer = writer;
  dest->buffer = nullptr;
  dest->pub.init_destination = InitDestination;
  dest->pub.empty_output_buffer = EmptyOutputBuffer;
  dest->pub.term_destination = TermDestination;
  cinfo->dest = &dest->pub;
}

// The most pixels one byte of a JPEG can stand for: one bit for an 8 x 8
// block with Huffman coding; arithmetic coding can go further on flat
// pictures, so it is given 64 times more.
constexpr int64_t kHuffmanPixelsPerByte = 8 * 64;
constexpr int64_t kArithmeticPixelsPerByte = kHuffmanPixelsPerByte * 64;
// A progressive file reads every scan over the whole picture: the scans
// times the pixels stay within this many pixel passes.
constexpr int64_t kMaxScanWork = 24 * kCaDecodeMaxPixels;

// The library calls this while it decodes. ERREXIT does not return, so decoding ends at the
// current jump point; the code passed only feeds a message that is dropped.
void CheckScans(j_common_ptr cinfo) {
  auto* limit = reinterpret_cast<CA_JpgScanLimit*>(cinfo->progress);
  if (cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > limit->maxScans)
    ERREXIT(cinfo, JERR_NOT_COMPILED);
}

// Inverted (Adobe) CMYK to B, G, R, 255 in place.
void CmykRowToBgr(uint8_t* row, int width) {
  for (int x = 0; x < width; ++x, row += 4) {
    // The four inks are copied out first, since the same bytes are overwritten below. Inverted,
    // 255 means no ink, so c = 255 with k = 128 gives a red of 128.
    const uint32_t c = row[0], m = row[1], y = row[2], k = row[3];
    row[0] = static_cast<uint8_t>(CA_Div255(y * k));
    row[1] = static_cast<uint8_t>(CA_Div255(m * k));
    row[2] = static_cast<uint8_t>(CA_Div255(c * k));
    row[3] = 255;
  }
}

// Writes a grey or 24-bit bitmap; no destructible objects live here, as
// libjpeg may jump back into this frame.
int WriteJpeg(const CCA_Dib* dib, ICA_StreamWriter* writer) {
  jpeg_compress_struct info;
  CA_JpgErrorMgr error;
  // Zeroed so that jpeg_destroy_compress finds no memory manager to free if creation itself fails
  // and jumps.
  std::memset(&info, 0, sizeof(info));
  info.err = jpeg_std_error(&error.pub);
  error.pub.error_exit = ErrorExit;
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&info);
    return 0;
  }
  jpeg_create_compress(&info);
  AttachSink(&info, writer);
  info.image_width = static_cast<JDIMENSION>(dib->GetWidth());
  info.image_height = static_cast<JDIMENSION>(dib->GetHeight());
  const bool colour = dib->GetBPP() == 24;
  info.input_components = colour ? 3 : 1;
  info.in_color_space = colour ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_set_defaults(&info);
  // The rows are B, G, R: libjpeg-turbo swaps them while converting.
  if (colour) info.in_color_space = JCS_EXT_BGR;
  jpeg_set_quality(&info, 94, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = dib->GetScanline(static_cast<int>(info.next_scanline));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return 1;
}

}  // namespace

CCA_JpgDecoder::~CCA_JpgDecoder() { Destroy(); }

// Also the error path of LoadStream and GetBitmap, so it copes with either stage: m_created tells
// whether the library has anything to free, and a half-filled bitmap goes too. Afterwards width
// and height read as 0.
void CCA_JpgDecoder::Destroy() {
  if (m_created) jpeg_destroy_decompress(&m_info);
  m_created = false;
  m_headerRead = false;
  delete m_bitmap;
  m_bitmap = nullptr;
}

int CCA_JpgDecoder::LoadStream(ICA_StreamReader* reader, int restorePosition) {
  if (!reader || m_created) return 0;
  KeepReader(reader, restorePosition);
  m_info.err = jpeg_std_error(&m_error.pub);
  m_error.pub.error_exit = ErrorExit;
  if (setjmp(m_error.jump)) {
    Destroy();
    return 0;
  }
  jpeg_create_decompress(&m_info);
  m_created = true;
  m_info.mem->max_memory_to_use = static_cast<long>(kCaJpegMaxMemory);
  // Measured before the header is read, because reading moves the position.
  const int64_t present = int64_t(reader->GetSize()) - reader->GetPosition();
  AttachSource(&m_info, reader);
  jpeg_read_header(&m_info, TRUE);
  int format;
  switch (m_info.out_color_space) {
    case JCS_GRAYSCALE:
      format = CA_DIB_INDEX8;
      break;
    case JCS_RGB:
      format = CA_DIB_RGB;
      break;
    case JCS_CMYK:
      format = CA_DIB_RGB32;
      break;
    default:
      format = 0;
  }
  // The size is checked before anything is decoded: within the ceiling,
  // and within reach of the bytes the file holds.
  const int64_t pixels = int64_t(m_info.image_width) * m_info.image_height;
  // At 512 pixels a byte, 2000 bytes can stand for at most 1,024,000 pixels, too few for a Huffman
  // picture of 2000 x 1000.
  const int64_t perByte = m_info.arith_code ? kArithmeticPixelsPerByte : kHuffmanPixelsPerByte;
  if (!format || !CA_DecodeSizeFits(m_info.image_width, m_info.image_height, format) ||
      !CA_DataCouldCover(present, perByte, pixels)) {
    Destroy();
    return 0;
  }
  m_scanLimit.pub.progress_monitor = CheckScans;
  // A picture at the pixel ceiling gets 24 scans, one of a quarter the size 96. The inner max
  // avoids dividing by zero, the outer allows at least one scan.
  m_scanLimit.maxScans = static_cast<int>(std::max<int64_t>(1, kMaxScanWork / std::max<int64_t>(1, pixels)));
  m_info.progress = &m_scanLimit.pub;
  m_headerRead = true;
  return 1;
}

int CCA_JpgDecoder::GetWidth() { return m_headerRead ? static_cast<int>(m_info.image_width) : 0; }

int CCA_JpgDecoder::GetHeight() { return m_headerRead ? static_cast<int>(m_info.image_height) : 0; }

void CCA_JpgDecoder::GetResolution(int* xDpi, int* yDpi) {
  int x = 0, y = 0;
  if (m_headerRead && m_info.density_unit == 1) {
    x = m_info.X_density;
    y = m_info.Y_density;
  } else if (m_headerRead && m_info.density_unit == 2) {
    const double perCm = static_cast<double>(0.39370078f);
    // 118 dots per cm / 0.3937 is 299.7, which rounds to 300 dpi. Unit 0 gives only an aspect
    // ratio and leaves both values at 0.
    x = static_cast<int>(m_info.X_density / perCm + 0.5);
    y = static_cast<int>(m_info.Y_density / perCm + 0.5);
  }
  if (xDpi) *xDpi = x;
  if (yDpi) *yDpi = y;
}

CCA_Dib* CCA_JpgDecoder::GetBitmap() {
  if (!m_headerRead || m_bitmap) return nullptr;
  // The jump point set in LoadStream ended with that call, so a new one is needed. The bitmap
  // under way is a member, not a local, so that Destroy can free it after a jump.
  if (setjmp(m_error.jump)) {
    Destroy();
    return nullptr;
  }
  // What is neither grey nor RGB here is CMYK, as LoadStream refused the rest; its four bytes a
  // pixel fit the 32-bit rows and are converted in place.
  int format = CA_DIB_RGB32;
  if (m_info.out_color_space == JCS_GRAYSCALE) {
    format = CA_DIB_INDEX8;
  } else if (m_info.out_color_space == JCS_RGB) {
    format = CA_DIB_RGB;
    m_info.out_color_space = JCS_EXT_BGR;  // rows arrive as B, G, R
  }
  // libjpeg hands out every row, also from a cut-off file, so the pixels
  // need no clearing first.
  m_bitmap = new CCA_Dib();
  if (!m_bitmap->CreateForRows(static_cast<int>(m_info.image_width), static_cast<int>(m_info.image_height),
                               format)) {
    Destroy();
    return nullptr;
  }
  jpeg_start_decompress(&m_info);
  while (m_info.output_scanline < m_info.output_height) {
    JSAMPROW row = m_bitmap->GetScanline(static_cast<int>(m_info.output_scanline));
    jpeg_read_scanlines(&m_info, &row, 1);
    if (format == CA_DIB_RGB32) CmykRowToBgr(row, m_bitmap->GetWidth());
  }
  jpeg_finish_decompress(&m_info);
  // Clearing the member hands the bitmap to the caller; otherwise the destructor would delete it.
  CCA_Dib* done = m_bitmap;
  m_bitmap = nullptr;
  return done;
}

int CCA_JpgEncoder::Encode(CCA_Dib* bitmap, ICA_StreamWriter* writer) {
  if (!bitmap || !writer || !bitmap->GetBuffer()) return 0;
  // Held here rather than in WriteJpeg, whose jumps stay within its own frame, so the converted
  // copy is still freed after an error.
  std::unique_ptr<CCA_Dib> flat;
  const CCA_Dib* source = bitmap;
  if (bitmap->GetBPP() == 32) {
    flat.reset(bitmap->CloneConvert(CA_DIB_RGB));
    if (!flat) return 0;
    source = flat.get();
  }
  const bool grey = source->GetBPP() == 8 && !source->GetPaletteTable();
  if (!grey && source->GetBPP() != 24) return 0;
  return WriteJpeg(source, writer);
}
