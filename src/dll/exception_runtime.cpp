// What GCC's exception machinery needs of threads, made of Windows' own calls.
//
// Left undefined, these would link in the toolchain's POSIX threads library, which is no guest for another's
// process: it installs a vectored exception handler, leaves handles and memory behind at every unloading, and has
// the process aborted when a thread's first exception is that memory has run out.
#include <cxxabi.h>
#include <pthread.h>
#include <windows.h>

#include <atomic>
#include <cstdlib>

// NOLINTBEGIN(bugprone-reserved-identifier): the names are the runtime's
namespace __gnu_cxx {
void __freeres() noexcept;
} // namespace __gnu_cxx

/// A thread's exceptions in flight, as the C++ ABI lays them out.
struct __cxxabiv1::__cxa_eh_globals {
    void* caughtExceptions;
    unsigned uncaughtExceptions;
};
// NOLINTEND(bugprone-reserved-identifier)

namespace {

using ExceptionState = __cxxabiv1::__cxa_eh_globals;

// These locks are held for a few instructions while an exception travels. A static one starts as -1.
constexpr pthread_mutex_t kUnlocked = 0;
constexpr pthread_mutex_t kLocked = 1;

enum Once : pthread_once_t { kNotBegun = PTHREAD_ONCE_INIT, kRunning, kDone };

DWORD g_slot = FLS_OUT_OF_INDEXES;

/// Shared by the threads that cannot get a state of their own, which is better than ending the process: our
/// exceptions begin and end under a lock.
ExceptionState g_reserve;

void WINAPI FreeState(void* state)
{
    if (state != &g_reserve)
        std::free(state);
}

__attribute__((constructor(101))) void BeginRuntime()
{
    g_slot = FlsAlloc(FreeState);
}

// Runs after every static destructor. Freeing the slot frees the states of all threads.
__attribute__((destructor(101))) void EndRuntime()
{
    FlsFree(g_slot);
    __gnu_cxx::__freeres(); // the pool from which exceptions come when memory has run out
}

} // namespace

ExceptionState* __cxxabiv1::__cxa_get_globals() noexcept
{
    if (void* state = FlsGetValue(g_slot))
        return static_cast<ExceptionState*>(state);

    void* state = std::calloc(1, sizeof(ExceptionState));
    if (state && FlsSetValue(g_slot, state))
        return static_cast<ExceptionState*>(state);
    std::free(state);
    FlsSetValue(g_slot, &g_reserve);
    return &g_reserve;
}

ExceptionState* __cxxabiv1::__cxa_get_globals_fast() noexcept
{
    return __cxa_get_globals();
}

int pthread_mutex_init(pthread_mutex_t* m, const pthread_mutexattr_t*)
{
    *m = kUnlocked;
    return 0;
}

int pthread_mutex_destroy(pthread_mutex_t*)
{
    return 0;
}

int pthread_mutex_lock(pthread_mutex_t* m)
{
    while (std::atomic_ref<pthread_mutex_t>(*m).exchange(kLocked) == kLocked)
        Sleep(1);
    return 0;
}

int pthread_mutex_unlock(pthread_mutex_t* m)
{
    std::atomic_ref<pthread_mutex_t>(*m).store(kUnlocked);
    return 0;
}

int pthread_once(pthread_once_t* o, void (*func)())
{
    const std::atomic_ref<pthread_once_t> state(*o);
    if (pthread_once_t expected = kNotBegun; state.compare_exchange_strong(expected, kRunning)) {
        func();
        state = kDone;
    }
    while (state != kDone)
        Sleep(1);
    return 0;
}
