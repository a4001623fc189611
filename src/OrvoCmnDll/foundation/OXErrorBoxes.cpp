#include "OrvoCmnDll/foundation/OXErrorBoxes.h"

#include "OrvoPlatform/core/WinTypes.h"

namespace {

thread_local int tErrorBoxes = 0;

// The icon bits of a message-box style.
constexpr unsigned int kIconMask = 0x000000F0;

}  // namespace

int OXErrorBoxesShown() {
    return tErrorBoxes;
}

void OXCountBoxShown(unsigned int style) {
    if ((style & kIconMask) == MB_ICONERROR)
        ++tErrorBoxes;
}
