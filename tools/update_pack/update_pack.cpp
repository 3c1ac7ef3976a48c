// update_pack <folder> <ed25519-private-key.pem> <version> <out-folder>
//   Packs every file below <folder> into <out-folder>/Update.zip and writes
//   <out-folder>/UpdateInfo.xml listing them (installed at the same relative
//   path under the client folder), with version, md5, sha256 and the
//   signature the update control and the updater check. The package always
//   holds version.vm with <version> on its second line (the folder's own
//   version.vm with that line set, or a new one), so that VM_GetVersion
//   names the installed version.
// update_pack --public-key <ed25519-private-key.pem>
//   Prints the updateKey value for VMconfig.xml.
// A key is made with: openssl genpkey -algorithm ed25519 -out update-key.pem
#include "install_journal.h"
#include "update_check.h"

#include <minizip/zip.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using PKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// A missing file, a PEM that does not parse and a key of another type all give the same null key,
// so main needs one check and one message for them.
PKey LoadKey(const std::string& path) {
  PKey key(nullptr, EVP_PKEY_free);
  if (FILE* f = fopen(path.c_str(), "rb")) {
    // With neither a callback nor a passphrase passed in, OpenSSL's default prompt asks on the
    // terminal when the PEM is encrypted.
    key.reset(PEM_read_PrivateKey(f, nullptr, nullptr, nullptr));
    fclose(f);
  }
  // PublicBase64 and Sign use fixed buffers of 32 and 64 bytes, which are the Ed25519 sizes, so a
  // key of another type must not get past this point.
  if (key && EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) key.reset();
  return key;
}

// Encodes the bare 32 key bytes, without the PEM or DER wrapping; an empty result means that
// OpenSSL could not extract them.
std::string PublicBase64(EVP_PKEY* key) {
  unsigned char raw[32];
  size_t length = sizeof raw;
  if (EVP_PKEY_get_raw_public_key(key, raw, &length) != 1) return {};
  return update::EncodeBase64(std::string(reinterpret_cast<char*>(raw), length));
}

// Signs the text as it stands: Ed25519 hashes internally, so no digest is named and the one-shot
// EVP_DigestSign takes the whole message at once. Any failure gives an empty string, which main
// tests for before it writes the XML.
std::string Sign(EVP_PKEY* key, const std::string& text) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  unsigned char sig[64];
  size_t length = sizeof sig;
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key) != 1 ||
      EVP_DigestSign(ctx.get(), sig, &length, reinterpret_cast<const unsigned char*>(text.data()),
                     text.size()) != 1)
    return {};
  return update::EncodeBase64(std::string(reinterpret_cast<char*>(sig), length));
}

// Appends to `out` the paths of regular files relative to `root`, joined with forward slashes:
// a.dll inside sub becomes "sub/a.dll". `relative` is empty for the top level and grows by one
// folder name with each recursion.
void ListFiles(const std::string& root, const std::string& relative, std::vector<std::string>* out) {
  DIR* d = opendir((relative.empty() ? root : root + "/" + relative).c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    // Without this the recursion would enter the same folder again or climb above the root.
    if (name == "." || name == "..") continue;
    std::string rel = relative.empty() ? name : relative + "/" + name;
    struct stat st;
    // stat follows symbolic links, so a link to a file is listed like a file and a link to a
    // folder is descended into.
    if (stat((root + "/" + rel).c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) ListFiles(root, rel, out);
    else if (S_ISREG(st.st_mode)) out->push_back(rel);
  }
  closedir(d);
}

bool ReadWhole(const std::string& path, std::string* data) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  data->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Works in one pass over the input, so the ampersand of an inserted entity is not escaped again.
// Quotes stay as they are because main puts these values between tags, not inside attributes.
std::string XmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else out += c;
  }
  return out;
}

// `text` (version.vm) with its second line set to `version`, keeping its
// other lines and its line ends; a new file when `text` is empty.
std::string WithVersion(const std::string& text, const std::string& version) {
  if (text.empty()) return "version\r\n" + version + "\r\n";
  std::vector<std::string> lines;
  size_t start = 0;
  // Each piece keeps its own line feed, so joining the pieces gives back the input: "a\r\nb\nc"
  // splits into "a\r\n", "b\n" and, through the line after the loop, "c".
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start + 1));
  if (start < text.size()) lines.push_back(text.substr(start));
  // The first line decides the line end for whatever is written here. The text is not empty at
  // this point, so lines[0] exists.
  std::string eol = lines[0].size() >= 2 && lines[0].compare(lines[0].size() - 2, 2, "\r\n") == 0
                        ? "\r\n"
                        : "\n";
  // A single line without an end needs one before a second can follow: "x" with version 2.0
  // becomes "x\n2.0\n".
  if (lines[0].back() != '\n') lines[0] += eol;
  // An existing second line that ended the file without a line feed stays that way: "x\r\n1.0"
  // becomes "x\r\n2.0".
  if (lines.size() < 2) lines.push_back(version + eol);
  else lines[1] = version + (lines[1].back() == '\n' ? eol : "");
  std::string out;
  for (const std::string& line : lines) out += line;
  return out;
}

// Exit code 2 marks a wrong command line; the failures reported in main return 1.
int Usage() {
  std::cerr << "usage: update_pack <folder> <key.pem> <version> <out-folder>\n"
               "       update_pack --public-key <key.pem>\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--public-key") {
    PKey key = LoadKey(argv[2]);
    if (!key) return std::cerr << "not an Ed25519 private key: " << argv[2] << "\n", 1;
    std::cout << PublicBase64(key.get()) << "\n";
    return 0;
  }
  if (argc != 5) return Usage();
  std::string folder = argv[1], version = argv[3], out = argv[4];
  PKey key = LoadKey(argv[2]);
  if (!key) return std::cerr << "not an Ed25519 private key: " << argv[2] << "\n", 1;
  std::vector<std::string> files;
  ListFiles(folder, "", &files);
  // This check comes before the zip is created, so a refused folder leaves an earlier package in
  // the out-folder untouched.
  for (const auto& f : files)
    if (update::IsUpdaterStatePath(f))
      return std::cerr << "refused: " << f << " is the updater's own file\n", 1;
  std::string versionFile;
  // The paths are relative, so this matches a version.vm at the top of the folder and not one such
  // as "sub/version.vm".
  bool hasVersionFile = std::find(files.begin(), files.end(), "version.vm") != files.end();
  if (hasVersionFile && !ReadWhole(folder + "/version.vm", &versionFile))
    return std::cerr << "cannot read " << folder << "/version.vm\n", 1;
  if (!hasVersionFile) files.push_back("version.vm");
  versionFile = WithVersion(versionFile, version);
  // readdir gives names in no defined order; sorting fixes both the order in the archive and the
  // fileName_ numbers. It follows the push_back above so that an added version.vm is sorted in
  // too.
  std::sort(files.begin(), files.end());
  std::string zipPath = out + "/Update.zip";
  zipFile zip = zipOpen64(zipPath.c_str(), APPEND_STATUS_CREATE);
  if (!zip) return std::cerr << "cannot create " << zipPath << "\n", 1;
  bool ok = true;
  for (const auto& f : files) {
    std::string data;
    // Left at zero, so the files' own times are not carried into the archive.
    zip_fileinfo info = {};
    if (f == "version.vm") data = versionFile;
    // Once one step fails, `ok` stays false and the short circuit skips the remaining files, while
    // the loop still runs out and the archive is closed below.
    ok = ok && (f == "version.vm" || ReadWhole(folder + "/" + f, &data)) &&
         zipOpenNewFileInZip(zip, f.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                             Z_DEFAULT_COMPRESSION) == ZIP_OK &&
         zipWriteInFileInZip(zip, data.data(), static_cast<unsigned>(data.size())) == ZIP_OK &&
         zipCloseFileInZip(zip) == ZIP_OK;
  }
  // zipClose stands first so that it also runs after a failed entry. It writes the central
  // directory, so the hashes below can be taken only after it.
  if (zipClose(zip, nullptr) != ZIP_OK || !ok) return std::cerr << "cannot write " << zipPath << "\n", 1;

  // The order of these pairs is the order of the signed lines, so changing it changes the
  // signature.
  std::vector<std::pair<std::string, std::string>> entries = {
      {"version", version},
      {"md5", update::Md5OfFile(zipPath)},
      {"sha256", update::Sha256OfFile(zipPath)},
      {"fileTotal", std::to_string(files.size())}};
  for (size_t i = 0; i < files.size(); ++i) {
    std::string windows = files[i];
    // The manifest uses Windows separators while the archive entry keeps forward slashes:
    // "sub/a.dll" is listed as "sub\a.dll".
    std::replace(windows.begin(), windows.end(), '/', '\\');
    // Numbering starts at 1, so the last number equals fileTotal.
    entries.emplace_back("fileName_" + std::to_string(i + 1), windows);
    entries.emplace_back("filePath_" + std::to_string(i + 1), windows);
  }
  // The signed text is the parsed values, so values are written escaped.
  std::string text, xml = "<?xml version=\"1.0\" ?>\n<UpdateInfo>\n";
  for (const auto& e : entries) {
    // A value "a&b" is signed as "a&b" but stored as "a&amp;b", which a parser turns back into the
    // signed form.
    text += e.first + "=" + e.second + "\n";
    xml += "    <config name=\"" + e.first + "\">" + XmlEscape(e.second) + "</config>\n";
  }
  std::string signature = Sign(key.get(), text);
  if (signature.empty()) return std::cerr << "signing failed\n", 1;
  xml += "    <config name=\"signature\">" + signature + "</config>\n</UpdateInfo>\n";
  std::ofstream info(out + "/UpdateInfo.xml", std::ios::binary);
  info << xml;
  // Flushing here brings out errors of the buffered write, and of a failed open, before success is
  // returned.
  if (!info.flush()) return std::cerr << "cannot write UpdateInfo.xml\n", 1;
  return 0;
}
