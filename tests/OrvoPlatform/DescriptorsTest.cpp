// Descriptors opened without close-on-exec (a socket, a pipe, a file) are marked, the standard
// three are left alone, and a child started afterwards holds none of them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "OrvoPlatform/core/Descriptors.h"

namespace {

bool CloseOnExec(int fd) {
    return (fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0;
}

TEST(DescriptorsTest, OpenDescriptorsAreKeptFromChildren) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const int socketFd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(socketFd, 0);
    const int fileFd = open("/dev/null", O_RDONLY);
    ASSERT_GE(fileFd, 0);
    const std::vector<int> opened = {pipeEnds[0], pipeEnds[1], socketFd, fileFd};
    // Confirms that the flag is off to begin with; otherwise the later checks would prove nothing.
    for (int fd : opened)
        ASSERT_FALSE(CloseOnExec(fd)) << fd;
    // Standard output may be in either state when the test starts, so its state is remembered and
    // compared instead of assumed.
    const bool stdoutMarked = CloseOnExec(STDOUT_FILENO);

    // A lower bound, since the test process may hold other unmarked descriptors of its own.
    EXPECT_GE(KeepDescriptorsFromChildren(), static_cast<int>(opened.size()));
    for (int fd : opened)
        EXPECT_TRUE(CloseOnExec(fd)) << fd;
    EXPECT_EQ(CloseOnExec(STDOUT_FILENO), stdoutMarked);
    EXPECT_EQ(KeepDescriptorsFromChildren(), 0) << "nothing is left to mark";

    // A child sees none of them.
    std::string test;
    // Each descriptor adds a command such as "test -e /proc/self/fd/5 && exit 1; ", so the shell
    // ends with 0 if it finds none of them.
    for (int fd : opened)
        test += "test -e /proc/self/fd/" + std::to_string(fd) + " && exit 1; ";
    test += "exit 0";
    std::vector<std::string> args = {"/bin/sh", "-c", test};
    std::vector<char*> argv;
    // The pointers refer to the strings in args, which must stay alive and unchanged until the
    // spawn.
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t child = -1;
    ASSERT_EQ(posix_spawn(&child, "/bin/sh", nullptr, nullptr, argv.data(), environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    for (int fd : opened)
        close(fd);
}

}  // namespace
