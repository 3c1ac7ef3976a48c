// The responder: every modal prompt of the layer is answered here at once,
// from the answers a test scripted or by its default, and journalled.
// MessageBoxA/W, MessageBoxExW and MessageBeep come through it.
#include "user/ansi_text.h"
#include "user/presenter_notice.h"

#include <w32/error.h>
#include <w32/sync.h>
#include <w32/testing/ui.h>
#include <w32/user.h>

#include <mutex>

namespace w32 {
namespace user {

namespace {

// One lock guards both lists. Script entries are used up by the prompt they match; journal entries
// stay until ClearPromptJournal.
struct Responder {
  std::mutex lock;
  std::vector<testing::ScriptedAnswer> script;
  std::vector<testing::PromptJournalEntry> journal;
};

Responder& TheResponder() {
  static Responder* r = new Responder();  // lives to process exit
  return *r;
}

// An empty field of the scripted answer places no condition, so an answer with both empty fits
// every prompt. The text may occur in the prompt's body or its caption, and case counts.
bool Matches(const testing::ScriptedAnswer& a, const PromptRequest& r) {
  if (!a.kind.empty() && a.kind != r.kind) return false;
  if (!a.textContains.empty() && r.text.find(a.textContains) == std::wstring::npos &&
      r.caption.find(a.textContains) == std::wstring::npos)
    return false;
  return true;
}

// The buttons of a message box, left to right.
std::vector<int> Buttons(UINT style) {
  // Only the type bits choose the set; icon and default-button flags are masked off, and an
  // unknown type gets a lone OK.
  switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE: return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    default: return {IDOK};
  }
}

// The answer comes from one of three places: a scripted reply taken inside ShowsThroughPresenter,
// the person at the presenter's window, or AskResponder.
int MessageBoxCore(HWND owner, std::wstring text, std::wstring caption, UINT type) {
  PromptRequest req;
  req.kind = L"MessageBox";
  req.owner = owner;
  req.text = std::move(text);
  req.caption = caption.empty() ? L"Error" : std::move(caption);
  req.style = type;
  req.defaultAnswer = DefaultMessageBoxAnswer(type);
  PromptReply reply;
  bool scripted = false;
  if (ShowsThroughPresenter(req, &reply, &scripted)) {
    reply.answer = RunMessageBoxWindow(ModalOwner(owner), req.text, req.caption, type, MessageBoxButtons(type));
    // The person's answer has to be journalled here; the other two paths write their own entry.
    JournalReply(req, reply);
  } else if (!scripted) {
    // Reached when no script entry matched and no presenter can show the box. When `scripted` is
    // true `reply` is already filled, and asking again would use up a second script entry.
    reply = AskResponder(req);
  }
  return reply.answer;
}

}  // namespace

std::vector<int> MessageBoxButtons(UINT style) { return Buttons(style); }

bool TakeScriptedReply(const PromptRequest& request, PromptReply* reply) {
  Responder& r = TheResponder();
  std::lock_guard<std::mutex> lock(r.lock);
  // The oldest matching answer is taken, and only once; entries that do not match stay for later
  // prompts.
  for (auto it = r.script.begin(); it != r.script.end(); ++it) {
    if (!Matches(*it, request)) continue;
    reply->answer = it->answer;
    reply->text = it->text;
    reply->scripted = true;
    // The fields are copied out above because erasing ends the iterator's validity.
    r.script.erase(it);
    r.journal.push_back(testing::PromptJournalEntry{request, *reply, GetCurrentThreadId()});
    return true;
  }
  return false;
}

void JournalReply(const PromptRequest& request, const PromptReply& reply) {
  Responder& r = TheResponder();
  std::lock_guard<std::mutex> lock(r.lock);
  r.journal.push_back(testing::PromptJournalEntry{request, reply, GetCurrentThreadId()});
}

}  // namespace user

// Never waits for a person: the request's defaults stand unless a script entry matches. Taking the
// entry and journalling happen under one lock, so the journal order is the order of answering.
PromptReply AskResponder(const PromptRequest& request) {
  user::Responder& r = user::TheResponder();
  std::lock_guard<std::mutex> lock(r.lock);
  PromptReply reply;
  reply.answer = request.defaultAnswer;
  reply.text = request.defaultText;
  for (auto it = r.script.begin(); it != r.script.end(); ++it) {
    if (!user::Matches(*it, request)) continue;
    reply.answer = it->answer;
    reply.text = it->text;
    reply.scripted = true;
    r.script.erase(it);
    break;
  }
  r.journal.push_back(testing::PromptJournalEntry{request, reply, GetCurrentThreadId()});
  return reply;
}

int DefaultMessageBoxAnswer(UINT style) {
  auto buttons = user::Buttons(style);
  // The default-button bits become an index: MB_DEFBUTTON2 is 0x100, so index 1, which is IDNO for
  // MB_YESNO. An index past the last button, such as 3 for MB_YESNO, falls back to the first.
  size_t index = (style & MB_DEFMASK) >> 8;
  return index < buttons.size() ? buttons[index] : buttons.front();
}

namespace testing {

// Answers are kept in the order given, which decides between several that match the same prompt.
void ScriptPromptAnswer(const ScriptedAnswer& answer) {
  user::Responder& r = user::TheResponder();
  std::lock_guard<std::mutex> lock(r.lock);
  r.script.push_back(answer);
}

void ClearPromptScript() {
  user::Responder& r = user::TheResponder();
  std::lock_guard<std::mutex> lock(r.lock);
  r.script.clear();
}

// Returns a copy, so the caller can go through it without the lock while other threads add
// entries.
std::vector<PromptJournalEntry> PromptJournal() {
  user::Responder& r = user::TheResponder();
  std::lock_guard<std::mutex> lock(r.lock);
  return r.journal;
}

void ClearPromptJournal() {
  user::Responder& r = user::TheResponder();
  std::lock_guard<std::mutex> lock(r.lock);
  r.journal.clear();
}

}  // namespace testing
}  // namespace w32

using namespace w32::user;

extern "C" {

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  return MessageBoxCore(owner, text ? text : L"", caption ? caption : L"", type);
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  return MessageBoxCore(owner, AnsiToWide(text), AnsiToWide(caption), type);
}

int MessageBoxExW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type, WORD) {
  // The language argument is ignored.
  return MessageBoxW(owner, text, caption, type);
}

BOOL MessageBeep(UINT) { return TRUE; }

}  // extern "C"
