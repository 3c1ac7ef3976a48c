/*
 * Writes into a temporary file beside the target and renames it over the target on Commit, so the
 * old content stays in place until the new is complete. A null m_file means that opening failed or
 * the writer is finished, and writes then return false. A failed write or flush sets m_failed,
 * after which Commit removes the temporary file. The destructor commits unless m_failed is set, so
 * output to be abandoned needs Discard first.
 */
#include "base/cca_file_stream_writer.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

CCA_FileStreamWriter::CCA_FileStreamWriter(const std::string& hostPath) : m_target(hostPath) {
  struct stat st;
  const bool exists = ::stat(hostPath.c_str(), &st) == 0;
  // A rename depends on the folder's permissions, not the target's, so a read-only target has to
  // be refused here.
  if (exists && (S_ISDIR(st.st_mode) || ::access(hostPath.c_str(), W_OK) != 0)) return;
  for (int attempt = 0; attempt < 16 && !m_file; ++attempt) {
    uint32_t r = 0;
    if (getrandom(&r, sizeof r, 0) != sizeof r) r = static_cast<uint32_t>(::getpid()) * 2654435761u + attempt;
    // A short name in the target's folder, so that a target name near the
    // length limit still gets its temporary file and the rename stays
    // within one file system.
    char name[32];
    std::snprintf(name, sizeof name, ".~pemdar%08x.tmp", r);
    const size_t slash = hostPath.rfind('/');
    std::string temp = (slash == std::string::npos ? std::string() : hostPath.substr(0, slash + 1)) + name;
    // O_EXCL makes the open fail if the name is taken. Only that case tries another name, up to 16
    // times; other errors leave the writer closed.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return;
    }
    // The rename puts a new file in the old one's place, so the old mode bits are carried over.
    if (exists) (void)::fchmod(fd, st.st_mode & 07777);
    m_file = ::fdopen(fd, "wb");
    if (!m_file) {
      ::close(fd);
      ::unlink(temp.c_str());
      return;
    }
    m_temp = temp;
  }
}

CCA_FileStreamWriter::~CCA_FileStreamWriter() {
  if (!m_file) return;
  if (m_failed)
    Discard();
  else
    Commit();
}

int CCA_FileStreamWriter::GetSize() {
  if (!m_file) return 0;
  long pos = std::ftell(m_file);
  // Measures by seeking to the end, then returns to the saved position so that writing continues
  // where it was.
  std::fseek(m_file, 0, SEEK_END);
  long end = std::ftell(m_file);
  std::fseek(m_file, pos, SEEK_SET);
  return end < 0 || end > INT32_MAX ? -1 : static_cast<int>(end);
}

int CCA_FileStreamWriter::GetPosition() {
  if (!m_file) return 0;
  long pos = std::ftell(m_file);
  return pos > INT32_MAX ? -1 : static_cast<int>(pos);
}

bool CCA_FileStreamWriter::SetPosition(int position) {
  if (!m_file || position < 0) return false;
  return std::fseek(m_file, position, SEEK_SET) == 0;
}

bool CCA_FileStreamWriter::WriteBlock(const void* bytes, int count) {
  if (!m_file || count < 0) return false;
  if (count == 0) return true;
  if (std::fwrite(bytes, 1, static_cast<size_t>(count), m_file) != static_cast<size_t>(count)) {
    m_failed = true;
    return false;
  }
  return true;
}

bool CCA_FileStreamWriter::Flush() {
  if (!m_file) return false;
  if (std::fflush(m_file) != 0) {
    m_failed = true;
    return false;
  }
  return true;
}

bool CCA_FileStreamWriter::Commit() {
  if (!m_file) return false;
  // The data is forced to disk before the rename, so that a crash doesn't leave the target's name
  // on incomplete content.
  bool ok = !m_failed && std::fflush(m_file) == 0 && ::fsync(fileno(m_file)) == 0;
  // Closed even after a failure, and a close error also prevents the rename.
  if (std::fclose(m_file) != 0) ok = false;
  m_file = nullptr;
  if (ok && ::rename(m_temp.c_str(), m_target.c_str()) == 0) return true;
  ::unlink(m_temp.c_str());
  return false;
}

void CCA_FileStreamWriter::Discard() {
  if (!m_file) return;
  std::fclose(m_file);
  m_file = nullptr;
  ::unlink(m_temp.c_str());
}
