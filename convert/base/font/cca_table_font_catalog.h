// A font catalogue over a fixed table of fonts and files, so that the font
// mapper can be run against known fonts whatever is installed. It keeps
// every request it was asked to match.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/font/ica_font_catalog.h"

struct CA_TableFont {
  std::string family;
  std::string style;  // "Regular", "Bold", "Italic", "Bold Italic"
  int weight = 400;
  bool italic = false;
  std::string file;   // a file added with AddFile
  int faceIndex = 0;
};

class CCA_TableFontCatalog : public ICA_FontCatalog {
 public:
  void AddFile(const std::string& name, const std::string& bytes) { m_files[name] = bytes; }
  void AddFont(const CA_TableFont& font) { m_fonts.push_back(font); }
  // The family chosen for a character set when no family matches the
  // request; without one the first font of the table.
  void SetFallback(int charset, const std::string& family) { m_fallbacks[charset] = family; }

  const std::vector<CA_FontRequest>& Requests() const { return m_requests; }
  int ReadCount() const { return m_reads; }

  std::vector<std::string> ListFamilies() override;
  std::vector<std::string> ListStyles(const std::string& family) override;
  // The font whose family and style make the requested name, else the
  // fonts of the requested family (ignoring case), else of the character
  // set's fallback family; among them the nearest in slant, then weight.
  bool Match(const CA_FontRequest& request, CA_FontMatch* match) override;
  uint8_t* ReadFontFile(const CA_FontMatch& match, int* size) override;

 private:
  std::vector<CA_TableFont> m_fonts;
  std::map<std::string, std::string> m_files;
  std::map<int, std::string> m_fallbacks;
  std::vector<CA_FontRequest> m_requests;
  int m_reads = 0;
};
