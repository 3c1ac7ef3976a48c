// VM_Update: the updater program, run by the service manager as the
// service "VM_OCX_Update" from <client folder>/UpdateService/.
#include "service_main.h"

int main() { return vm_update::ProgramMain(); }
