// Threads, waits, events, mutexes, semaphores, critical sections,
// interlocked operations and the clocks of the platform layer.
//
// Kernel objects are named by handles from the process's handle table
// (<w32/handle.h>) and closed with CloseHandle. Names of events, mutexes and
// semaphores live in one table per process: creating a name that exists
// hands back the existing object with ERROR_ALREADY_EXISTS; a name held by
// an object of another kind fails with ERROR_INVALID_HANDLE.
#pragma once

#include <w32/types.h>

// Wait results.
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_ABANDONED_0 0x00000080u
#define WAIT_IO_COMPLETION 0x000000C0u
#define WAIT_TIMEOUT 258u
#define WAIT_FAILED 0xFFFFFFFFu
#define MAXIMUM_WAIT_OBJECTS 64

#define STILL_ACTIVE 259u

// Thread creation flags.
#define CREATE_SUSPENDED 0x00000004u
#define STACK_SIZE_PARAM_IS_A_RESERVATION 0x00010000u

// Access rights. The layer checks none of them; they are accepted so that
// calls keep their Windows shape.
#define SYNCHRONIZE 0x00100000u
#define EVENT_MODIFY_STATE 0x0002u
#define EVENT_ALL_ACCESS 0x001F0003u
#define MUTEX_MODIFY_STATE 0x0001u
#define MUTEX_ALL_ACCESS 0x001F0001u
#define SEMAPHORE_MODIFY_STATE 0x0002u
#define SEMAPHORE_ALL_ACCESS 0x001F0003u
#define THREAD_ALL_ACCESS 0x001FFFFFu

// Timer resolution results (winmm).
#define TIMERR_NOERROR 0u
#define TIMERR_NOCANDO 97u

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID);
using MMRESULT = UINT;

// A critical section is plain storage so that it can be a member of any
// class or a zero-initialised global. It holds a pointer to its lock, made
// on initialisation (or on first use when the storage was only zeroed).
struct CRITICAL_SECTION {
  void* Lock;
  ULONG_PTR SpinCount;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;
using PCRITICAL_SECTION = CRITICAL_SECTION*;

extern "C" {

// Threads. A thread handle becomes signalled when the thread ends; closing
// it does not end the thread.
W32API HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize,
                           LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                           LPDWORD threadId);
[[noreturn]] W32API void ExitThread(DWORD exitCode);
W32API BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
W32API DWORD ResumeThread(HANDLE thread);
W32API DWORD GetThreadId(HANDLE thread);
W32API DWORD GetCurrentThreadId();
W32API HANDLE GetCurrentThread();
W32API DWORD GetCurrentProcessId();
W32API BOOL SwitchToThread();
// The C runtime's thread start: same as CreateThread with an unsigned
// result; the handle comes back as an integer (0 on failure).
W32API uintptr_t _beginthreadex(void* security, unsigned stackSize,
                                unsigned (*start)(void*), void* arg, unsigned flags,
                                unsigned* threadId);
[[noreturn]] W32API void _endthreadex(unsigned exitCode);

// Waits.
W32API DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
W32API DWORD WaitForSingleObjectEx(HANDLE object, DWORD milliseconds, BOOL alertable);
W32API DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll,
                                    DWORD milliseconds);
W32API DWORD WaitForMultipleObjectsEx(DWORD count, const HANDLE* objects, BOOL waitAll,
                                      DWORD milliseconds, BOOL alertable);

// Events.
W32API HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset,
                           BOOL initialState, LPCSTR name);
W32API HANDLE CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset,
                           BOOL initialState, LPCWSTR name);
W32API HANDLE OpenEventA(DWORD access, BOOL inherit, LPCSTR name);
W32API HANDLE OpenEventW(DWORD access, BOOL inherit, LPCWSTR name);
W32API BOOL SetEvent(HANDLE event);
W32API BOOL ResetEvent(HANDLE event);
W32API BOOL PulseEvent(HANDLE event);

// Mutexes.
W32API HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name);
W32API HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCWSTR name);
W32API HANDLE OpenMutexA(DWORD access, BOOL inherit, LPCSTR name);
W32API HANDLE OpenMutexW(DWORD access, BOOL inherit, LPCWSTR name);
W32API BOOL ReleaseMutex(HANDLE mutex);

// Semaphores.
W32API HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES attributes, LONG initialCount,
                               LONG maximumCount, LPCSTR name);
W32API HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES attributes, LONG initialCount,
                               LONG maximumCount, LPCWSTR name);
W32API HANDLE OpenSemaphoreA(DWORD access, BOOL inherit, LPCSTR name);
W32API HANDLE OpenSemaphoreW(DWORD access, BOOL inherit, LPCWSTR name);
W32API BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount);

// Critical sections (recursive for the owning thread).
W32API void InitializeCriticalSection(LPCRITICAL_SECTION section);
W32API BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spinCount);
W32API void EnterCriticalSection(LPCRITICAL_SECTION section);
W32API BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
W32API void LeaveCriticalSection(LPCRITICAL_SECTION section);
W32API void DeleteCriticalSection(LPCRITICAL_SECTION section);

// Interlocked operations on 32-bit values (full barriers).
W32API LONG InterlockedIncrement(LONG volatile* target);
W32API LONG InterlockedDecrement(LONG volatile* target);
W32API LONG InterlockedExchange(LONG volatile* target, LONG value);
W32API LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand);
W32API LONG InterlockedExchangeAdd(LONG volatile* target, LONG value);
W32API PVOID InterlockedExchangePointer(PVOID volatile* target, PVOID value);
W32API PVOID InterlockedCompareExchangePointer(PVOID volatile* target, PVOID exchange,
                                              PVOID comparand);

// Sleeping and clocks.
W32API void Sleep(DWORD milliseconds);
W32API DWORD SleepEx(DWORD milliseconds, BOOL alertable);
W32API DWORD GetTickCount();
W32API ULONGLONG GetTickCount64();
W32API BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
W32API BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
W32API DWORD timeGetTime();
W32API MMRESULT timeBeginPeriod(UINT period);
W32API MMRESULT timeEndPeriod(UINT period);

// Calendar time.
W32API void GetLocalTime(SYSTEMTIME* time);
W32API void GetSystemTime(SYSTEMTIME* time);
W32API void GetSystemTimeAsFileTime(FILETIME* time);
W32API BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime);
W32API BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, FILETIME* fileTime);
W32API BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, FILETIME* localFileTime);
W32API BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, FILETIME* fileTime);

}  // extern "C"

#ifdef UNICODE
#define CreateEvent CreateEventW
#define OpenEvent OpenEventW
#define CreateMutex CreateMutexW
#define OpenMutex OpenMutexW
#define CreateSemaphore CreateSemaphoreW
#define OpenSemaphore OpenSemaphoreW
#else
#define CreateEvent CreateEventA
#define OpenEvent OpenEventA
#define CreateMutex CreateMutexA
#define OpenMutex OpenMutexA
#define CreateSemaphore CreateSemaphoreA
#define OpenSemaphore OpenSemaphoreA
#endif
