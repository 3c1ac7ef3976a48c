// tdla32_sim: publishes simulated terminals on the socket HID backend, for
// two-process tests and for trying the library by hand.
//
//   tdla32_sim --dir DIR [--count N] [--script FILE] [--journal FILE]
//
// Serves N terminals as DIR/tdla32-<i>.hid (point W32_VIRTUAL_HID at DIR),
// says "ready" on stdout, and runs until stdin closes or SIGTERM. The
// script (key = value lines, README.md) sets the card; the journal file
// gets every report.
#include "script.h"

#include <hidkit/socket_server.h>
#include <tdla32_sim/terminal.h>

#include <w32/unicode.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A handler may interrupt any code, so it only sets this flag; the loop in main does the stopping.
volatile sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

// An empty path gives the default card. Text keys that are absent keep the defaults of Script, and
// the numeric fallbacks below repeat those defaults, so a change to one needs the other.
tdla32sim::Script ScriptFrom(const std::string& path) {
  tdla32sim::Script s;
  if (path.empty()) return s;
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  standin::Script k = standin::Script::Parse(text);
  auto wide = [&](const char* key, std::wstring* out) {
    if (k.Has(key)) *out = w32::Utf8ToWide(k.Text(key));
  };
  s.idCardPresent = k.Int("id_card", 1) != 0;
  wide("name", &s.idCard.name);
  wide("sex", &s.idCard.sex);
  wide("nation", &s.idCard.nation);
  wide("birth", &s.idCard.birth);
  wide("address", &s.idCard.address);
  wide("id_number", &s.idCard.idNumber);
  wide("authority", &s.idCard.authority);
  wide("valid_from", &s.idCard.validFrom);
  wide("valid_to", &s.idCard.validTo);
  if (k.Has("photo_seed")) s.idCard.picture = card_photo::SamplePicture(static_cast<int>(k.Int("photo_seed", 1)));
  // Handled after `photo_seed`, so a bitmap wins when both are given. One that cannot be decoded
  // leaves the picture as it was.
  if (k.Has("photo")) {
    std::ifstream bmp(k.Text("photo"), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(bmp)), std::istreambuf_iterator<char>());
    card_photo::Picture p;
    if (card_photo::FromBitmapFile(bytes.data(), bytes.size(), &p)) s.idCard.picture = p;
  }
  s.answerLength = static_cast<size_t>(k.Int("answer_length", 0));
  s.wtxRounds = static_cast<int>(k.Int("wtx_rounds", 0));
  s.slowPolls = static_cast<int>(k.Int("slow_polls", 0));
  s.stallWrites = static_cast<int>(k.Int("stall_writes", 0));
  s.stallReads = static_cast<int>(k.Int("stall_reads", 0));
  s.pinStartStatus = static_cast<uint8_t>(k.Int("pin_start_status", 0));
  // Each 0x00 entry is one "nothing yet" poll: `pin_empty_polls` = 3 gives three of them before
  // the keys.
  s.pinPollStatuses.assign(static_cast<size_t>(k.Int("pin_empty_polls", 0)), 0x00);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir, scriptPath, journal;
  int count = 1;
  // Options are read in pairs, so a last option without a value is ignored, and an unknown one is
  // skipped with its value.
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--dir") dir = argv[i + 1];
    else if (a == "--count") count = atoi(argv[i + 1]);
    else if (a == "--script") scriptPath = argv[i + 1];
    else if (a == "--journal") journal = argv[i + 1];
  }
  // atoi yields 0 for text that is not a number, so a bad count ends here too.
  if (dir.empty() || count < 1) {
    fprintf(stderr, "usage: tdla32_sim --dir DIR [--count N] [--script FILE] [--journal FILE]\n");
    return 2;
  }
  signal(SIGTERM, OnSignal);
  signal(SIGINT, OnSignal);
  // Writing to a client that has gone then fails with an error instead of killing the process.
  signal(SIGPIPE, SIG_IGN);
  std::vector<std::shared_ptr<tdla32sim::Terminal>> terminals;
  std::vector<std::unique_ptr<hidkit::SocketServer>> servers;
  for (int i = 1; i <= count; ++i) {
    // The script is read again for each terminal, so each has its own state; the journal file is
    // shared.
    auto t = std::make_shared<tdla32sim::Terminal>(ScriptFrom(scriptPath));
    if (!journal.empty()) t->SetJournalFile(journal);
    auto server = std::make_unique<hidkit::SocketServer>(dir + "/tdla32-" + std::to_string(i) + ".hid", t);
    if (!server->ok()) {
      fprintf(stderr, "tdla32_sim: cannot listen in %s\n", dir.c_str());
      return 1;
    }
    terminals.push_back(t);
    servers.push_back(std::move(server));
  }
  // Printed only once all the sockets listen, and flushed because a piped stdout is buffered and
  // the parent may be waiting for this line.
  printf("ready\n");
  fflush(stdout);
  char buf[64];
  while (!g_stop) {
    pollfd p{0, POLLIN, 0};
    // The 200 ms limit bounds the delay when a signal lands between the test of `g_stop` and the
    // poll.
    if (poll(&p, 1, 200) > 0) {
      ssize_t n = read(0, buf, sizeof(buf));
      // Input is discarded; only its end, or a read error, stops the program.
      if (n <= 0) break;
    }
  }
  // The servers go first, while `terminals` still holds the devices they serve.
  servers.clear();
  return 0;
}
