// Files and folders (kernel32), folder lookups and path tests (shell32,
// shlwapi).
//
// Paths are Windows paths, translated by <w32/path.h>: '\' and '/' separate,
// C: lives under $W32_ROOT/c, Z: and POSIX paths are the host root. The 8-bit
// ("A") forms take and give UTF-8. What the layer hands back (temp folder,
// current folder, full paths, special folders) is in Windows form.
//
// Share modes are enforced between the opens of this process: a second open
// whose access the first one does not share (or whose share mode does not
// allow the first one's access) fails with ERROR_SHARING_VIOLATION, and so do
// deleting or renaming a file that is open without FILE_SHARE_DELETE.
#pragma once

#include <w32/handle.h>
#include <w32/hresult.h>
#include <w32/types.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

// Access rights.
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define GENERIC_EXECUTE 0x20000000u
#define GENERIC_ALL 0x10000000u
#define FILE_READ_DATA 0x0001u
#define FILE_LIST_DIRECTORY 0x0001u
#define FILE_WRITE_DATA 0x0002u
#define FILE_ADD_FILE 0x0002u
#define FILE_APPEND_DATA 0x0004u
#define FILE_READ_EA 0x0008u
#define FILE_WRITE_EA 0x0010u
#define FILE_EXECUTE 0x0020u
#define FILE_READ_ATTRIBUTES 0x0080u
#define FILE_WRITE_ATTRIBUTES 0x0100u
#ifndef DELETE
#define DELETE 0x00010000u
#endif
#ifndef READ_CONTROL
#define READ_CONTROL 0x00020000u
#endif
#ifndef SYNCHRONIZE
#define SYNCHRONIZE 0x00100000u
#endif
#define FILE_GENERIC_READ 0x00120089u
#define FILE_GENERIC_WRITE 0x00120116u
#define FILE_GENERIC_EXECUTE 0x001200A0u
#define FILE_ALL_ACCESS 0x001F01FFu

// Share modes.
#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define FILE_SHARE_DELETE 0x00000004u

// Creation dispositions.
#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define TRUNCATE_EXISTING 5u

// Attributes and flags.
#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_SYSTEM 0x00000004u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_DEVICE 0x00000040u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100u
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400u
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
#define FILE_FLAG_WRITE_THROUGH 0x80000000u
#define FILE_FLAG_OVERLAPPED 0x40000000u
#define FILE_FLAG_NO_BUFFERING 0x20000000u
#define FILE_FLAG_RANDOM_ACCESS 0x10000000u
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000u
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000u
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000u

// File pointer and sizes.
#define FILE_BEGIN 0u
#define FILE_CURRENT 1u
#define FILE_END 2u
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu
#define INVALID_FILE_SIZE 0xFFFFFFFFu

#define FILE_TYPE_UNKNOWN 0u
#define FILE_TYPE_DISK 1u
#define FILE_TYPE_CHAR 2u
#define FILE_TYPE_PIPE 3u

#define MOVEFILE_REPLACE_EXISTING 0x00000001u
#define MOVEFILE_COPY_ALLOWED 0x00000002u
#define MOVEFILE_DELAY_UNTIL_REBOOT 0x00000004u
#define MOVEFILE_WRITE_THROUGH 0x00000008u

// Special folders.
#define CSIDL_DESKTOP 0x0000
#define CSIDL_PERSONAL 0x0005
#define CSIDL_MYDOCUMENTS CSIDL_PERSONAL
#define CSIDL_MYMUSIC 0x000d
#define CSIDL_MYVIDEO 0x000e
#define CSIDL_DESKTOPDIRECTORY 0x0010
#define CSIDL_APPDATA 0x001a
#define CSIDL_LOCAL_APPDATA 0x001c
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_WINDOWS 0x0024
#define CSIDL_SYSTEM 0x0025
#define CSIDL_PROGRAM_FILES 0x0026
#define CSIDL_MYPICTURES 0x0027
#define CSIDL_PROFILE 0x0028
#define CSIDL_COMMON_DOCUMENTS 0x002e
#define CSIDL_FLAG_CREATE 0x8000
#define CSIDL_FLAG_DONT_VERIFY 0x4000
#define CSIDL_FLAG_MASK 0xFF00
#define SHGFP_TYPE_CURRENT 0
#define SHGFP_TYPE_DEFAULT 1

struct OVERLAPPED {
  ULONG_PTR Internal;
  ULONG_PTR InternalHigh;
  union {
    struct {
      DWORD Offset;
      DWORD OffsetHigh;
    };
    PVOID Pointer;
  };
  HANDLE hEvent;
};
using LPOVERLAPPED = OVERLAPPED*;

struct WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  CHAR cFileName[MAX_PATH];
  CHAR cAlternateFileName[14];
};
struct WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  WCHAR cFileName[MAX_PATH];
  WCHAR cAlternateFileName[14];
};
using LPWIN32_FIND_DATAA = WIN32_FIND_DATAA*;
using LPWIN32_FIND_DATAW = WIN32_FIND_DATAW*;
static_assert(sizeof(WIN32_FIND_DATAA) == 320, "Windows layout (44 bytes, 260 + 14 characters)");
static_assert(sizeof(WIN32_FIND_DATAW) == 44 + (MAX_PATH + 14) * sizeof(WCHAR), "Windows layout");

enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard, GetFileExMaxInfoLevel };
struct WIN32_FILE_ATTRIBUTE_DATA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
};
static_assert(sizeof(WIN32_FILE_ATTRIBUTE_DATA) == 36, "Windows layout");

extern "C" {

// Opening, reading and writing.
W32API HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                          DWORD disposition, DWORD flagsAndAttributes, HANDLE templateFile);
W32API HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                          DWORD disposition, DWORD flagsAndAttributes, HANDLE templateFile);
W32API BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped);
W32API BOOL WriteFile(HANDLE file, LPCVOID data, DWORD toWrite, LPDWORD written,
                      LPOVERLAPPED overlapped);
W32API DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method);
W32API BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* newPosition,
                             DWORD method);
W32API DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);
W32API BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size);
W32API BOOL SetEndOfFile(HANDLE file);
W32API BOOL FlushFileBuffers(HANDLE file);
W32API DWORD GetFileType(HANDLE file);
W32API BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite);

// Folders and names.
W32API BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES security);
W32API BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES security);
W32API BOOL RemoveDirectoryA(LPCSTR path);
W32API BOOL RemoveDirectoryW(LPCWSTR path);
W32API BOOL DeleteFileA(LPCSTR path);
W32API BOOL DeleteFileW(LPCWSTR path);
W32API BOOL MoveFileA(LPCSTR from, LPCSTR to);
W32API BOOL MoveFileW(LPCWSTR from, LPCWSTR to);
W32API BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags);
W32API BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags);
W32API BOOL CopyFileA(LPCSTR from, LPCSTR to, BOOL failIfExists);
W32API BOOL CopyFileW(LPCWSTR from, LPCWSTR to, BOOL failIfExists);

W32API DWORD GetFileAttributesA(LPCSTR path);
W32API DWORD GetFileAttributesW(LPCWSTR path);
W32API BOOL SetFileAttributesA(LPCSTR path, DWORD attributes);
W32API BOOL SetFileAttributesW(LPCWSTR path, DWORD attributes);
W32API BOOL GetFileAttributesExA(LPCSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID info);
W32API BOOL GetFileAttributesExW(LPCWSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID info);

// Listing: '*' and '?' match case-insensitively; "*.*" matches every name.
W32API HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data);
W32API HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data);
W32API BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data);
W32API BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data);
W32API BOOL FindClose(HANDLE find);

// Temporary files, current folder and full paths.
W32API DWORD GetTempPathA(DWORD size, LPSTR buffer);
W32API DWORD GetTempPathW(DWORD size, LPWSTR buffer);
W32API UINT GetTempFileNameA(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR name);
W32API UINT GetTempFileNameW(LPCWSTR path, LPCWSTR prefix, UINT unique, LPWSTR name);
W32API DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer);
W32API DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buffer);
W32API BOOL SetCurrentDirectoryA(LPCSTR path);
W32API BOOL SetCurrentDirectoryW(LPCWSTR path);
W32API DWORD GetFullPathNameA(LPCSTR path, DWORD size, LPSTR buffer, LPSTR* filePart);
W32API DWORD GetFullPathNameW(LPCWSTR path, DWORD size, LPWSTR buffer, LPWSTR* filePart);

// shell32: special folders (buffers hold MAX_PATH characters) and folder
// trees.
W32API HRESULT SHGetFolderPathA(HWND owner, int csidl, HANDLE token, DWORD flags, LPSTR path);
W32API HRESULT SHGetFolderPathW(HWND owner, int csidl, HANDLE token, DWORD flags, LPWSTR path);
W32API BOOL SHGetSpecialFolderPathA(HWND owner, LPSTR path, int csidl, BOOL create);
W32API BOOL SHGetSpecialFolderPathW(HWND owner, LPWSTR path, int csidl, BOOL create);
W32API int SHCreateDirectoryExA(HWND owner, LPCSTR path, const SECURITY_ATTRIBUTES* security);
W32API int SHCreateDirectoryExW(HWND owner, LPCWSTR path, const SECURITY_ATTRIBUTES* security);

// shlwapi: path tests.
W32API BOOL PathFileExistsA(LPCSTR path);
W32API BOOL PathFileExistsW(LPCWSTR path);
W32API BOOL PathIsDirectoryA(LPCSTR path);
W32API BOOL PathIsDirectoryW(LPCWSTR path);

}  // extern "C"

namespace w32 {

// A kernel object that ReadFile, WriteFile and FlushFileBuffers can use:
// files here, and the serial ports, HID devices and pipes of other areas.
// Each member returns a Windows error code, ERROR_SUCCESS on success.
class W32API IoObject : public Object {
 public:
  ~IoObject() override;
  virtual DWORD Read(void* buffer, DWORD size, DWORD* done, OVERLAPPED* overlapped);
  virtual DWORD Write(const void* data, DWORD size, DWORD* done, OVERLAPPED* overlapped);
  virtual DWORD Flush();
  virtual DWORD FileType() const;
};

// CreateFile hands names of devices ("\\.\COM3", "COM3", "\\?\hid#...",
// anything under "\\.\") to the registered openers in turn. An opener
// returns ERROR_FILE_NOT_FOUND for a name that is not its own, else its
// result, and sets *object on success. "NUL" is built in.
using DeviceOpener = std::function<DWORD(std::wstring_view name, DWORD access, DWORD share,
                                         DWORD flags, std::shared_ptr<IoObject>* object)>;
W32API void RegisterDeviceOpener(DeviceOpener opener);

// The special folders in Windows form, without a trailing '\'. The profile
// is the user's home; application data lives under C:\Users\<user>\AppData
// (that is, under $W32_ROOT/c) and is created on first use.
W32API std::wstring ProfileFolder();
W32API std::wstring AppDataFolder();
W32API std::wstring LocalAppDataFolder();
// The temporary folder in Windows form, with a trailing '\'.
W32API std::wstring TempFolder();

}  // namespace w32

#ifdef UNICODE
#define WIN32_FIND_DATA WIN32_FIND_DATAW
#define CreateFile CreateFileW
#define CreateDirectory CreateDirectoryW
#define RemoveDirectory RemoveDirectoryW
#define DeleteFile DeleteFileW
#define MoveFile MoveFileW
#define MoveFileEx MoveFileExW
#define CopyFile CopyFileW
#define GetFileAttributes GetFileAttributesW
#define SetFileAttributes SetFileAttributesW
#define GetFileAttributesEx GetFileAttributesExW
#define FindFirstFile FindFirstFileW
#define FindNextFile FindNextFileW
#define GetTempPath GetTempPathW
#define GetTempFileName GetTempFileNameW
#define GetCurrentDirectory GetCurrentDirectoryW
#define SetCurrentDirectory SetCurrentDirectoryW
#define GetFullPathName GetFullPathNameW
#define SHGetFolderPath SHGetFolderPathW
#define SHGetSpecialFolderPath SHGetSpecialFolderPathW
#define SHCreateDirectoryEx SHCreateDirectoryExW
#define PathFileExists PathFileExistsW
#define PathIsDirectory PathIsDirectoryW
#else
#define WIN32_FIND_DATA WIN32_FIND_DATAA
#define CreateFile CreateFileA
#define CreateDirectory CreateDirectoryA
#define RemoveDirectory RemoveDirectoryA
#define DeleteFile DeleteFileA
#define MoveFile MoveFileA
#define MoveFileEx MoveFileExA
#define CopyFile CopyFileA
#define GetFileAttributes GetFileAttributesA
#define SetFileAttributes SetFileAttributesA
#define GetFileAttributesEx GetFileAttributesExA
#define FindFirstFile FindFirstFileA
#define FindNextFile FindNextFileA
#define GetTempPath GetTempPathA
#define GetTempFileName GetTempFileNameA
#define GetCurrentDirectory GetCurrentDirectoryA
#define SetCurrentDirectory SetCurrentDirectoryA
#define GetFullPathName GetFullPathNameA
#define SHGetFolderPath SHGetFolderPathA
#define SHGetSpecialFolderPath SHGetSpecialFolderPathA
#define SHCreateDirectoryEx SHCreateDirectoryExA
#define PathFileExists PathFileExistsA
#define PathIsDirectory PathIsDirectoryA
#endif
