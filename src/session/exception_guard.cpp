// A guard against structured exceptions: a registration record on the thread's chain at fs:0.
#include "session/exception_guard.h"

#include <windows.h>

namespace kiv {
namespace {

constexpr DWORD kUnwindingFlags = EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND;

// The system knows the first two members, and requires the record to lie on the stack.
struct Registration {
    Registration* outer;
    EXCEPTION_DISPOSITION(__cdecl* handler)(EXCEPTION_RECORD*, Registration*, CONTEXT*, void*);
    void* resumePoint[5];
};

Registration* ChainHead()
{
    Registration* head = nullptr;
    asm volatile("movl %%fs:0, %0" : "=r"(head));
    return head;
}

void SetChainHead(Registration* head)
{
    asm volatile("movl %0, %%fs:0" : : "r"(head) : "memory");
}

// Lets the frames inside `target` clean up, and takes them off the chain. RtlUnwind does not preserve the
// registers that other functions do, so it cannot be called from C++.
void UnwindTo(Registration* target, EXCEPTION_RECORD* exception)
{
    auto* unwind = &RtlUnwind;
    asm volatile("pushl %%ebp\n\t"
                 "pushl $0\n\t"
                 "pushl %%ecx\n\t"
                 "pushl $1f\n\t"
                 "pushl %%edx\n\t"
                 "call *%%eax\n"
                 "1:\n\t"
                 "popl %%ebp"
                 : "+a"(unwind), "+c"(exception), "+d"(target)
                 :
                 : "ebx", "esi", "edi", "memory", "cc");
}

EXCEPTION_DISPOSITION __cdecl Handle(EXCEPTION_RECORD* exception, Registration* registration, CONTEXT*, void*)
{
    if (exception->ExceptionFlags & kUnwindingFlags)
        return ExceptionContinueSearch;
    UnwindTo(registration, exception);
    __builtin_longjmp(registration->resumePoint, 1);
}

} // namespace

bool CallGuarded(void (*function)(void*), void* argument) noexcept
{
    Registration registration = {ChainHead(), Handle, {}};
    if (__builtin_setjmp(registration.resumePoint) != 0) {
        SetChainHead(registration.outer);
        return false;
    }
    SetChainHead(&registration);
    function(argument);
    SetChainHead(registration.outer);
    return true;
}

} // namespace kiv
