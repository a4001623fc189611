// Rates outside the termios table, through termios2 (BOTHER). Kept apart from <termios.h>,
// whose definitions clash with the kernel's.
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace serial_baud {

bool SetCustom(int descriptor, unsigned rate) {
    struct termios2 settings {};
    if (ioctl(descriptor, TCGETS2, &settings) != 0)
        return false;
    settings.c_cflag &= ~CBAUD;
    settings.c_cflag |= BOTHER;
    settings.c_cflag &= ~(CBAUD << IBSHIFT);
    settings.c_cflag |= BOTHER << IBSHIFT;
    settings.c_ispeed = rate;
    settings.c_ospeed = rate;
    return ioctl(descriptor, TCSETS2, &settings) == 0;
}

bool GetCustom(int descriptor, unsigned& rate) {
    struct termios2 settings {};
    if (ioctl(descriptor, TCGETS2, &settings) != 0)
        return false;
    rate = settings.c_ospeed;
    return true;
}

}  // namespace serial_baud
