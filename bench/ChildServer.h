// A loopback HTTP server (cpp-httplib on 127.0.0.1) in a child process of its own, so that its
// CPU time and memory stay out of what the benchmark measures in its own process. Make it before
// the benchmark starts threads of its own.
#pragma once

#include <httplib.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace bench {

class ChildServer {
public:
    // install adds the handlers; the child serves them until this object goes.
    explicit ChildServer(const std::function<void(httplib::Server&)>& install) {
        int channel[2];
        if (pipe(channel) != 0) {
            std::perror("pipe");
            std::exit(1);
        }
        m_pid = fork();
        if (m_pid < 0) {
            std::perror("fork");
            std::exit(1);
        }
        if (m_pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives the benchmark
            close(channel[0]);
            Serve(install, channel[1]);
            _exit(0);
        }
        close(channel[1]);
        if (read(channel[0], &m_port, sizeof m_port) != static_cast<ssize_t>(sizeof m_port) || m_port <= 0) {
            std::fprintf(stderr, "the server process did not start\n");
            std::exit(1);
        }
        close(channel[0]);
    }
    ~ChildServer() {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    ChildServer(const ChildServer&) = delete;
    ChildServer& operator=(const ChildServer&) = delete;

    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

private:
    static void Serve(const std::function<void(httplib::Server&)>& install, int channel) {
        httplib::Server server;
        install(server);
        int listener = -1;
        server.set_socket_options([&listener](int fd) {
            httplib::default_socket_options(fd);
            listener = fd;
        });
        int port = server.bind_to_any_port("127.0.0.1");
        // The library listens with a backlog of 5, which drops connections when many open at
        // once (each drop costs a second); listening again raises it.
        if (listener >= 0)
            ::listen(listener, 256);
        server.set_socket_options(httplib::default_socket_options);
        if (write(channel, &port, sizeof port) != static_cast<ssize_t>(sizeof port))
            _exit(1);
        close(channel);
        server.listen_after_bind();
    }

    pid_t m_pid = -1;
    int m_port = 0;
};

}  // namespace bench
