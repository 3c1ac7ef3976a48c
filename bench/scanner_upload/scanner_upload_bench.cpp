// UploadPicMulti of 20 one-megabyte JPEGs to the loopback test server,
// beside a bare libcurl curl_mime post of the same files with the same
// parts. Reports the ratio ours / bare.
#include <benchmark/benchmark.h>
#include <ck_bench/side_by_side.h>
#include <ck_sim/http_sim_server.h>
#include <curl/curl.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "module_state.h"
#include "picture_records.h"
#include "transfer_methods.h"

#include <w32/path.h>
#include <w32/unicode.h>

namespace {

constexpr int kCount = 20;
constexpr size_t kFileBytes = 1 << 20;

// A JPEG-headed megabyte of noise: the upload sends bytes, it never decodes.
std::string OneMegabyteJpeg(unsigned seed) {
  std::string bytes(kFileBytes, '\0');
  std::mt19937 random(seed);
  // Each draw is cut to its low byte. Seeding by the file's index makes the files differ from one
  // another yet stay the same from run to run.
  for (auto& b : bytes) b = static_cast<char>(random());
  const unsigned char soi[] = {0xFF, 0xD8, 0xFF, 0xE0}, eoi[] = {0xFF, 0xD9};
  bytes.replace(0, 4, reinterpret_cast<const char*>(soi), 4);
  bytes.replace(bytes.size() - 2, 2, reinterpret_cast<const char*>(eoi), 2);
  return bytes;
}

// libcurl takes a return value other than the full size as a write error and aborts the transfer,
// so the whole count is claimed though nothing is stored.
size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

// The same form, sent by libcurl alone.
void BarePost(const std::string& url, const std::vector<std::string>& hostPaths) {
  CURL* e = curl_easy_init();
  curl_mime* form = curl_mime_init(e);
  const char* const fields[] = {"sysid", "aab301", "yab003", "loginid", "busitype"};
  for (int i = 0; i < 5; ++i) {
    curl_mimepart* part = curl_mime_addpart(form);
    curl_mime_name(part, fields[i]);
    std::string value = std::to_string(i + 1);
    // curl_mime_data copies the bytes, so the value may go out of scope before the form is sent.
    // The values 1 to 5 equal the ones put in m_uploadParam after the address.
    curl_mime_data(part, value.data(), value.size());
    curl_mime_type(part, "text");
  }
  for (const auto& path : hostPaths) {
    std::string base = path.substr(path.rfind('/') + 1);
    curl_mimepart* part = curl_mime_addpart(form);
    curl_mime_name(part, "sendfile");
    curl_mime_filedata(part, path.c_str());
    curl_mime_filename(part, base.c_str());
    part = curl_mime_addpart(form);
    curl_mime_name(part, base.c_str());
    curl_mime_data(part, base.data(), base.size());
  }
  curl_mimepart* part = curl_mime_addpart(form);
  curl_mime_name(part, "submit");
  curl_mime_data(part, "send", CURL_ZERO_TERMINATED);
  // An Expect header with no value stops libcurl from sending Expect: 100-continue, which could
  // make a large post wait for an interim answer before its body goes out.
  curl_slist* headers = curl_slist_append(nullptr, "Expect:");
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(e, CURLOPT_MIMEPOST, form);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Discard);
  curl_easy_perform(e);
  curl_slist_free_all(headers);
  curl_mime_free(form);
  curl_easy_cleanup(e);
}

void UploadPicMulti(benchmark::State& state) {
  // The control's C:\ lives under W32_ROOT; keep it in the scratch folder.
  static const std::string root = ck_bench::ScratchPath("root");
  // Set before the first ToHostPath call, so that the folder and the files land under this root.
  setenv("W32_ROOT", root.c_str(), 1);
  curl_global_init(CURL_GLOBAL_ALL);
  std::filesystem::create_directories(w32::ToHostPath(std::string("C:\\VMTemp")));

  ck_sim::HttpSimServer server;
  server.SetPathResponse("/upload", {.body = "{\"success\":true}"});
  velmora::Pictures() = velmora::PictureLists{};
  std::vector<std::string> hostPaths;
  for (int i = 0; i < kCount; ++i) {
    std::wstring path = L"C:\\VMTemp\\p" + std::to_wstring(i) + L".jpg";
    hostPaths.push_back(w32::ToHostPath(path));
    std::ofstream(hostPaths.back(), std::ios::binary) << OneMegabyteJpeg(i);
    velmora::PictureRecord r;
    r.name = path;
    r.path = path;
    r.typeTag = L"T[" + std::to_wstring(i) + L"]";
    r.state = 1;
    r.id = i;
    velmora::Pictures().pictures.push_back(r);
  }
  const std::string url = server.Url("/upload");
  velmora::theApp.m_uploadParam = {w32::Utf8ToWide(url), L"1", L"2", L"3", L"4", L"5"};

  int result = 0;
  ck_bench::Compare(state, [&] { result = velmora::UploadPicMulti(); }, [&] { BarePost(url, hostPaths); });
  if (result != 0) state.SkipWithError("the upload failed");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kCount * kFileBytes);
}
BENCHMARK(UploadPicMulti)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
