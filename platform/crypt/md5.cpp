// advapi32 MD5Init, MD5Update, MD5Final over OpenSSL's EVP digests.
//
// OpenSSL's running state does not fit MD5_CTX, so it lives in a table
// keyed by the context's address from MD5Init to MD5Final. A new MD5Init at
// the same address (a reused stack slot) replaces what was left there.
#include <w32/crypt.h>

#include <openssl/evp.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace {

struct EvpFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using EvpContext = std::unique_ptr<EVP_MD_CTX, EvpFree>;

std::mutex g_mutex;
std::unordered_map<const MD5_CTX*, EvpContext>& Running() {
  static auto* running = new std::unordered_map<const MD5_CTX*, EvpContext>();
  return *running;
}

EVP_MD_CTX* Find(const MD5_CTX* context) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = Running().find(context);
  return it == Running().end() ? nullptr : it->second.get();
}

}  // namespace

extern "C" {

void MD5Init(MD5_CTX* context) {
  if (!context) return;
  std::memset(context, 0, sizeof *context);
  context->buf[0] = 0x67452301u;
  context->buf[1] = 0xefcdab89u;
  context->buf[2] = 0x98badcfeu;
  context->buf[3] = 0x10325476u;
  EvpContext evp(EVP_MD_CTX_new());
  if (!evp || EVP_DigestInit_ex(evp.get(), EVP_md5(), nullptr) != 1) evp.reset();
  std::lock_guard<std::mutex> lock(g_mutex);
  if (evp)
    Running()[context] = std::move(evp);
  else
    Running().erase(context);
}

void MD5Update(MD5_CTX* context, const unsigned char* input, unsigned int length) {
  if (!context || (!input && length)) return;
  EVP_MD_CTX* evp = Find(context);
  if (!evp) return;
  EVP_DigestUpdate(evp, input, length);
  uint64_t bits = (static_cast<uint64_t>(context->i[1]) << 32 | context->i[0]) + static_cast<uint64_t>(length) * 8;
  context->i[0] = static_cast<ULONG>(bits);
  context->i[1] = static_cast<ULONG>(bits >> 32);
}

void MD5Final(MD5_CTX* context) {
  if (!context) return;
  EvpContext evp;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = Running().find(context);
    if (it != Running().end()) {
      evp = std::move(it->second);
      Running().erase(it);
    }
  }
  std::memset(context->digest, 0, sizeof context->digest);
  if (!evp) return;
  unsigned int n = 0;
  unsigned char out[EVP_MAX_MD_SIZE];
  if (EVP_DigestFinal_ex(evp.get(), out, &n) == 1 && n == sizeof context->digest)
    std::memcpy(context->digest, out, n);
}

}  // extern "C"
