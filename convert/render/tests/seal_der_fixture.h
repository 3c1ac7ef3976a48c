// Seal and signed-value structures written as openssl genconf text and made
// into DER by `openssl asn1parse -genconf` in a scratch folder.
#pragma once

#include <ck_test/test_env.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace sealtest {

// Facts a fixture varies.
struct SealFacts {
  // Numbers are held as text because they are pasted unchanged into the genconf lines. The picture
  // hex needs an even number of digits, or openssl rejects the whole text.
  std::string pictureType = "png";
  std::string pictureHex = "89504E470D0A1A0A0000";  // PNG signature and two bytes
  std::string width = "40";
  std::string height = "30";
  std::string headerVersion = "4";
  // 3 gives header, esid and property; 4 adds the picture, 5 the extensions and 6 a trailing
  // string.
  int infoElements = 4;  // 3 .. 6
};

// Element order in the DER follows line order within a section, and the key names are mere labels.
// Every addition to info must therefore come before the next bracketed heading. Sections that
// nothing refers to, such as picture at 3 elements, are ignored.
inline std::string SealSections(const SealFacts& f) {
  std::string info = "[info]\nheader=SEQUENCE:header\nesid=IA5STRING:ES0001\n";
  if (f.infoElements >= 4) info += "property=SEQUENCE:property\npicture=SEQUENCE:picture\n";
  else info += "property=SEQUENCE:property\n";
  if (f.infoElements >= 5) info += "ext=SEQUENCE:exts\n";
  if (f.infoElements >= 6) info += "more=IA5STRING:extra\n";
  // FORMAT:HEX turns the digits into bytes; without it their characters would be stored. The
  // signature is a fixed value, not computed over info.
  return "[seal]\ninfo=SEQUENCE:info\nsign=SEQUENCE:sign\n" + info +
         "[header]\nid=IA5STRING:ES\nversion=INTEGER:" + f.headerVersion + "\nvid=IA5STRING:V1\n"
         "[property]\ntype=INTEGER:1\nname=UTF8String:Seal\ncerts=SEQUENCE:certs\n"
         "created=GENERALIZEDTIME:20200101000000Z\nstart=GENERALIZEDTIME:20200101000000Z\n"
         "end=GENERALIZEDTIME:20300101000000Z\n"
         "[certs]\nc1=FORMAT:HEX,OCTETSTRING:0A\nc2=FORMAT:HEX,OCTETSTRING:0B\n"
         "[picture]\ntype=IA5STRING:" + f.pictureType + "\ndata=FORMAT:HEX,OCTETSTRING:" + f.pictureHex +
         "\nwidth=INTEGER:" + f.width + "\nheight=INTEGER:" + f.height + "\n"
         "[exts]\ne1=SEQUENCE:ext1\ne2=SEQUENCE:ext2\n"
         "[ext1]\nid=OID:1.2.3.1\ncritical=BOOLEAN:TRUE\nvalue=FORMAT:HEX,OCTETSTRING:01\n"
         "[ext2]\nid=OID:1.2.3.2\ncritical=BOOLEAN:FALSE\nvalue=FORMAT:HEX,OCTETSTRING:02\n"
         "[sign]\ncert=FORMAT:HEX,OCTETSTRING:3000\nalg=OID:1.2.156.10197.1.501\nsig=FORMAT:HEX,BITSTRING:00FF\n";
}

// The asn1 line names the root and must stand before the first section heading.
inline std::string SealConf(const SealFacts& f) { return "asn1=SEQUENCE:seal\n" + SealSections(f); }

// Nests the same seal inside tbs, which works because SealSections leaves out the root line.
inline std::string SignedValueConf(const SealFacts& f) {
  return "asn1=SEQUENCE:sv\n[sv]\ntbs=SEQUENCE:tbs\nsig=FORMAT:HEX,BITSTRING:00AA\n"
         "[tbs]\nversion=INTEGER:4\nseal=SEQUENCE:seal\ntime=GENERALIZEDTIME:20240101000000Z\n"
         "hash=FORMAT:HEX,BITSTRING:0011\nprop=IA5STRING:/Doc_0/Signs/Sign_0/Signature.xml\n"
         "cert=FORMAT:HEX,OCTETSTRING:3000\nalg=OID:1.2.156.10197.1.501\n" +
         SealSections(f);
}

// DER of the genconf text; empty when openssl fails.
inline std::vector<uint8_t> Der(const std::string& conf) {
  // Numbers the files so that repeated calls in one process never share a name.
  static int counter = 0;
  const std::string dir = ck_test::MakeTempDir("sealder");
  const std::string in = dir + "/c" + std::to_string(++counter) + ".cnf";
  const std::string out = in + ".der";
  // The temporary stream closes at the end of this statement, so the text is on disk before
  // openssl reads it.
  std::ofstream(in) << conf;
  const std::string cmd = "openssl asn1parse -genconf '" + in + "' -out '" + out + "' -noout >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return {};
  std::ifstream file(out, std::ios::binary);
  // Stream buffer iterators copy every byte, including those that formatted reading would skip as
  // whitespace.
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

}  // namespace sealtest
