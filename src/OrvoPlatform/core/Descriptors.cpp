// Close-on-exec for every descriptor of the process.
#include "OrvoPlatform/core/Descriptors.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

int KeepDescriptorsFromChildren() {
    DIR* folder = opendir("/proc/self/fd");
    if (!folder)
        return 0;
    // The numbers first: the listing's own descriptor is one of them.
    std::vector<int> open;
    const int listing = dirfd(folder);
    while (dirent* entry = readdir(folder)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end != entry->d_name && *end == '\0' && fd > STDERR_FILENO && fd != listing)
            open.push_back(static_cast<int>(fd));
    }
    closedir(folder);
    int marked = 0;
    for (int fd : open) {
        const int flags = fcntl(fd, F_GETFD);
        if (flags >= 0 && (flags & FD_CLOEXEC) == 0 && fcntl(fd, F_SETFD, flags | FD_CLOEXEC) == 0)
            ++marked;
    }
    return marked;
}
