// DSM_Entry: the data source manager's one entry point. The manager lists
// one source per SANE device, opens them, passes triplets to them, turns
// their posted events into MSG_PROCESSEVENT answers or callbacks, and
// journals every triplet.
#include "dsm_script.h"
#include "source.h"
#include "triplet_names.h"
#include "twain_types.h"

#include <w32/memory.h>
#include <w32/text.h>
#include <w32/user.h>

#include <sane/sane.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace twaindsm {

// Declared ahead because Dispatch hands out its address in the DAT_ENTRYPOINT answer.
TW_UINT16 DSM_Entry_Impl(TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat,
                         TW_UINT16 msg, TW_MEMREF data);

namespace {

constexpr TW_UINT32 kAppId = 1;
// Source ids start after the application's, so 0 belongs to no source and MSG_OPENDS can read it
// as "no id given".
constexpr TW_UINT32 kFirstSourceId = 2;
// The 34-byte name fields less their terminator.
constexpr size_t kMaxNameBytes = 33;

// GHND gives zeroed, movable memory, so the caller must lock the handle to get an address.
TW_HANDLE MemAllocate(TW_UINT32 size) { return GlobalAlloc(GHND, size); }
void MemFree(TW_HANDLE h) { GlobalFree(h); }
TW_MEMREF MemLock(TW_HANDLE h) { return GlobalLock(h); }
void MemUnlock(TW_HANDLE h) { GlobalUnlock(h); }

// Clearing the field first ends the text with a zero even when 33 bytes are copied. The cut here
// is by bytes, so GBK text should come through CutGbk.
void CopyName(char (&field)[34], const std::string& text) {
  std::memset(field, 0, sizeof field);
  std::memcpy(field, text.data(), std::min(text.size(), sizeof field - 1));
}

// GBK text cut to at most `limit` bytes without splitting a character.
std::string CutGbk(const std::string& gbk, size_t limit) {
  size_t i = 0;
  while (i < gbk.size()) {
    // A byte from 0x81 up starts a two-byte character. With two such characters and a limit of 3,
    // the second would end at 4, so the cut falls at 2.
    size_t len = static_cast<unsigned char>(gbk[i]) >= 0x81 && i + 1 < gbk.size() ? 2 : 1;
    if (i + len > limit) break;
    i += len;
  }
  return gbk.substr(0, i);
}

std::string ToGbk(const std::string& utf8) {
  return w32::WideToMultiByte(w32::MultiByteToWide(utf8, CP_UTF8), 936);
}

// The state that lives from one triplet to the next. DSM_Entry_Impl holds the lock for a whole
// call; it is recursive because an application's callback, run inside that call, may enter the
// manager again on the same thread.
struct Manager {
  std::recursive_mutex lock;
  bool open = false;
  bool saneUp = false;
  TW_IDENTITY app{};
  std::vector<std::unique_ptr<Source>> sources;
  // Index of the source the next MSG_GETNEXT returns.
  size_t cursor = 0;
  TW_CALLBACK callback{};
  bool hasCallback = false;
  // Outcome of the latest triplet, kept for a later DAT_STATUS query.
  TW_UINT16 conditionCode = TWCC_SUCCESS;

  ~Manager() { Shutdown(); }

  // Can run twice, on MSG_CLOSEDSM and again from the destructor; saneUp keeps sane_exit to one
  // call for each sane_init that succeeded.
  void Shutdown() {
    sources.clear();  // joins every worker before SANE goes
    if (saneUp) sane_exit();
    saneUp = false;
    open = false;
    hasCallback = false;
  }

  Source* Find(TW_UINT32 id) {
    for (auto& s : sources)
      if (s->identity().Id == id) return s.get();
    return nullptr;
  }

  Source* OpenSourceFor(const TW_IDENTITY* dest) {
    if (!dest) return nullptr;
    Source* s = Find(dest->Id);
    // States from 4 up mean an open source, here and in the checks below.
    return s && s->state() >= 4 ? s : nullptr;
  }

  bool AnySourceOpen() const {
    for (auto& s : sources)
      if (s->state() >= 4) return true;
    return false;
  }

  // The script's "default" may be a SANE device name or a product name as listed, compared in GBK.
  // A name that matches nothing falls back to the first source, and null comes back only when
  // there are no sources.
  Source* DefaultSource(const DsmScript& script) {
    std::string wanted = script.script.Text("default");
    if (!wanted.empty()) {
      std::string gbk = ToGbk(wanted);
      for (auto& s : sources)
        if (s->device() == wanted || gbk == s->identity().ProductName) return s.get();
    }
    return sources.empty() ? nullptr : sources.front().get();
  }

  // Destroys the old Source objects, so it must not run while one is open; Parent checks that
  // first.
  void RefreshSources(const DsmScript& script) {
    sources.clear();
    cursor = 0;
    const SANE_Device** list = nullptr;
    // A failed listing leaves the manager with no sources, which callers later see as an end of
    // list or TWCC_NODS.
    if (sane_get_devices(&list, SANE_FALSE) != SANE_STATUS_GOOD || !list) return;
    std::vector<std::string> taken;
    for (size_t i = 0; list[i]; ++i) {
      const SANE_Device* d = list[i];
      std::string named = script.NameFor(d->name);
      // Without a name from the script, vendor and model are joined; SANE strings that are null
      // count as empty.
      std::string base = named.empty() ? std::string(d->vendor ? d->vendor : "") + " " + (d->model ? d->model : "")
                                       : named;
      std::string gbk = CutGbk(ToGbk(base), kMaxNameBytes);
      std::string name = gbk;
      for (int n = 2; std::find(taken.begin(), taken.end(), name) != taken.end(); ++n) {
        std::string suffix = " " + std::to_string(n);
        // The base is shortened so that the number survives: for " 2" it may take 31 bytes. Two
        // devices named "Scanner" become "Scanner" and "Scanner 2". Unique names matter because
        // MSG_OPENDS can pick a source by name alone.
        name = CutGbk(gbk, kMaxNameBytes - suffix.size()) + suffix;
      }
      taken.push_back(name);
      TW_IDENTITY id{};
      id.Id = kFirstSourceId + static_cast<TW_UINT32>(i);
      id.Version.MajorNum = 1;
      id.Version.Language = TWLG_ENGLISH_CANADIAN;
      id.Version.Country = TWCY_CANADA;
      CopyName(id.Version.Info, "SANE");
      id.ProtocolMajor = 2;
      id.ProtocolMinor = 1;
      id.SupportedGroups = DG_CONTROL | DG_IMAGE | DF_DS2;
      CopyName(id.Manufacturer, CutGbk(ToGbk(d->vendor ? d->vendor : ""), kMaxNameBytes));
      CopyName(id.ProductFamily, CutGbk(ToGbk(d->type ? d->type : ""), kMaxNameBytes));
      CopyName(id.ProductName, name);
      sources.push_back(std::make_unique<Source>(id, d->name));
    }
  }
};

// Made at first use, taken down when the library is unloaded.
Manager* g_manager = nullptr;

Manager& TheManager() {
  if (!g_manager) g_manager = new Manager;
  return *g_manager;
}

// Gives "=value" for a one-value container and an empty string for other kinds or a handle that
// cannot be locked. The text becomes part of the head, which the script's rules are matched
// against.
std::string FormatItem(const TW_CAPABILITY* cap) {
  if (!cap || cap->ConType != TWON_ONEVALUE || !cap->hContainer) return {};
  SIZE_T size = GlobalSize(cap->hContainer);
  const auto* bytes = static_cast<const uint8_t*>(GlobalLock(cap->hContainer));
  if (!bytes) return {};
  std::string out;
  // The container holds a 2-byte type followed directly by a 4-byte item. The item is not aligned,
  // hence the memcpy calls.
  if (size >= 6) {
    TW_UINT16 type;
    TW_UINT32 item;
    std::memcpy(&type, bytes, 2);
    std::memcpy(&item, bytes + 2, 4);
    char buf[64];
    if (type == TWTY_FIX32) {
      TW_FIX32 f;
      std::memcpy(&f, &item, 4);
      snprintf(buf, sizeof buf, "=%g", TwFix32ToDouble(f));
    } else if (type == TWTY_INT8 || type == TWTY_UINT8) {
      snprintf(buf, sizeof buf, "=%u", item & 0xFF);
    } else if (type <= TWTY_BOOL && type != TWTY_INT32 && type != TWTY_UINT32) {
      // Only the low 16 bits count for these types, and they print unsigned: a TWTY_INT16 of -1
      // shows as 65535.
      snprintf(buf, sizeof buf, "=%u", item & 0xFFFF);
    } else {
      snprintf(buf, sizeof buf, "=%u", item);
    }
    out = buf;
  }
  GlobalUnlock(cap->hContainer);
  return out;
}

// Names the triplet for the journal and the script's rules: group, data and message, then the
// capability, and its new value for MSG_SET.
std::string Head(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
  std::string head = GroupName(dg) + "/" + DatName(dat) + "/" + MsgName(msg);
  if (dat == DAT_CAPABILITY && data) {
    auto* cap = static_cast<TW_CAPABILITY*>(data);
    head += " " + CapName(cap->Cap);
    if (msg == MSG_SET) head += FormatItem(cap);
  }
  return head;
}

Answer Fail(TW_UINT16 cc) { return {TWRC_FAILURE, cc}; }
const Answer kOk{TWRC_SUCCESS, TWCC_SUCCESS};

Answer Parent(Manager& m, TW_UINT16 msg, TW_IDENTITY* origin, const DsmScript& script) {
  if (msg == MSG_OPENDSM) {
    if (!origin) return Fail(TWCC_BADVALUE);
    // SANE is started once and stays up through repeated opens until Shutdown.
    if (!m.saneUp) {
      SANE_Int version = 0;
      if (sane_init(&version, nullptr) != SANE_STATUS_GOOD) return Fail(TWCC_BUMMER);
      m.saneUp = true;
    }
    origin->Id = kAppId;
    if (script.script.Int("dsm2", 1) != 0) origin->SupportedGroups |= DF_DSM2;
    // Copied after the id and the DF_DSM2 flag are set, since callbacks later receive this copy as
    // their destination.
    m.app = *origin;
    m.open = true;
    // Opened again (the control probes, then checks): list anew unless a
    // source is in use.
    if (!m.AnySourceOpen()) m.RefreshSources(script);
    return kOk;
  }
  if (msg == MSG_CLOSEDSM) {
    if (!m.open) return Fail(TWCC_SEQERROR);
    // Sources must be closed first, because Shutdown destroys them.
    if (m.AnySourceOpen()) return Fail(TWCC_SEQERROR);
    m.Shutdown();
    return kOk;
  }
  return Fail(TWCC_BADPROTOCOL);
}

Answer Identity(Manager& m, TW_UINT16 msg, TW_IDENTITY* id, const DsmScript& script) {
  if (!m.open) return Fail(TWCC_SEQERROR);
  if (!id) return Fail(TWCC_BADVALUE);
  switch (msg) {
    case MSG_GETFIRST:
      // Rewinds and then shares MSG_GETNEXT's code. With two sources, MSG_GETFIRST and one
      // MSG_GETNEXT succeed and the following one answers TWRC_ENDOFLIST.
      m.cursor = 0;
      [[fallthrough]];
    case MSG_GETNEXT:
      if (m.cursor >= m.sources.size()) return {TWRC_ENDOFLIST, TWCC_SUCCESS};
      *id = m.sources[m.cursor++]->identity();
      return kOk;
    case MSG_GETDEFAULT: {
      Source* s = m.DefaultSource(script);
      if (!s) return Fail(TWCC_NODS);
      *id = s->identity();
      return kOk;
    }
    case MSG_OPENDS: {
      Source* s = nullptr;
      // An id takes precedence over a product name; with neither, the default source is opened.
      if (id->Id != 0) {
        s = m.Find(id->Id);
      } else if (id->ProductName[0]) {
        for (auto& c : m.sources)
          if (std::strncmp(c->identity().ProductName, id->ProductName, sizeof id->ProductName) == 0) s = c.get();
      } else {
        s = m.DefaultSource(script);
      }
      if (!s) return Fail(TWCC_NODS);
      if (s->state() >= 4) return Fail(TWCC_SEQERROR);
      if (!s->Open()) return Fail(TWCC_OPERATIONERROR);
      *id = s->identity();
      return kOk;
    }
    case MSG_CLOSEDS: {
      Source* s = m.Find(id->Id);
      if (!s || s->state() < 4) return Fail(TWCC_NODS);
      // Above state 4 the source is still enabled or transferring, so it has to be brought back to
      // 4 before it can close.
      if (s->state() > 4) return Fail(TWCC_SEQERROR);
      s->Close();
      // There is one callback for the whole manager, so the application registers again after the
      // next open.
      m.hasCallback = false;
      return kOk;
    }
    default:
      return Fail(TWCC_BADPROTOCOL);
  }
}

// MSG_PROCESSEVENT: the source's posted events become its messages, handed
// over by the callback when one is registered.
Answer ProcessEvent(Manager& m, Source* s, TW_EVENT* ev, std::string* note) {
  if (!ev) return Fail(TWCC_BADVALUE);
  // Set before the checks, so the early answers below leave no old message in the caller's event.
  ev->TWMessage = MSG_NULL;
  const MSG* msg = static_cast<const MSG*>(ev->pEvent);
  if (!msg || msg->message != SourceEventMessage()) return {TWRC_NOTDSEVENT, TWCC_SUCCESS};
  // The low 32 bits of wParam carry the source id; the full value also tells which enable the
  // event belongs to.
  if ((msg->wParam & 0xFFFFFFFFu) != s->identity().Id) return {TWRC_NOTDSEVENT, TWCC_SUCCESS};
  if (!s->IsCurrentEvent(msg->wParam) || s->state() != 5) {
    *note = "stale";
    return {TWRC_DSEVENT, TWCC_SUCCESS};  // an event of an earlier enable: swallowed
  }
  TW_UINT16 message = static_cast<TW_UINT16>(msg->lParam);
  // Done before the message is handed over, as a callback may send its next triplet from within
  // the call.
  if (message == MSG_XFERREADY) s->MarkReady();
  *note = MsgName(message);
  if (m.hasCallback && m.callback.CallBackProc) {
    *note += " callback";
    auto proc = reinterpret_cast<DSMENTRYPROC>(m.callback.CallBackProc);
    TW_IDENTITY origin = s->identity();
    // Runs with the manager's lock held. ev->TWMessage stays MSG_NULL on this path, so the
    // application does not get the same message twice.
    proc(&origin, &m.app, DG_CONTROL, DAT_NULL, message, nullptr);
  } else {
    ev->TWMessage = message;
  }
  return {TWRC_DSEVENT, TWCC_SUCCESS};
}

Answer ToSource(Manager& m, Source* s, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data,
                const DsmScript& script, std::string* note) {
  if (dg == DG_CONTROL) {
    switch (dat) {
      case DAT_CAPABILITY: return s->Capability(msg, static_cast<TW_CAPABILITY*>(data), script);
      case DAT_USERINTERFACE: {
        auto* ui = static_cast<TW_USERINTERFACE*>(data);
        if (msg == MSG_ENABLEDS) return s->Enable(ui);
        if (msg == MSG_DISABLEDS) return s->Disable();
        return Fail(TWCC_BADPROTOCOL);
      }
      case DAT_EVENT:
        if (msg != MSG_PROCESSEVENT) return Fail(TWCC_BADPROTOCOL);
        return ProcessEvent(m, s, static_cast<TW_EVENT*>(data), note);
      case DAT_PENDINGXFERS: {
        Answer a = s->PendingXfers(msg, static_cast<TW_PENDINGXFERS*>(data));
        // The count is read only after success, when the source has accepted the pointer.
        if (a.rc == TWRC_SUCCESS) *note = "Count=" + std::to_string(static_cast<TW_PENDINGXFERS*>(data)->Count);
        return a;
      }
      case DAT_SETUPMEMXFER:
        if (msg != MSG_GET) return Fail(TWCC_BADPROTOCOL);
        return s->SetupMemXfer(static_cast<TW_SETUPMEMXFER*>(data), script);
      case DAT_SETUPFILEXFER:
        return s->SetupFileXfer(msg, static_cast<TW_SETUPFILEXFER*>(data));
      default:
        return Fail(TWCC_BADPROTOCOL);
    }
  }
  if (dg == DG_IMAGE && msg == MSG_GET) {
    switch (dat) {
      case DAT_IMAGEINFO: return s->ImageInfo(static_cast<TW_IMAGEINFO*>(data));
      case DAT_IMAGEMEMXFER: return s->MemXfer(static_cast<TW_IMAGEMEMXFER*>(data), script);
      case DAT_IMAGENATIVEXFER: return s->NativeXfer(static_cast<TW_HANDLE*>(data), script);
      case DAT_IMAGEFILEXFER: return s->FileXfer();
      case DAT_EXTIMAGEINFO: return s->ExtImageInfo(static_cast<TW_EXTIMAGEINFO*>(data));
      default: return Fail(TWCC_BADPROTOCOL);
    }
  }
  return Fail(TWCC_BADPROTOCOL);
}

// Handles the manager's own triplets first. The others need an open manager and a destination that
// is an open source, and then go on to ToSource.
Answer Dispatch(Manager& m, TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat,
                TW_UINT16 msg, TW_MEMREF data, const DsmScript& script, std::string* note) {
  if (dg == DG_CONTROL) {
    switch (dat) {
      case DAT_PARENT: return Parent(m, msg, origin, script);
      case DAT_IDENTITY: return Identity(m, msg, static_cast<TW_IDENTITY*>(data), script);
      case DAT_ENTRYPOINT: {
        auto* ep = static_cast<TW_ENTRYPOINT*>(data);
        // A caller's structure smaller than this one is refused, since filling it would write past
        // its end.
        if (msg != MSG_GET || !ep || ep->Size < sizeof(TW_ENTRYPOINT)) return Fail(TWCC_BADVALUE);
        if (!m.open) return Fail(TWCC_SEQERROR);
        // Calls made through this pointer go straight to the implementation, without the exported
        // name and its resolver.
        ep->DSM_Entry = reinterpret_cast<DSMENTRYPROC>(&DSM_Entry_Impl);
        ep->DSM_MemAllocate = MemAllocate;
        ep->DSM_MemFree = MemFree;
        ep->DSM_MemLock = MemLock;
        ep->DSM_MemUnlock = MemUnlock;
        return kOk;
      }
      case DAT_CALLBACK: {
        auto* cb = static_cast<TW_CALLBACK*>(data);
        if (msg != MSG_REGISTER_CALLBACK || !cb || !cb->CallBackProc) return Fail(TWCC_BADVALUE);
        // An application has to open a source before it can register its callback.
        if (!m.AnySourceOpen()) return Fail(TWCC_SEQERROR);
        m.callback = *cb;
        m.hasCallback = true;
        return kOk;
      }
      case DAT_STATUS: {
        auto* st = static_cast<TW_STATUS*>(data);
        if (msg != MSG_GET || !st) return Fail(TWCC_BADVALUE);
        st->ConditionCode = m.conditionCode;
        st->Data = 0;
        return kOk;
      }
      // Leaves the switch, so capability, event and transfer triplets reach the source lookup
      // below.
      default:
        break;
    }
  }
  if (!m.open) return Fail(TWCC_SEQERROR);
  Source* s = m.OpenSourceFor(dest);
  if (!s) return Fail(TWCC_BADDEST);
  return ToSource(m, s, dg, dat, msg, data, script, note);
}

}  // namespace

// Takes a triplet from script to journal under the lock: the script may refuse or stall it,
// otherwise Dispatch answers; then the condition code is stored and one line is written.
TW_UINT16 DSM_Entry_Impl(TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat,
                         TW_UINT16 msg, TW_MEMREF data) {
  Manager& m = TheManager();
  std::lock_guard<std::recursive_mutex> guard(m.lock);
  DsmScript script = DsmScript::Load();
  // Built before the dispatch, so it shows the value the caller passed in, even if the answer
  // overwrites the container.
  std::string head = Head(dg, dat, msg, data);
  Answer answer;
  std::string note;
  // Refusing comes before stalling, and neither reaches Dispatch, so the manager and its sources
  // stay as they were.
  if (script.Refuses(head)) {
    answer = Fail(TWCC_DENIED);
    note = "refused";
  } else if (script.Matches("stall", head)) {
    answer = {TWRC_DATANOTAVAILABLE, TWCC_SUCCESS};  // an answer the caller has no case for
    note = "stalled";
  } else {
    answer = Dispatch(m, origin, dest, dg, dat, msg, data, script, &note);
  }
  // A successful status query keeps the stored code, so asking twice gives the same answer; a
  // failed one replaces it with its own.
  if (!(dat == DAT_STATUS && answer.rc == TWRC_SUCCESS)) m.conditionCode = answer.cc;
  // Written after the dispatch, so triplets sent from a callback appear in the journal ahead of
  // the MSG_PROCESSEVENT that led to them.
  standin::Journal(kScriptVar, "%s -> %s%s%s", head.c_str(), ReturnCodeName(answer.rc).c_str(),
                   note.empty() ? "" : " ", note.c_str());
  return answer.rc;
}

}  // namespace twaindsm

// With DSM_Entry listed under "missing", the library loads but the lookup of its one entry point
// gives null.
STANDIN_ENTRY(twaindsm::kScriptVar, DSM_Entry, twaindsm::DSM_Entry_Impl);

namespace {

__attribute__((constructor)) void OnLoad() { standin::Journal(twaindsm::kScriptVar, "load"); }

__attribute__((destructor)) void OnUnload() {
  // The pointer is still null when no triplet was ever sent, and deleting null does nothing.
  delete twaindsm::g_manager;  // its sources' workers are joined before SANE goes
  twaindsm::g_manager = nullptr;
  standin::Journal(twaindsm::kScriptVar, "unload");
}

}  // namespace
