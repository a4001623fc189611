// ThreadOwn: a thread_local object's address taken once. In a shared library each use of a
// thread_local may compute its address again (a call into the dynamic linker), inside loops
// too; the reference ThreadOwn returns is an ordinary one, kept in a register or on the stack.
#pragma once

template <class T>
[[gnu::noipa]] T& ThreadOwn(T& value) noexcept {
    return value;
}
