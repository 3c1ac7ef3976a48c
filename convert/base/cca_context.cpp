/*
 * Builds and tears down the global context and its services in a fixed order. The memory manager
 * comes up first and goes down last, around the services' whole life. The context's destructor
 * frees none of its members, so a new service needs its own delete in Destroy.
 */
#include "base/cca_context.h"

#include <new>

#include "base/ca_memory.h"
#include "base/ca_trace.h"
#include "base/cca_codec_module.h"
#include "base/cca_xml_module.h"
#include "base/cca_zip_module.h"
#include "base/font/cca_font_engine.h"
#include "base/font/cca_font_mgr.h"
#include "base/font/win_font_mapper.h"

namespace {
CCA_Context* g_context = nullptr;
}

void CCA_Context::Create() { Create(nullptr); }

void CCA_Context::Create(ICA_FontCatalog* fontCatalog) {
  CA_InitMemoryManager();
  g_context = new (std::nothrow) CCA_Context();
  if (!g_context) {
    // The context owns the catalogue from the call on, even when creation fails.
    delete fontCatalog;
    return;
  }
  CA_Trace("CCA_Context::Create start");
  CCA_FontEngine* engine = new CCA_FontEngine();
  g_context->m_fontEngine = engine;
  CA_Trace("InitFontEngine");
  g_context->m_fontMapper = new Win_FontMapper(fontCatalog);
  CA_Trace("InitFontMapper");
  // The manager is given the engine, so the engine must exist first.
  g_context->m_fontMgr = new CCA_FontMgr(engine);
  CA_Trace("InitFontMgr");
  g_context->m_codecModule = new CCA_CodecModule();
  g_context->m_zipModule = new CCA_ZipModule();
  g_context->m_xmlModule = new CCA_XmlModule();
  CA_Trace("CCA_Context::Create end");
}

CCA_Context* CCA_Context::Get() { return g_context; }

void CCA_Context::Destroy() {
  CCA_Context* context = g_context;
  if (!context) return;
  // The mapper's default font goes back to the manager before the manager
  // goes, and the manager's faces to the engine before the engine goes.
  delete context->m_fontMapper;
  // g_context stays set during teardown, so clearing each font pointer makes the getters return
  // null, not a deleted object.
  context->m_fontMapper = nullptr;
  delete context->m_fontMgr;
  context->m_fontMgr = nullptr;
  delete context->m_fontEngine;
  context->m_fontEngine = nullptr;
  delete context->m_codecModule;
  delete context->m_zipModule;
  delete context->m_xmlModule;
  delete context;
  g_context = nullptr;
  CA_ReleaseMemoryManager();
}
