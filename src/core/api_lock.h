// The one lock under which every exported function runs.
#pragma once

#include <windows.h>

namespace kiv {

class ApiLock {
public:
    /// At process attach and detach.
    void Initialize() { InitializeCriticalSection(&section_); }
    void Delete() { DeleteCriticalSection(&section_); }

    void Enter()
    {
        EnterCriticalSection(&section_);
        ++depth_;
    }

    [[nodiscard]] bool TryEnter()
    {
        if (!TryEnterCriticalSection(&section_))
            return false;
        ++depth_;
        return true;
    }

    void Leave()
    {
        --depth_;
        LeaveCriticalSection(&section_);
    }

    /// For the holder: whether it came back in, as a window procedure can while the display path sends it a message.
    bool IsNested() const { return depth_ > 1; }

private:
    CRITICAL_SECTION section_;
    unsigned depth_;
};

inline ApiLock KivApiLock;

} // namespace kiv
