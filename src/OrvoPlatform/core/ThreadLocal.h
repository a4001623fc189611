// ThreadOwn: a thread_local object's address taken once. In a shared library each use of a
// thread_local may compute its address again (a call into the dynamic linker), inside loops
// too; the reference ThreadOwn returns is an ordinary one, kept in a register or on the stack.
#pragma once

#if defined(__clang__)
#define ORVO_OPAQUE_CALL __attribute__((noinline))
#else
#define ORVO_OPAQUE_CALL [[gnu::noipa]]
#endif

template <class T>
ORVO_OPAQUE_CALL T& ThreadOwn(T& value) noexcept {
    return value;
}
