// What the rest of the COM core asks about initialisation.
#pragma once

namespace w32 {
namespace com {

// Whether the calling thread may create objects: it initialised COM, or a
// thread of the process is in the multithreaded apartment.
bool CanUseCom();

}  // namespace com
}  // namespace w32
