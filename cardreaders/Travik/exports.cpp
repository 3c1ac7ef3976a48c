// The three exports of libTravik.so.
#include "component.h"
#include "outside_libraries.h"

#include <new>

extern "C" {

int CreateDevComponent(TravikClass** out) {
  if (!out) return 0;
  VMCard* card = new (std::nothrow) VMCard();
  // Binding results aren't checked here: the object is created even when a library fails to load,
  // and calls to its entries then report them as missing.
  travik::BindSwiperLibrary();
  travik::BindPinPadLibrary();
  *out = card;
  return 0;
}

// Clears the caller's pointer after deleting, so a second call with the same variable returns
// kNoObject.
int ReleaseDevComponent(TravikClass** object) {
  if (!object || !*object) return travik::kNoObject;
  delete static_cast<VMCard*>(*object);  // the interface has no virtual destructor
  *object = nullptr;
  return 0;
}

// Either pointer may be null; passing null for numbers gets just the count.
int EnumCom(int* numbers, int* count) {
  std::vector<int> found = travik::UsablePortNumbers();
  if (numbers)
    for (size_t i = 0; i < found.size(); ++i) numbers[i] = found[i];
  if (count) *count = static_cast<int>(found.size());
  return 0;
}

}  // extern "C"
