/*
 * Walks a length-prefixed NDEF message record by record and joins the text it finds into one
 * string. Each pass reads the header fields, checks that type, ID and payload fit in what remains,
 * and moves on before looking at the payload, so a skipped record cannot stall the loop. Text is
 * converted from UTF-8 to the ANSI code page.
 */
#include "ndef.h"

#include <w32/text.h>

#include <string_view>

namespace tdla32 {

namespace {

// The URI identifier codes 0x01-0x23 of the NFC Forum URI record.
const char* const kUriPrefixes[] = {
    "http://www.", "https://www.", "http://", "https://", "tel:", "mailto:", "ftp://anonymous:anonymous@",
    "ftp://ftp.", "ftps://", "sftp://", "smb://", "nfs://", "ftp://", "dav://", "news:", "telnet://", "imap:",
    "rtsp://", "urn:", "pop:", "sip:", "sips:", "tftp:", "btspp://", "btl2cap://", "btgoep://", "tcpobex://",
    "irdaobex://", "file://", "urn:epc:id:", "urn:epc:tag:", "urn:epc:pat:", "urn:epc:raw:", "urn:epc:", "urn:nfc:"};

std::string Ansi(const uint8_t* bytes, size_t n) {
  if (n == 0) return {};
  return w32::WideToMultiByte(
      w32::MultiByteToWide(std::string_view(reinterpret_cast<const char*>(bytes), n), 65001));
}

}  // namespace

std::string NdefText(const uint8_t* memory, size_t size) {
  std::string text;
  if (!memory || size < 2) return text;
  const size_t end = std::min<size_t>(NdefExtent(memory, size), size);
  size_t at = 2;
  while (at < end) {
    const uint8_t header = memory[at++];
    if (at >= end) break;
    const size_t typeLength = memory[at++];
    size_t payloadLength = 0;
    // The short-record flag: the payload length is one byte when set, otherwise four bytes, high
    // byte first.
    if (header & 0x10) {
      if (at >= end) break;
      payloadLength = memory[at++];
    } else {
      if (end - at < 4) break;
      payloadLength = (size_t{memory[at]} << 24) | (size_t{memory[at + 1]} << 16) | (size_t{memory[at + 2]} << 8) |
                      memory[at + 3];
      at += 4;
    }
    size_t idLength = 0;
    if (header & 0x08) {
      if (at >= end) break;
      idLength = memory[at++];
    }
    // Each length is subtracted only after it is known to fit, so the unsigned differences cannot
    // wrap.
    if (typeLength > end - at || idLength > end - at - typeLength ||
        payloadLength > end - at - typeLength - idLength)
      break;  // the record runs past the message
    const std::string type(reinterpret_cast<const char*>(memory + at), typeLength);
    const uint8_t* payload = memory + at + typeLength + idLength;
    at += typeLength + idLength + payloadLength;
    if (payloadLength == 0) continue;
    if (type == "T") {
      // The low six bits give the language code's length; for "en" that is 2, so the text starts
      // at payload[3].
      const size_t language = payload[0] & 0x3F;
      if (language + 1 > payloadLength) continue;
      if (language == 2 && payload[1] == 'e' && payload[2] == 'n')
        text += Ansi(payload + 1 + language, payloadLength - 1 - language);
    } else if (type == "U") {
      const uint8_t code = payload[0];
      if (code >= 0x01 && code <= 0x23) text += kUriPrefixes[code - 1];
      text += Ansi(payload + 1, payloadLength - 1);
    }
  }
  return text;
}

}  // namespace tdla32
