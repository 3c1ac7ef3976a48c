// A host program for the tests: loads libTravik.so from the folder given
// as its first argument, makes a component, then runs one command per line
// of stdin and answers one line each:
//   devopen | devclose | status | enumcom | state
// ("state" answers byte 0 of the shared block). It says "ready" first.
#include "Travik.h"

#include <w32/file_mapping.h>
#include <w32/module.h>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  HMODULE library = LoadLibraryA((std::string(argv[1]) + "/libTravik.so").c_str());
  if (!library) return 3;
  auto create = reinterpret_cast<int (*)(TravikClass**)>(GetProcAddress(library, "CreateDevComponent"));
  auto release = reinterpret_cast<int (*)(TravikClass**)>(GetProcAddress(library, "ReleaseDevComponent"));
  auto enumCom = reinterpret_cast<int (*)(int*, int*)>(GetProcAddress(library, "EnumCom"));
  TravikClass* card = nullptr;
  if (!create || !release || !enumCom || create(&card) != 0 || !card) return 4;
  HANDLE section = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, "Global\\MyMemorytest914");
  auto* block = section ? static_cast<unsigned char*>(MapViewOfFile(section, FILE_MAP_ALL_ACCESS, 0, 0, 256)) : nullptr;
  std::printf("ready\n");
  std::fflush(stdout);
  for (std::string command; std::getline(std::cin, command);) {
    int result = -1;
    int status = 0;
    if (command == "devopen") result = card->DevOpen(0, 0);
    else if (command == "devclose") result = card->DevClose();
    else if (command == "status") result = card->GetDevStatus(&status);
    else if (command == "state") result = block ? block[0] : -1;
    else if (command == "enumcom") {
      int numbers[64] = {}, count = 0;
      enumCom(numbers, &count);
      std::string list;
      for (int i = 0; i < count; ++i) list += " " + std::to_string(numbers[i]);
      std::printf("ports%s\n", list.c_str());
      std::fflush(stdout);
      continue;
    }
    std::printf("%d\n", result);
    std::fflush(stdout);
  }
  release(&card);
  if (block) UnmapViewOfFile(block);
  return 0;
}
