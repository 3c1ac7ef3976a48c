#include "base/cca_context.h"

#include <new>

#include "base/ca_memory.h"
#include "base/ca_trace.h"
#include "base/cca_codec_module.h"
#include "base/cca_xml_module.h"
#include "base/cca_zip_module.h"

namespace {
CCA_Context* g_context = nullptr;
}

void CCA_Context::Create() {
  CA_InitMemoryManager();
  g_context = new (std::nothrow) CCA_Context();
  if (!g_context) return;
  CA_Trace("CCA_Context::Create start");
  // The font engine, mapper and manager are created here by the font layer
  // ("InitFontEngine", "InitFontMapper", "InitFontMgr").
  g_context->m_codecModule = new CCA_CodecModule();
  g_context->m_zipModule = new CCA_ZipModule();
  g_context->m_xmlModule = new CCA_XmlModule();
  CA_Trace("CCA_Context::Create end");
}

CCA_Context* CCA_Context::Get() { return g_context; }

void CCA_Context::Destroy() {
  CCA_Context* context = g_context;
  if (!context) return;
  // The font mapper, the font manager and the font engine go first, in
  // that order, with the font layer.
  delete context->m_codecModule;
  delete context->m_zipModule;
  delete context->m_xmlModule;
  delete context;
  g_context = nullptr;
  CA_ReleaseMemoryManager();
}
