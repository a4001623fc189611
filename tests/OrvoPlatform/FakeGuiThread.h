// A stand-in GUI thread for message-target tests.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "OrvoPlatform/core/MessageTarget.h"

// Runs queued calls in order on a thread of its own. While it lives it is the GUI thread runner
// (SetGuiThreadRunner): a call handed to the runner waits until it has run there. The destructor
// removes the runner, runs what is queued and joins the thread.
class FakeGuiThread {
public:
    FakeGuiThread() {
        std::thread::id id = m_thread.get_id();
        SetGuiThreadRunner(
            [this](const std::function<void()>& call) {
                std::promise<void> done;
                Post([&] {
                    call();
                    done.set_value();
                });
                done.get_future().wait();
            },
            [id] { return std::this_thread::get_id() == id; });
    }
    ~FakeGuiThread() {
        SetGuiThreadRunner(nullptr, nullptr);
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_stop = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    FakeGuiThread(const FakeGuiThread&) = delete;
    FakeGuiThread& operator=(const FakeGuiThread&) = delete;

    // Queues call without waiting for it.
    void Post(std::function<void()> call) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_queue.push_back(std::move(call));
        m_wake.notify_one();
    }
    std::thread::id Id() const { return m_thread.get_id(); }

private:
    void Loop() {
        std::unique_lock<std::mutex> hold(m_lock);
        while (!m_stop || !m_queue.empty()) {
            m_wake.wait(hold, [this] { return m_stop || !m_queue.empty(); });
            while (!m_queue.empty()) {
                auto call = std::move(m_queue.front());
                m_queue.pop_front();
                hold.unlock();
                call();
                hold.lock();
            }
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_queue;
    bool m_stop = false;
    std::thread m_thread{[this] { Loop(); }};
};
