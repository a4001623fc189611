// CSerialComm: one serial port over termios and ioctl on a device node. Port n is
// "/dev/ttyS<n-1>" unless SetPortDevice maps it to another device; Open puts the line in raw
// mode and holds it exclusively (O_NOCTTY, TIOCEXCL and an exclusive flock), so a second open
// fails. Operations answer what the system call gave (nonzero for success); a caller checks
// IsOpen after Open. GetLastError tells why the last overlapped operation did not finish.
//
// Time-outs (COMMTIMEOUTS) are kept by the object and applied by Read and Write with poll.
// Overlapped operations that cannot finish at once are carried by a worker thread of the object;
// GetOverlappedResult waits for them and CancelIo ends them with ERROR_OPERATION_ABORTED.
// ReadEx and WriteEx queue their completion for the thread that started them, which runs the
// OnCompletion calls in DispatchCompletions (the alertable wait).
//
// Threads: one thread uses a port at a time, apart from the object's own workers.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "OrvoNetLib/SerialTypes.h"
#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"

class CSerialComm {
public:
    enum Parity { ParityEven, ParityMark, ParityNone, ParityOdd, ParitySpace };
    enum StopBits { StopOne, StopOneAndHalf, StopTwo };
    enum FlowControl { FlowNone, FlowCtsRts, FlowCtsDtr, FlowDsrRts, FlowDsrDtr, FlowXonXoff };

    CSerialComm();
    virtual ~CSerialComm();
    CSerialComm(const CSerialComm&) = delete;
    CSerialComm& operator=(const CSerialComm&) = delete;

    // Runs for each completed ReadEx or WriteEx; the default deletes the record, and an override
    // must delete it too.
    virtual void OnCompletion(DWORD error, DWORD bytes, OVERLAPPED* overlapped);

    // Maps port to a device path (null or empty: back to "/dev/ttyS<port-1>").
    static void SetPortDevice(int port, const wchar_t* device);
    static CString GetPortDevice(int port);

    void Open(int port, DWORD baud = 9600, Parity parity = ParityNone, BYTE dataBits = 8,
              StopBits stopBits = StopOne, FlowControl flow = FlowNone, int overlapped = 0);
    void Open(const wchar_t* device, DWORD baud = 9600, Parity parity = ParityNone, BYTE dataBits = 8,
              StopBits stopBits = StopOne, FlowControl flow = FlowNone, int overlapped = 0);
    void Close();
    int IsOpen() const { return m_hComm >= 0; }
    // Takes over an open descriptor (closing the current one) / gives it away without closing.
    void Attach(int descriptor);
    int Detach();
    DWORD GetLastError() const { return m_dwLastError; }

    DWORD Read(void* buffer, DWORD count);
    DWORD Write(const void* buffer, DWORD count);
    BOOL Read(void* buffer, DWORD count, OVERLAPPED& overlapped, DWORD* transferred = nullptr);
    BOOL Write(const void* buffer, DWORD count, OVERLAPPED& overlapped, DWORD* transferred = nullptr);
    BOOL GetOverlappedResult(OVERLAPPED& overlapped, DWORD& transferred, int wait);
    BOOL ReadEx(void* buffer, DWORD count);
    BOOL WriteEx(const void* buffer, DWORD count);
    // Runs the due OnCompletion calls of this thread, waiting up to timeoutMs for the first;
    // answers how many ran.
    int DispatchCompletions(DWORD timeoutMs);
    BOOL CancelIo();
    // Writes the character at once (there is no priority output).
    BOOL TransmitChar(char ch);

    BOOL GetConfig(COMMCONFIG& config);
    BOOL SetConfig(COMMCONFIG& config);
    // The device's current termios state.
    static BOOL GetDefaultConfig(int port, COMMCONFIG& config);
    static BOOL SetDefaultConfig(int port, COMMCONFIG& config);
    BOOL GetState(DCB& dcb);
    // FALSE for data bits outside 5-8, a parity above 4, or 1.5 stop bits with other than 5
    // data bits. DSR/DTR flow control keeps its values, turns on no handshake and logs a warning.
    BOOL SetState(DCB& dcb);
    BOOL GetStatus(COMSTAT& status);
    BOOL ClearError(DWORD& errors);
    DWORD BytesWaiting();
    // 1 when received data is there within timeoutMs.
    BOOL DataWaiting(DWORD timeoutMs);

    BOOL SetBreak();
    BOOL ClearBreak();
    BOOL Escape(DWORD function);
    BOOL SetDTR() { return Escape(SETDTR); }
    BOOL ClearDTR() { return Escape(CLRDTR); }
    BOOL SetRTS() { return Escape(SETRTS); }
    BOOL ClearRTS() { return Escape(CLRRTS); }
    BOOL SetXON() { return Escape(SETXON); }
    BOOL SetXOFF() { return Escape(SETXOFF); }
    BOOL GetProperties(COMMPROP& properties);
    BOOL GetModemStatus(DWORD& status);

    BOOL SetMask(DWORD mask);
    BOOL GetMask(DWORD& mask);
    // Waits for an event of the mask: EV_RXCHAR by poll, EV_TXEMPTY when the output queue is
    // empty, line changes (CTS, DSR, RLSD, RING) by the modem status.
    BOOL WaitEvent(DWORD& mask);
    BOOL WaitEvent(DWORD& mask, OVERLAPPED& overlapped);

    BOOL Flush();
    BOOL Purge(DWORD flags);
    BOOL TerminateOutstandingWrites() { return Purge(PURGE_TXABORT); }
    BOOL TerminateOutstandingReads() { return Purge(PURGE_RXABORT); }
    BOOL ClearWriteBuffer() { return Purge(PURGE_TXCLEAR); }
    BOOL ClearReadBuffer() { return Purge(PURGE_RXCLEAR); }
    // Keeps the two sizes; the driver's queues are its own.
    BOOL Setup(DWORD inQueue, DWORD outQueue);
    BOOL SetTimeouts(COMMTIMEOUTS& timeouts);
    BOOL GetTimeouts(COMMTIMEOUTS& timeouts);
    BOOL Set0Timeout();
    BOOL Set0WriteTimeout();
    BOOL Set0ReadTimeout();

    // The numbers of the ports present, also those another program holds; always 1.
    static BOOL EnumerateSerialCom(CUIntArray& ports);

private:
    struct Pending {
        OVERLAPPED* overlapped = nullptr;
        bool done = false;
        bool ex = false;  // a ReadEx or WriteEx: nobody asks for its result
        std::thread worker;
    };
    struct Completion {
        std::thread::id thread;
        DWORD error;
        DWORD bytes;
        OVERLAPPED* overlapped;
    };

    // The transfer itself, bounded by the time-outs; -1 when cancelled.
    long DoRead(void* buffer, DWORD count, const COMMTIMEOUTS& timeouts);
    long DoWrite(const void* buffer, DWORD count, const COMMTIMEOUTS& timeouts);
    // aborted: the wait was cancelled or the port failed (the caller sets the last error).
    BOOL DoWaitEvent(DWORD& mask, DWORD eventMask, bool& aborted);
    // Waits for events on the port or the cancel signal; 1 ready, 0 time-out, -1 cancelled.
    int WaitPort(short events, int timeoutMs);
    // Starts an overlapped operation: done at once when it can be, else on a worker.
    BOOL StartOverlapped(OVERLAPPED& overlapped, DWORD* transferred, std::function<long()> operation,
                         std::function<bool()> readyNow, bool queueCompletion);
    void FinishOverlapped(OVERLAPPED* overlapped, long result, bool queueCompletion, std::thread::id starter);
    void JoinWorkers();

    int m_hComm = -1;
    int m_cancelFd = -1;  // an eventfd: CancelIo and Close wake every wait
    DCB m_dcb;            // what termios cannot hold (limits, DSR flow) is kept here
    COMMTIMEOUTS m_timeouts;
    DWORD m_dwEventMask = 0;
    DWORD m_dwInQueue = 0;
    DWORD m_dwOutQueue = 0;
    DWORD m_dwLastError = 0;

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::list<std::unique_ptr<Pending>> m_pending;  // guarded by m_lock
    std::deque<Completion> m_completions;           // guarded by m_lock
};
