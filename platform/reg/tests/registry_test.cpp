/*
 * Runs the registry calls against the stored registry: sharing between processes, the merged
 * HKEY_CLASSES_ROOT view, handles and enumeration, refused writes, and COM class lookup on top of
 * them. Set-up goes mostly through the w32::reg helpers, while the raw Reg calls appear where
 * return codes, sizes or handles matter. Each test works under key names of its own, because most
 * of them leave their keys behind.
 */
#include <w32/com.h>
#include <w32/error.h>
#include <w32/path.h>
#include <w32/reg.h>

#include <ck_test/forked_check.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>

namespace {

using w32::reg::GetDword;
using w32::reg::GetString;
using w32::reg::KeyExists;
using w32::reg::SetDword;
using w32::reg::SetString;

TEST(Registry, ValuesWrittenInOneProcessReadInAnother) {
  ASSERT_EQ(SetString(HKEY_LOCAL_MACHINE, L"Software\\Kit", L"Name", L"扫描"), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(HKEY_CURRENT_USER, L"Software\\Kit", L"Count", 7), ERROR_SUCCESS);
  // The child starts with a copy of the parent's memory, so this read alone could be answered from
  // inherited state. The reverse check further down cannot: the child's write reaches the parent
  // only through storage outside both.
  EXPECT_TRUE(ck_test::InForkedProcess([] {
    std::wstring s;
    DWORD d = 0;
    return GetString(HKEY_LOCAL_MACHINE, L"software\\kit", L"name", &s) && s == L"扫描" &&
           GetDword(HKEY_CURRENT_USER, L"Software\\Kit", L"Count", &d) && d == 7;
  }));
  // and changes made by the other process are seen here
  EXPECT_TRUE(ck_test::InForkedProcess([] {
    return SetString(HKEY_LOCAL_MACHINE, L"Software\\Kit", L"Name", L"second") == ERROR_SUCCESS;
  }));
  std::wstring s;
  EXPECT_TRUE(GetString(HKEY_LOCAL_MACHINE, L"Software\\Kit", L"Name", &s));
  EXPECT_EQ(s, L"second");
}

TEST(Registry, ClassesRootMergesUserOverMachine) {
  SetString(HKEY_LOCAL_MACHINE, L"Software\\Classes\\Kit.One", L"", L"machine");
  SetString(HKEY_LOCAL_MACHINE, L"Software\\Classes\\Kit.Two", L"", L"machine");
  // Kit.One exists only for the machine and Kit.Two in both places, so the two reads below show
  // the fallback and the precedence.
  SetString(HKEY_CURRENT_USER, L"Software\\Classes\\Kit.Two", L"", L"user");
  std::wstring one, two;
  EXPECT_TRUE(GetString(HKEY_CLASSES_ROOT, L"Kit.One", L"", &one));
  EXPECT_TRUE(GetString(HKEY_CLASSES_ROOT, L"Kit.Two", L"", &two));
  EXPECT_EQ(one, L"machine");
  EXPECT_EQ(two, L"user");
  // a new HKCR key goes to the machine's classes; one the user has stays there
  SetString(HKEY_CLASSES_ROOT, L"Kit.Three", L"", L"x");
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, L"Software\\Classes\\Kit.Three"));
  SetString(HKEY_CLASSES_ROOT, L"Kit.Two", L"Extra", L"y");
  // A null output pointer asks only whether the value is there.
  EXPECT_TRUE(GetString(HKEY_CURRENT_USER, L"Software\\Classes\\Kit.Two", L"Extra", nullptr));
  EXPECT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, L"Kit.Two"), ERROR_SUCCESS);
  // Kit.Two had a copy under both the user and the machine, so it is gone from the merged view
  // only if the delete removed both.
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, L"Kit.Two"));
}

TEST(Registry, KeysOpenEnumerateAndDelete) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Tree\\A\\B", 0, nullptr, 0, KEY_WRITE,
                            nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  BYTE bin[3] = {1, 2, 3};
  EXPECT_EQ(RegSetValueExW(key, L"bin", 0, REG_BINARY, bin, 3), ERROR_SUCCESS);
  // The size starts one byte short of the three stored. The refused call writes the needed 3 back
  // into it, and the next call then uses that as its capacity.
  DWORD type = 0, size = 2;
  BYTE out[3] = {};
  EXPECT_EQ(RegQueryValueExW(key, L"bin", nullptr, &type, out, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(RegQueryValueExW(key, L"bin", nullptr, &type, out, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(out[2], 3);
  EXPECT_EQ(RegQueryValueExW(key, L"none", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  // A closed handle has to be recognised as dead and reported, not closed a second time.
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);

  HKEY tree = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Tree", 0, KEY_READ, &tree), ERROR_SUCCESS);
  wchar_t name[16];
  DWORD chars = 16;
  EXPECT_EQ(RegEnumKeyExW(tree, 0, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(name, L"A");
  // The count is both input and output: it goes in as the room in the buffer and comes back as the
  // length of the name, 1 for "A", so it is reset before each call.
  chars = 16;
  EXPECT_EQ(RegEnumKeyExW(tree, 1, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(RegDeleteKeyW(tree, L"A"), ERROR_ACCESS_DENIED);  // it has a subkey
  EXPECT_EQ(RegDeleteTreeW(tree, L"A"), ERROR_SUCCESS);
  // Deleting A took its subkey B along.
  EXPECT_EQ(RegOpenKeyExW(tree, L"A\\B", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  RegCloseKey(tree);
}

TEST(Registry, AnUnwritableRegistryRefusesChangesAndKeepsWhatItHad) {
  ASSERT_EQ(SetString(HKEY_LOCAL_MACHINE, L"Software\\Keep", L"v", L"1"), ERROR_SUCCESS);
  std::string folder = w32::W32Root() + "/registry";
  // Without write permission on the folder an ordinary user can create or rename nothing in it.
  chmod(folder.c_str(), 0555);
  if (access((folder + "/probe").c_str(), F_OK) != 0 && geteuid() == 0) {
    // root writes anyway: make the hive file's place unusable instead
    chmod(folder.c_str(), 0755);
    std::string hive = folder + "/HKLM.reg";
    std::string saved = hive + ".saved";
    rename(hive.c_str(), saved.c_str());
    // A file cannot be renamed over a directory, and the entry put inside keeps this one from
    // being removed as an empty one.
    mkdir(hive.c_str(), 0755);
    std::ofstream(hive + "/x") << "x";
    EXPECT_EQ(SetString(HKEY_LOCAL_MACHINE, L"Software\\Keep", L"v", L"2"), ERROR_ACCESS_DENIED);
    // The order matters: rmdir needs an empty directory, and the saved hive can return only once
    // its name is free.
    std::remove((hive + "/x").c_str());
    rmdir(hive.c_str());
    rename(saved.c_str(), hive.c_str());
  } else {
    EXPECT_EQ(SetString(HKEY_LOCAL_MACHINE, L"Software\\Keep", L"v", L"2"), ERROR_ACCESS_DENIED);
    chmod(folder.c_str(), 0755);
  }
  // Reading "1" after the refusal shows that the failed write did not linger in memory either.
  std::wstring v;
  EXPECT_TRUE(GetString(HKEY_LOCAL_MACHINE, L"Software\\Keep", L"v", &v));
  EXPECT_EQ(v, L"1");
}

TEST(Registry, ProgIdsNameTheirClass) {
  SetString(HKEY_CLASSES_ROOT, L"Kit.Thing.1\\CLSID", L"", L"{D3F4ADDE-8E95-42C3-886E-845F65FC6450}");
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(L"Kit.Thing.1", &clsid), S_OK);
  EXPECT_EQ(clsid.Data1, 0xD3F4ADDEu);
  EXPECT_EQ(CLSIDFromProgID(L"Kit.Missing", &clsid), CO_E_CLASSSTRING);
  // Here the key exists but its text is no class id; the caller gets the same code as for a
  // missing ProgID.
  SetString(HKEY_CLASSES_ROOT, L"Kit.Bad\\CLSID", L"", L"not a guid");
  EXPECT_EQ(CLSIDFromProgID(L"Kit.Bad", &clsid), CO_E_CLASSSTRING);
}

TEST(Registry, UnregisteredClassWithoutInprocServerIsNotFound) {
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  IUnknown* object = nullptr;
  CLSID clsid{0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  // The key spells the same id as the struct: 1 and 2 become 0001 and 0002, and the eight bytes 3
  // to 10 become 0304-05060708090A. The class does have a server entry, but the DLL it names is
  // expected not to load, which is reported as a class that is not registered.
  SetString(HKEY_CLASSES_ROOT, L"CLSID\\{12345678-0001-0002-0304-05060708090A}\\InprocServer32", L"",
            L"Z:\\nowhere\\missing.dll");
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&object)),
            REGDB_E_CLASSNOTREG);
  CoUninitialize();
}

}  // namespace
