// The one global object of the converter library's base: it owns the
// allocator and the service objects (font engine, font mapper, font
// manager; the codec, zip and XML factories). Each export creates it at the
// start of its work and destroys it at the end; code reaches the services
// through CCA_Context::Get().
//
// The context never changes the process's locale: case mapping, character
// classes and number texts of the library do not depend on it.
#pragma once

class ICA_FontEngine;
class ICA_FontMapper;
class CCA_FontMgr;
class CCA_CodecModule;
class CCA_ZipModule;
class CCA_XmlModule;
class ICA_FontCatalog;

class CCA_Context {
 public:
  // Builds the context and makes it the global one (an existing one is
  // replaced: its owner must have destroyed it).
  static void Create();
  // The same with the installed fonts the font mapper sees: the context
  // takes the catalogue; null reads the installed fonts through fontconfig.
  static void Create(ICA_FontCatalog* fontCatalog);
  // The global context; null before Create and after Destroy.
  static CCA_Context* Get();
  // Releases the context; nothing when there is none.
  static void Destroy();

  ICA_FontEngine* GetFontEngine() const { return m_fontEngine; }
  ICA_FontMapper* GetFontMapper() const { return m_fontMapper; }
  CCA_FontMgr* GetFontMgr() const { return m_fontMgr; }
  CCA_CodecModule* GetCodecModule() const { return m_codecModule; }
  CCA_ZipModule* GetZipModule() const { return m_zipModule; }
  CCA_XmlModule* GetXmlModule() const { return m_xmlModule; }

 private:
  CCA_Context() = default;
  ~CCA_Context() = default;

  ICA_FontEngine* m_fontEngine = nullptr;
  ICA_FontMapper* m_fontMapper = nullptr;
  CCA_FontMgr* m_fontMgr = nullptr;
  CCA_CodecModule* m_codecModule = nullptr;
  CCA_ZipModule* m_zipModule = nullptr;
  CCA_XmlModule* m_xmlModule = nullptr;
};
