// The exported facade: one engine, shared between copies.
#include <HTTPEngineClass.h>

#include "http_engine_base.h"
#include "http_engine_winhttp.h"
#include "http_engine_wininet.h"
#include "http_engine_winsocket.h"

using mvcam::http::kResultNoEngine;

namespace {

// Gives callers one class for several transports: a type number picks the engine at construction,
// and each call is passed on to it. Copies share that engine by reference count, so a setting made
// or an answer received through one copy shows in the others. An unknown type leaves no engine,
// and the forwarded calls then return kResultNoEngine. Only the reference count is atomic; copies
// used from several threads need a lock of their own around the calls.
CHTTPEngineBase* NewEngine(int type) {
  switch (type) {
    case 0: return new CHTTPEngineWinHTTP();
    case 1: return new CHTTPEngineWinInet();
    case 2: return new CHTTPEngineWinSocket();
    default: return nullptr;
  }
}

// A new engine starts with a count of 1, which belongs to the facade that created it, so the last
// Drop deletes it. Deleting through the base pointer works because its destructor is virtual.
void Drop(CHTTPEngineBase* engine) {
  if (engine && engine->Release()) delete engine;
}

}  // namespace

CHTTPEngineClass::CHTTPEngineClass(int type) : m_pEngine(NewEngine(type)), m_nReserved(0) {}

CHTTPEngineClass::~CHTTPEngineClass() {
  Drop(m_pEngine);
  m_pEngine = nullptr;
}

CHTTPEngineClass::CHTTPEngineClass(const CHTTPEngineClass& other)
    : m_pEngine(other.m_pEngine), m_nReserved(other.m_nReserved) {
  if (m_pEngine) m_pEngine->AddRef();
}

CHTTPEngineClass& CHTTPEngineClass::operator=(const CHTTPEngineClass& other) {
  if (this == &other) return *this;
  // The new reference is taken before the old one is dropped. When both sides already share one
  // engine, held by just these two, the count goes 2, 3, 2 and the engine lives on.
  if (other.m_pEngine) other.m_pEngine->AddRef();
  Drop(m_pEngine);
  m_pEngine = other.m_pEngine;
  m_nReserved = other.m_nReserved;
  return *this;
}

// Clears the engine for the other copies as well.
int CHTTPEngineClass::Reset() { return m_pEngine ? m_pEngine->ResetEngine() : kResultNoEngine; }

int CHTTPEngineClass::PostToServer(const wchar_t* url, const wchar_t* userName, const wchar_t* password) {
  return m_pEngine ? m_pEngine->PostToServer(url, userName, password) : kResultNoEngine;
}

int CHTTPEngineClass::GetFromServer(const wchar_t* url, const wchar_t* userName, const wchar_t* password) {
  return m_pEngine ? m_pEngine->GetFromServer(url, userName, password) : kResultNoEngine;
}

// Call with a null buffer to learn the length, then again with a buffer of that size. The HTTP
// status is found under the name "Code" after an answer arrived.
int CHTTPEngineClass::GetResponseHeader(const wchar_t* name, wchar_t* buffer, unsigned int& length) {
  return m_pEngine ? m_pEngine->GetResponseHeaderValue(name, buffer, length) : kResultNoEngine;
}

int CHTTPEngineClass::GetResponseData(char* buffer, unsigned int& length) {
  return m_pEngine ? m_pEngine->GetResponseData(buffer, length) : kResultNoEngine;
}

int CHTTPEngineClass::SaveFile(const wchar_t* path) {
  return m_pEngine ? m_pEngine->SaveResponseToFile(path) : kResultNoEngine;
}

int CHTTPEngineClass::SetAgent(const wchar_t* agent) {
  return m_pEngine ? m_pEngine->SetAgent(agent) : kResultNoEngine;
}

int CHTTPEngineClass::SetContentType(int type) {
  return m_pEngine ? m_pEngine->SetContentType(type) : kResultNoEngine;
}

int CHTTPEngineClass::AddRequestHeader(const wchar_t* name, const wchar_t* value) {
  return m_pEngine ? m_pEngine->AddRequestHeader(name, value) : kResultNoEngine;
}

int CHTTPEngineClass::SetBoundary(const wchar_t* boundary) {
  return m_pEngine ? m_pEngine->SetBoundary(boundary) : kResultNoEngine;
}

int CHTTPEngineClass::SetCodePage(int codePage) {
  return m_pEngine ? m_pEngine->SetCodePage(codePage) : kResultNoEngine;
}

int CHTTPEngineClass::AddExtraInfo(const wchar_t* name, const wchar_t* value) {
  return m_pEngine ? m_pEngine->AddExtraInfo(name, value) : kResultNoEngine;
}

int CHTTPEngineClass::AddFile(const wchar_t* path, const wchar_t* fieldName, bool withFileName,
                              const wchar_t* contentType) {
  // The file is read at once, so later changes on disk do not reach the request. Boundary and code
  // page must be set before this call, because the part header is built here.
  return m_pEngine ? m_pEngine->BuildFilePart(path, fieldName, withFileName, contentType) : kResultNoEngine;
}

int CHTTPEngineClass::SetTimeOut(int number, int milliseconds) {
  return m_pEngine ? m_pEngine->SetTimeOut(number, milliseconds) : kResultNoEngine;
}
