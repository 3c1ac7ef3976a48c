// Writer into a file. The bytes go to a new file beside the target, which
// Commit puts in place with one rename (after flushing it to disk); until
// then the target keeps its old content, so a failed or interrupted save
// never destroys a good file, and a package can be saved over the file it
// is still being read from.
//
// Destroying the writer without Commit or Discard commits when every write
// succeeded, so code that writes, flushes and closes works as before; after
// a failed write or Discard the target is left as it was.
#pragma once

#include <cstdio>
#include <string>

#include "base/cca_object.h"
#include "base/ica_stream_writer.h"

class CCA_FileStreamWriter : public CCA_Object, public ICA_StreamWriter {
 public:
  // Creates the temporary file for hostPath; IsOpen() tells whether that
  // worked (a missing folder, or a target that may not be written, fails).
  explicit CCA_FileStreamWriter(const std::string& hostPath);
  ~CCA_FileStreamWriter() override;
  bool IsOpen() const { return m_file != nullptr; }

  int GetSize() override;
  int GetPosition() override;
  bool SetPosition(int position) override;
  bool WriteBlock(const void* bytes, int count) override;
  bool Flush() override;
  bool Commit() override;
  void Discard() override;

 private:
  std::string m_target;
  std::string m_temp;
  FILE* m_file = nullptr;
  bool m_failed = false;
};
