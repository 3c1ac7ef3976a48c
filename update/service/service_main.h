// The updater as the service "VM_OCX_Update": the dispatcher's entry
// points, the stop of its own service and the program's life around them.
#pragma once

#include <w32/svc.h>

namespace vm_update {

extern const wchar_t kServiceName[];

// Registers the handler, reports running and performs one run.
void WINAPI ServiceMain(DWORD argc, LPWSTR* argv);
// Stop, pause and continue change the reported state; a run goes on.
void WINAPI ServiceCtrlHandler(DWORD control);

// Sends the stop control to the own service, so the dispatcher returns.
void StopOwnService();

// The program: serves the dispatcher, then deletes the own service entry.
int ProgramMain();

}  // namespace vm_update
