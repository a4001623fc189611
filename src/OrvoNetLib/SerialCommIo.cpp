// CSerialComm: transfers under the time-outs, overlapped operations on workers, completion
// routines and event waits.
#include <errno.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "OrvoNetLib/OXSocket.h"
#include "OrvoNetLib/SerialComm.h"

namespace {

// Slice of an event wait that watches the modem lines and the output queue.
constexpr int kEventSliceMs = 50;

// Milliseconds left until deadline, for poll. The comparison comes first because the subtraction
// is unsigned and would wrap once the deadline has passed. With deadline 1200 it gives 200 at time
// 1000 and 0 at time 1250.
int Remaining(unsigned long long deadline) {
    const unsigned long long now = MonotonicMs();
    return now >= deadline ? 0 : static_cast<int>(std::min<unsigned long long>(deadline - now, 0x7fffffff));
}

}  // namespace

// The one place where transfers and event waits sleep. A negative timeoutMs waits without limit.
// The cancel signal is only looked at, not read, so it stays raised and every waiting worker sees
// it; JoinWorkers clears it once they have ended.
int CSerialComm::WaitPort(short events, int timeoutMs) {
    pollfd entries[2] = {{m_hComm, events, 0}, {m_cancelFd, POLLIN, 0}};
    while (true) {
        int ready = poll(entries, 2, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return -1;
        // Checked before the port, so a cancel wins when both are ready.
        if (entries[1].revents)
            return -1;
        // Also 1 when poll reports an error or hang-up on the port; the caller's next read or
        // write then finds out what happened.
        return ready > 0 ? 1 : 0;
    }
}

// Reads first and waits only when nothing is there, so data already received is taken whatever the
// time-outs say. Answers the bytes read so far, possibly fewer than count or 0, when time runs out
// or the line fails. A cancelled wait gives -1 even if some bytes were already stored in buffer.
long CSerialComm::DoRead(void* buffer, DWORD count, const COMMTIMEOUTS& timeouts) {
    auto* bytes = static_cast<char*>(buffer);
    // Interval MAXDWORD with both totals 0: take what is in the queue and never wait.
    const bool atOnce = timeouts.ReadIntervalTimeout == MAXDWORD &&
                        timeouts.ReadTotalTimeoutMultiplier == 0 && timeouts.ReadTotalTimeoutConstant == 0;
    // Interval and multiplier MAXDWORD with a constant in between: wait up to the constant for the
    // first data, then return with what is there.
    const bool firstByte =
        timeouts.ReadIntervalTimeout == MAXDWORD && timeouts.ReadTotalTimeoutMultiplier == MAXDWORD &&
        timeouts.ReadTotalTimeoutConstant > 0 && timeouts.ReadTotalTimeoutConstant < MAXDWORD;
    // In the first-byte case the multiplier is only a marker and must stay out of the sum.
    // Otherwise a multiplier of 2, a constant of 100 and a count of 50 give 200 ms for the whole
    // read. The cast widens the product, which could overflow 32 bits.
    const unsigned long long total =
        firstByte ? timeouts.ReadTotalTimeoutConstant
                  : static_cast<unsigned long long>(timeouts.ReadTotalTimeoutMultiplier) * count +
                        timeouts.ReadTotalTimeoutConstant;
    // 0 stands for no deadline, so totals of 0 wait without limit unless another rule ends the
    // read.
    const unsigned long long deadline = total > 0 ? MonotonicMs() + total : 0;
    const DWORD interval = timeouts.ReadIntervalTimeout;
    DWORD got = 0;
    while (got < count) {
        ssize_t n = read(m_hComm, bytes + got, count - got);
        if (n > 0) {
            got += static_cast<DWORD>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            break;  // the line went away
        if (atOnce || (firstByte && got > 0))
            break;
        int wait = deadline ? Remaining(deadline) : -1;
        if (deadline && wait == 0)
            break;
        // The interval limits the gap between bytes, so it counts only after the first has
        // arrived. The shorter limit applies: with 30 ms left and an interval of 50 the wait is
        // 30, and without a deadline it is 50.
        if (got > 0 && interval > 0 && interval != MAXDWORD)
            wait = wait < 0 ? static_cast<int>(interval) : std::min(wait, static_cast<int>(interval));
        int ready = WaitPort(POLLIN, wait);
        if (ready < 0)
            return -1;
        if (ready == 0)
            break;
    }
    return static_cast<long>(got);
}

// Same scheme as DoRead without the interval rules: write what the queue takes, wait for room, and
// stop at the deadline. The answer is the number of bytes the driver accepted, which need not have
// left the line yet; Flush waits for that.
long CSerialComm::DoWrite(const void* buffer, DWORD count, const COMMTIMEOUTS& timeouts) {
    const auto* bytes = static_cast<const char*>(buffer);
    const unsigned long long total =
        static_cast<unsigned long long>(timeouts.WriteTotalTimeoutMultiplier) * count +
        timeouts.WriteTotalTimeoutConstant;
    const unsigned long long deadline = total > 0 ? MonotonicMs() + total : 0;
    DWORD sent = 0;
    while (sent < count) {
        ssize_t n = write(m_hComm, bytes + sent, count - sent);
        if (n > 0) {
            sent += static_cast<DWORD>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            break;
        int wait = deadline ? Remaining(deadline) : -1;
        if (deadline && wait == 0)
            break;
        int ready = WaitPort(POLLOUT, wait);
        if (ready < 0)
            return -1;
        if (ready == 0)
            break;
    }
    return static_cast<long>(sent);
}

DWORD CSerialComm::Read(void* buffer, DWORD count) {
    if (m_hComm < 0 || !buffer)
        return 0;
    // A cancelled transfer (-1) becomes 0 here, so the caller cannot tell it from a time-out
    // without data.
    return static_cast<DWORD>(std::max(DoRead(buffer, count, m_timeouts), 0L));
}

DWORD CSerialComm::Write(const void* buffer, DWORD count) {
    if (m_hComm < 0 || !buffer)
        return 0;
    return static_cast<DWORD>(std::max(DoWrite(buffer, count, m_timeouts), 0L));
}

BOOL CSerialComm::TransmitChar(char ch) {
    return Write(&ch, 1) == 1;
}

// Overlapped operations.

void CSerialComm::FinishOverlapped(OVERLAPPED* overlapped, long result, bool queueCompletion,
                                   std::thread::id starter) {
    // Only a negative result is an error. A transfer cut short by its time-out finishes with error
    // 0 and the smaller byte count.
    const DWORD error = result < 0 ? ERROR_OPERATION_ABORTED : 0;
    const DWORD bytes = static_cast<DWORD>(std::max(result, 0L));
    // The record, the done flag and the queued completion change together under the lock, so a
    // thread that sees done also sees the final values. Once the lock is released the record must
    // not be touched: the starting thread may already be deleting it.
    std::lock_guard<std::mutex> guard(m_lock);
    overlapped->Internal = error;
    overlapped->InternalHigh = bytes;
    // An operation finished on the calling thread has no entry here, nor has one whose entry
    // JoinWorkers has taken out; the record alone then carries the result.
    for (auto& pending : m_pending) {
        if (pending->overlapped == overlapped)
            pending->done = true;
    }
    if (queueCompletion)
        m_completions.push_back(Completion{starter, error, bytes, overlapped});
    // Wakes both kinds of waiter, GetOverlappedResult and DispatchCompletions; each checks its own
    // condition again.
    m_changed.notify_all();
}

BOOL CSerialComm::StartOverlapped(OVERLAPPED& overlapped, DWORD* transferred, std::function<long()> operation,
                                  std::function<bool()> readyNow, bool queueCompletion) {
    if (m_hComm < 0)
        return FALSE;
    // Taken here because operation may run on a worker, while the completion has to go to the
    // thread that made this call.
    const std::thread::id starter = std::this_thread::get_id();
    {
        // Reap the workers that have ended.
        std::lock_guard<std::mutex> guard(m_lock);
        for (auto it = m_pending.begin(); it != m_pending.end();) {
            // Nobody asks for the result of an ex operation, so its ended thread is joined here.
            // Joining under the lock cannot deadlock: done is set under the same lock, and the
            // worker does not take it again. Other entries stay for GetOverlappedResult.
            if ((*it)->done && (*it)->ex) {
                (*it)->worker.join();
                it = m_pending.erase(it);
            } else {
                ++it;
            }
        }
        overlapped.Internal = ERROR_IO_PENDING;
        overlapped.InternalHigh = 0;
    }
    // Finishes on the calling thread without a Pending entry, and GetOverlappedResult later reads
    // the result from the record.
    if (readyNow()) {
        const long result = operation();
        FinishOverlapped(&overlapped, result, queueCompletion, starter);
        if (transferred)
            *transferred = static_cast<DWORD>(std::max(result, 0L));
        return result >= 0;
    }
    auto pending = std::make_unique<Pending>();
    pending->overlapped = &overlapped;
    pending->ex = queueCompletion;
    Pending* raw = pending.get();
    {
        // The lock is held until the thread object is stored. A worker that ends at once has to
        // wait in FinishOverlapped, so it finds its entry, and nobody can see done before worker
        // can be joined.
        std::lock_guard<std::mutex> guard(m_lock);
        m_pending.push_back(std::move(pending));
        // The worker refers to the caller's record and copies only the operation. The record and
        // the buffer must therefore stay alive until the operation has finished.
        raw->worker = std::thread([this, &overlapped, operation, queueCompletion, starter] {
            FinishOverlapped(&overlapped, operation(), queueCompletion, starter);
        });
    }
    // FALSE together with ERROR_IO_PENDING means started, not failed.
    m_dwLastError = ERROR_IO_PENDING;
    return FALSE;
}

BOOL CSerialComm::Read(void* buffer, DWORD count, OVERLAPPED& overlapped, DWORD* transferred) {
    // A copy, so that SetTimeouts during the operation does not change it or race with the worker.
    const COMMTIMEOUTS timeouts = m_timeouts;
    const bool atOnce = timeouts.ReadIntervalTimeout == MAXDWORD &&
                        timeouts.ReadTotalTimeoutMultiplier == 0 && timeouts.ReadTotalTimeoutConstant == 0;
    return StartOverlapped(
        overlapped, transferred, [this, buffer, count, timeouts] { return DoRead(buffer, count, timeouts); },
        [this, atOnce, count] { return atOnce || BytesWaiting() >= count; }, false);
}

BOOL CSerialComm::Write(const void* buffer, DWORD count, OVERLAPPED& overlapped, DWORD* transferred) {
    const COMMTIMEOUTS timeouts = m_timeouts;
    return StartOverlapped(
        overlapped, transferred, [this, buffer, count, timeouts] { return DoWrite(buffer, count, timeouts); },
        [this] { return WaitPort(POLLOUT, 0) == 1; }, false);
}

// The record is created here and goes to OnCompletion, which deletes it; completions that are
// never dispatched are freed by the destructor. The ready test always says no, so the read runs on
// a worker even when data is waiting.
BOOL CSerialComm::ReadEx(void* buffer, DWORD count) {
    auto* overlapped = new OVERLAPPED();
    overlapped->hEvent = this;
    const COMMTIMEOUTS timeouts = m_timeouts;
    const BOOL started = StartOverlapped(
        *overlapped, nullptr, [this, buffer, count, timeouts] { return DoRead(buffer, count, timeouts); },
        [] { return false; }, true);
    if (!started && m_dwLastError != ERROR_IO_PENDING) {
        delete overlapped;
        return FALSE;
    }
    return TRUE;
}

BOOL CSerialComm::WriteEx(const void* buffer, DWORD count) {
    auto* overlapped = new OVERLAPPED();
    overlapped->hEvent = this;
    const COMMTIMEOUTS timeouts = m_timeouts;
    const BOOL started = StartOverlapped(
        *overlapped, nullptr, [this, buffer, count, timeouts] { return DoWrite(buffer, count, timeouts); },
        [] { return false; }, true);
    if (!started && m_dwLastError != ERROR_IO_PENDING) {
        delete overlapped;
        return FALSE;
    }
    return TRUE;
}

// An operation with no entry has finished at once or was joined by a cancel, so its record already
// holds the outcome. Otherwise the entry is waited for and its worker joined. With wait 0 a
// running operation gives FALSE with ERROR_IO_INCOMPLETE and transferred untouched.
BOOL CSerialComm::GetOverlappedResult(OVERLAPPED& overlapped, DWORD& transferred, int wait) {
    std::unique_lock<std::mutex> guard(m_lock);
    auto found = std::find_if(m_pending.begin(), m_pending.end(), [&](const std::unique_ptr<Pending>& p) {
        return p->overlapped == &overlapped;
    });
    if (found != m_pending.end()) {
        if (!(*found)->done && !wait) {
            m_dwLastError = ERROR_IO_INCOMPLETE;
            return FALSE;
        }
        Pending* pending = found->get();
        m_changed.wait(guard, [pending] { return pending->done; });
        // The thread is moved out first, because erasing the entry destroys it and destroying a
        // joinable std::thread ends the program.
        std::thread worker = std::move(pending->worker);
        m_pending.erase(found);
        guard.unlock();
        worker.join();
        guard.lock();
    }
    transferred = static_cast<DWORD>(overlapped.InternalHigh);
    if (overlapped.Internal != 0) {
        m_dwLastError = static_cast<DWORD>(overlapped.Internal);
        return FALSE;
    }
    return TRUE;
}

int CSerialComm::DispatchCompletions(DWORD timeoutMs) {
    const std::thread::id self = std::this_thread::get_id();
    std::vector<Completion> due;
    {
        std::unique_lock<std::mutex> guard(m_lock);
        const auto mine = [&] {
            return std::any_of(m_completions.begin(), m_completions.end(),
                               [&](const Completion& c) { return c.thread == self; });
        };
        // Returns at once when a completion of this thread is already queued. Completions of other
        // threads may wake the wait but do not satisfy it.
        m_changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), mine);
        for (auto it = m_completions.begin(); it != m_completions.end();) {
            if (it->thread == self) {
                due.push_back(*it);
                it = m_completions.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Runs after the lock is released, so OnCompletion may start the next ReadEx or WriteEx, which
    // takes the same lock. The calls follow the order in which the operations finished.
    for (const Completion& completion : due)
        OnCompletion(completion.error, completion.bytes, completion.overlapped);
    return static_cast<int>(due.size());
}

// Ends all overlapped operations: raise the signal, join every worker, then lower the signal.
// Workers whose wait is cancelled still go through FinishOverlapped, so their records get
// ERROR_OPERATION_ABORTED and ex operations still queue a completion.
void CSerialComm::JoinWorkers() {
    std::list<std::unique_ptr<Pending>> pending;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_pending.empty())
            return;
        // The entries are moved out so that joining happens without the lock, which each worker
        // needs in FinishOverlapped. Holding it during the join would deadlock.
        pending.swap(m_pending);
    }
    const std::uint64_t one = 1;
    if (write(m_cancelFd, &one, sizeof(one)) < 0) {
        // The counter is full: the waits see it anyway.
    }
    for (auto& entry : pending)
        entry->worker.join();
    std::uint64_t drained = 0;
    // Only after the joins, or a worker could miss the signal. If it stayed raised, the next
    // WaitPort would report a cancel straight away. One read takes the whole counter, and the next
    // fails because the descriptor is non-blocking, which ends the loop.
    while (read(m_cancelFd, &drained, sizeof(drained)) > 0) {
    }
}

BOOL CSerialComm::CancelIo() {
    if (m_hComm < 0)
        return FALSE;
    JoinWorkers();
    return TRUE;
}

// Events.

BOOL CSerialComm::SetMask(DWORD mask) {
    m_dwEventMask = mask;
    return IsOpen();
}

BOOL CSerialComm::GetMask(DWORD& mask) {
    mask = m_dwEventMask;
    return IsOpen();
}

// Checks the watched events, then sleeps in WaitPort for one slice and checks again. Modem lines
// and the output queue cannot be polled for here, hence the slices; received data and a cancel end
// a slice early. All events found in one pass are reported together.
BOOL CSerialComm::DoWaitEvent(DWORD& mask, DWORD eventMask, bool& aborted) {
    mask = 0;
    aborted = false;
    if (m_hComm < 0 || eventMask == 0)
        return FALSE;
    DWORD lines = 0;
    const DWORD lineEvents = EV_CTS | EV_DSR | EV_RLSD | EV_RING;
    // The state at the start is the reference for changes. If it cannot be read, line events are
    // left out of the wait.
    const bool watchLines = (eventMask & lineEvents) && GetModemStatus(lines);
    while (true) {
        if (eventMask & EV_RXCHAR && BytesWaiting() > 0)
            mask |= EV_RXCHAR;
        int queued = 0;
        if (eventMask & EV_TXEMPTY && ioctl(m_hComm, TIOCOUTQ, &queued) == 0 && queued == 0)
            mask |= EV_TXEMPTY;
        DWORD now = 0;
        if (watchLines && GetModemStatus(now)) {
            // XOR leaves the lines that differ from the start, in either direction. If CTS was off
            // and is now on, only MS_CTS_ON remains and EV_CTS is reported, provided the event
            // mask asks for it.
            const DWORD changed = now ^ lines;
            if (changed & MS_CTS_ON)
                mask |= EV_CTS & eventMask;
            if (changed & MS_DSR_ON)
                mask |= EV_DSR & eventMask;
            if (changed & MS_RLSD_ON)
                mask |= EV_RLSD & eventMask;
            if (changed & MS_RING_ON)
                mask |= EV_RING & eventMask;
        }
        if (mask)
            return TRUE;
        // With no port events requested, poll still watches the cancel signal, so CancelIo need
        // not wait for the slice to end.
        if (WaitPort((eventMask & EV_RXCHAR) ? POLLIN : 0, kEventSliceMs) < 0) {
            aborted = true;
            return FALSE;
        }
    }
}

BOOL CSerialComm::WaitEvent(DWORD& mask) {
    bool aborted = false;
    const BOOL happened = DoWaitEvent(mask, m_dwEventMask, aborted);
    if (aborted)
        m_dwLastError = ERROR_OPERATION_ABORTED;
    return happened;
}

BOOL CSerialComm::WaitEvent(DWORD& mask, OVERLAPPED& overlapped) {
    // Copied, so a later SetMask affects only the next wait.
    const DWORD eventMask = m_dwEventMask;
    // The worker writes the events through this pointer, so the caller's mask must stay alive
    // until the operation has finished.
    DWORD* out = &mask;
    return StartOverlapped(
        overlapped, nullptr,
        // The worker leaves the last error alone: its end reaches the caller through the record.
        [this, out, eventMask] {
            bool aborted = false;
            // An event wait moves no data, so success finishes with 0 bytes and the events
            // themselves go through out.
            return DoWaitEvent(*out, eventMask, aborted) ? 0L : -1L;
        },
        [] { return false; }, false);
}
