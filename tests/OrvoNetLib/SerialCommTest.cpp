// CSerialComm over a pseudo-terminal pair: the slave is mapped to port 12 and the test plays
// the far end on the master.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "OrvoNetLib/SerialComm.h"

namespace {

// BOTHER of <asm/termbits.h>: the line's speed is a number of its own.
constexpr speed_t kOtherRate = 0010000;

// Gives each test a fresh pair. The test keeps its own descriptor of the slave, so it can look at
// the line's settings while CSerialComm works on the same device through its path.
class PtyPair : public ::testing::Test {
protected:
    void SetUp() override {
        char name[128] = {};
        ASSERT_EQ(openpty(&m_master, &m_slave, name, nullptr, nullptr), 0);
        m_device = CString::FromUtf8(name);
        CSerialComm::SetPortDevice(12, m_device);
        // Port 13 is mapped to a path that does not exist, for the test of a failing open.
        CSerialComm::SetPortDevice(13, L"/dev/orvo-no-such-port");
    }
    void TearDown() override {
        // The mapping is static in CSerialComm and would outlast the fixture, leaving later tests
        // with the path of a closed pair.
        CSerialComm::SetPortDevice(12, nullptr);
        CSerialComm::SetPortDevice(13, nullptr);
        close(m_master);
        close(m_slave);
    }
    // Terminal settings belong to the device and not to a descriptor, so m_slave shows what the
    // port under test has set through its own.
    termios Slave() const {
        termios settings{};
        tcgetattr(m_slave, &settings);
        return settings;
    }
    // The assertion leaves only this helper; the calling test goes on with the failure recorded.
    void MasterWrite(const std::string& bytes) {
        ASSERT_EQ(write(m_master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Returns fewer than count bytes when nothing comes for 10 s or the read fails, so a missing
    // write shows as a failed comparison instead of a hang. The read size is capped at what is
    // still wanted, which leaves later bytes in the queue for the next call.
    std::string MasterRead(size_t count) {
        std::string out;
        while (out.size() < count) {
            pollfd entry{m_master, POLLIN, 0};
            if (poll(&entry, 1, 10000) <= 0)
                break;
            char buffer[256];
            ssize_t n = read(m_master, buffer, std::min(sizeof(buffer), count - out.size()));
            if (n <= 0)
                break;
            out.append(buffer, static_cast<size_t>(n));
        }
        return out;
    }

    int m_master = -1;
    int m_slave = -1;
    CString m_device;
};

TEST_F(PtyPair, OpenByNumberAndExclusively) {
    CSerialComm port;
    // Open's outcome is checked through IsOpen here and in the tests below.
    port.Open(12, 9600);
    ASSERT_EQ(port.IsOpen(), 1);

    CSerialComm missing;
    missing.Open(13, 9600);
    EXPECT_EQ(missing.IsOpen(), 0);

    // Not shared: a second open fails, while the port is still listed as present.
    CSerialComm second;
    second.Open(12, 9600);
    EXPECT_EQ(second.IsOpen(), 0);
    CUIntArray ports;
    EXPECT_EQ(CSerialComm::EnumerateSerialCom(ports), 1);
    bool listed = false;
    // Searches for 12 instead of expecting a fixed list, since the machine may have serial ports
    // of its own.
    for (INT_PTR i = 0; i < ports.GetSize(); ++i)
        listed = listed || ports[i] == 12;
    EXPECT_TRUE(listed);
    for (INT_PTR i = 0; i < ports.GetSize(); ++i)
        EXPECT_NE(ports[i], 13u);

    port.Close();
    // The same object whose open failed can be used again once the first holder has closed the
    // port.
    second.Open(12, 9600);
    EXPECT_EQ(second.IsOpen(), 1);
}

// Opens the port once per row and compares the line's termios flags and the DCB with the row.
// Software flow control and refused settings follow after the table.
TEST_F(PtyPair, OpenArgumentsReachTheLine) {
    // Two masks are needed because a flag that is wrongly on matters as much as one that is
    // missing: mark and space parity differ only in PARODD.
    struct Row {
        const char* name;
        DWORD baud;
        CSerialComm::Parity parity;
        BYTE dataBits;
        CSerialComm::StopBits stopBits;
        CSerialComm::FlowControl flow;
        speed_t speed;
        tcflag_t cflagSet;    // bits that must be on
        tcflag_t cflagClear;  // bits that must be off
    } rows[] = {
        {"8N1 at 115200", 115200, CSerialComm::ParityNone, 8, CSerialComm::StopOne, CSerialComm::FlowNone,
         B115200, CS8, PARENB | CSTOPB | CRTSCTS},
        {"7E1", 9600, CSerialComm::ParityEven, 7, CSerialComm::StopOne, CSerialComm::FlowNone, B9600,
         CS7 | PARENB, PARODD | CMSPAR},
        {"7O2", 19200, CSerialComm::ParityOdd, 7, CSerialComm::StopTwo, CSerialComm::FlowNone, B19200,
         CS7 | PARENB | PARODD | CSTOPB, CMSPAR},
        {"mark", 4800, CSerialComm::ParityMark, 8, CSerialComm::StopOne, CSerialComm::FlowNone, B4800,
         CS8 | PARENB | PARODD | CMSPAR, CSTOPB},
        {"space", 2400, CSerialComm::ParitySpace, 6, CSerialComm::StopOne, CSerialComm::FlowNone, B2400,
         CS6 | PARENB | CMSPAR, PARODD},
        {"5 bits with 1.5 stop bits", 1200, CSerialComm::ParityNone, 5, CSerialComm::StopOneAndHalf,
         CSerialComm::FlowNone, B1200, CS5 | CSTOPB, PARENB},
        {"CTS/RTS", 57600, CSerialComm::ParityNone, 8, CSerialComm::StopOne, CSerialComm::FlowCtsRts, B57600,
         CS8 | CRTSCTS, PARENB},
        {"a rate outside the table", 31250, CSerialComm::ParityNone, 8, CSerialComm::StopOne,
         CSerialComm::FlowNone, kOtherRate, CS8, PARENB},
        {"DSR/DTR has no handshake here", 9600, CSerialComm::ParityNone, 8, CSerialComm::StopOne,
         CSerialComm::FlowDsrDtr, B9600, CS8, CRTSCTS},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Declared inside the loop so that its destructor gives the port up; the open is
        // exclusive, and the next row would fail otherwise.
        CSerialComm port;
        port.Open(12, row.baud, row.parity, row.dataBits, row.stopBits, row.flow);
        ASSERT_EQ(port.IsOpen(), 1);
        // A pseudo-terminal always reads CS8 without PARENB (the kernel sets them), so the data
        // bits and the parity switch itself cannot be seen on it; every other bit can.
        const tcflag_t kept = PARODD | CMSPAR | CSTOPB | CRTSCTS;
        const termios line = Slave();
        // For 31250 there is no B constant, so the line reports only kOtherRate; the number itself
        // is checked through dcb.BaudRate below.
        EXPECT_EQ(cfgetospeed(&line), row.speed);
        // Masking both sides drops the bits a pseudo-terminal cannot show. For "7O2" PARODD and
        // CSTOPB remain to be compared; for "7E1" nothing remains here, and the next line does the
        // work with PARODD and CMSPAR off.
        EXPECT_EQ(line.c_cflag & row.cflagSet & kept, row.cflagSet & kept);
        EXPECT_EQ(line.c_cflag & row.cflagClear & kept, 0u);
        EXPECT_EQ(line.c_lflag & (ECHO | ICANON | ISIG), 0u);  // raw
        EXPECT_EQ(line.c_iflag & (IXON | IXOFF), 0u);
        DCB dcb;
        ASSERT_EQ(port.GetState(dcb), TRUE);
        EXPECT_EQ(dcb.BaudRate, row.baud);
        // Rows with fewer data bits are left out, because the line reads back CS8 whatever was
        // asked for.
        if (row.dataBits == 8) {
            EXPECT_EQ(dcb.StopBits, static_cast<BYTE>(row.stopBits));
            EXPECT_EQ(dcb.ByteSize, 8);
        }
        // The termios flags checked above show no trace of this choice, so the control block is
        // the place to look for it.
        if (row.flow == CSerialComm::FlowDsrDtr) {
            EXPECT_EQ(dcb.fOutxDsrFlow, 1u);  // kept in the control block
            EXPECT_EQ(dcb.fDtrControl, DTR_CONTROL_HANDSHAKE);
        }
    }

    CSerialComm port;
    port.Open(12, 9600, CSerialComm::ParityNone, 8, CSerialComm::StopOne, CSerialComm::FlowXonXoff);
    const termios line = Slave();
    EXPECT_EQ(line.c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF));
    // 17 and 19 are the ASCII control characters DC1 and DC3, the usual XON and XOFF.
    EXPECT_EQ(line.c_cc[VSTART], 17);
    EXPECT_EQ(line.c_cc[VSTOP], 19);
    DCB dcb;
    ASSERT_EQ(port.GetState(dcb), TRUE);
    EXPECT_EQ(dcb.XonChar, 17);
    EXPECT_EQ(dcb.XoffChar, 19);
    EXPECT_EQ(dcb.XonLim, 100);
    EXPECT_EQ(dcb.XoffLim, 100);
    EXPECT_EQ(dcb.fOutX, 1u);
    EXPECT_EQ(dcb.fInX, 1u);

    // One and a half stop bits exist only with 5 data bits; 9 data bits do not exist.
    dcb.StopBits = ONE5STOPBITS;
    // dcb still holds the 8 data bits read from the open port, which makes this stop bit setting
    // invalid.
    EXPECT_EQ(port.SetState(dcb), FALSE);
    // Back to a valid value, so that the byte size is the sole reason for the second refusal.
    dcb.StopBits = ONESTOPBIT;
    dcb.ByteSize = 9;
    EXPECT_EQ(port.SetState(dcb), FALSE);
    EXPECT_EQ(Slave().c_cflag & CSIZE, static_cast<tcflag_t>(CS8));  // unchanged
}

// The steps share one port and build on each other: each reads what it had the far end write,
// because a leftover byte would upset the counts and waits that follow.
TEST_F(PtyPair, ReadsWritesAndTimeouts) {
    CSerialComm port;
    port.Open(12, 9600);
    ASSERT_EQ(port.IsOpen(), 1);
    COMMTIMEOUTS timeouts;
    // Lets the read below wait up to 5 s for bytes that are still on their way through the pair.
    timeouts.ReadTotalTimeoutConstant = 5000;
    ASSERT_EQ(port.SetTimeouts(timeouts), TRUE);

    MasterWrite("hello");
    char buffer[16] = {};
    EXPECT_EQ(port.Read(buffer, 5), 5u);
    EXPECT_EQ(std::string(buffer, 5), "hello");

    EXPECT_EQ(port.Write("to the far end", 14), 14u);
    EXPECT_EQ(MasterRead(14), "to the far end");
    EXPECT_EQ(port.TransmitChar('!'), TRUE);
    EXPECT_EQ(MasterRead(1), "!");

    MasterWrite("abc");
    // Bytes written on the master may reach the slave's queue a little later. The loop gives them
    // about 5 s (1000 times 5 ms), because the read after Set0Timeout does not wait for
    // stragglers.
    ASSERT_TRUE([&] {
        for (int i = 0; i < 1000 && port.BytesWaiting() < 3; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return port.BytesWaiting() == 3;
    }());
    // Set0Timeout: a read returns at once with what is queued.
    ASSERT_EQ(port.Set0Timeout(), TRUE);
    // Asking for 10 gives the 3 queued bytes; an empty queue then gives 0 at once.
    EXPECT_EQ(port.Read(buffer, 10), 3u);
    EXPECT_EQ(port.Read(buffer, 10), 0u);

    // DataWaiting: true when the far end writes within the time, false after it.
    std::thread writer([&] {
        // The delay makes it likely that DataWaiting is already waiting when the byte arrives, so
        // the wake-up is tested and not just a look at the queue.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        MasterWrite("x");
    });
    EXPECT_EQ(port.DataWaiting(10000), TRUE);
    writer.join();
    // DataWaiting left the byte in the queue. It has to be read before the next line can expect
    // FALSE.
    EXPECT_EQ(port.Read(buffer, 10), 1u);
    EXPECT_EQ(port.DataWaiting(50), FALSE);

    // Events: a received character, and an empty output queue.
    DWORD mask = 0;
    ASSERT_EQ(port.SetMask(EV_RXCHAR), TRUE);
    std::thread sender([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        MasterWrite("e");
    });
    EXPECT_EQ(port.WaitEvent(mask), TRUE);
    sender.join();
    EXPECT_EQ(mask, EV_RXCHAR);
    // Takes the "e" out, or the interval read at the end would find it ahead of "12".
    EXPECT_EQ(port.Read(buffer, 10), 1u);
    // Nothing is being sent any more, so this event needs no helper thread to bring it about.
    ASSERT_EQ(port.SetMask(EV_TXEMPTY), TRUE);
    EXPECT_EQ(port.WaitEvent(mask), TRUE);
    EXPECT_EQ(mask, EV_TXEMPTY);
    COMMCONFIG config;
    EXPECT_EQ(CSerialComm::GetDefaultConfig(12, config), TRUE);
    EXPECT_EQ(config.dcb.BaudRate, 9600u);

    // The interval time-out ends a read after a pause.
    timeouts = COMMTIMEOUTS();
    // After "2" a pause of 50 ms ends the read with 2 of the 10 bytes; the 10 s total is only the
    // limit should the interval not work.
    timeouts.ReadIntervalTimeout = 50;
    timeouts.ReadTotalTimeoutConstant = 10000;
    port.SetTimeouts(timeouts);
    MasterWrite("12");
    EXPECT_EQ(port.Read(buffer, 10), 2u);
}

TEST_F(PtyPair, OverlappedAndCompletionRoutines) {
    CSerialComm port;
    // The last argument, 1, opens the port for overlapped use.
    port.Open(12, 9600, CSerialComm::ParityNone, 8, CSerialComm::StopOne, CSerialComm::FlowNone, 1);
    ASSERT_EQ(port.IsOpen(), 1);

    // A read that cannot finish at once runs on a worker; GetOverlappedResult waits for it.
    OVERLAPPED overlapped;
    char buffer[8] = {};
    DWORD transferred = 0;
    // Nothing has been written on the master yet, so the read has to stay pending. buffer and
    // overlapped must live until it has ended.
    EXPECT_EQ(port.Read(buffer, 4, overlapped, &transferred), FALSE);
    EXPECT_EQ(port.GetLastError(), ERROR_IO_PENDING);
    // A last argument of 0 asks without waiting, hence ERROR_IO_INCOMPLETE; the 1 used after
    // MasterWrite waits for the end.
    EXPECT_EQ(port.GetOverlappedResult(overlapped, transferred, 0), FALSE);
    EXPECT_EQ(port.GetLastError(), ERROR_IO_INCOMPLETE);
    MasterWrite("data");
    EXPECT_EQ(port.GetOverlappedResult(overlapped, transferred, 1), TRUE);
    EXPECT_EQ(transferred, 4u);
    EXPECT_EQ(std::string(buffer, 4), "data");

    // CancelIo ends a pending read with ERROR_OPERATION_ABORTED.
    OVERLAPPED pending;
    EXPECT_EQ(port.Read(buffer, 4, pending, nullptr), FALSE);
    EXPECT_EQ(port.CancelIo(), TRUE);
    // Waits for the cancelled read to be over, as its record and buffer are in use until then.
    EXPECT_EQ(port.GetOverlappedResult(pending, transferred, 1), FALSE);
    EXPECT_EQ(port.GetLastError(), ERROR_OPERATION_ABORTED);

    // An overlapped event wait that nothing ends, cancelled the same way.
    DWORD mask = 0;
    OVERLAPPED waiting;
    // The far end stays silent, so only CancelIo can end this wait.
    port.SetMask(EV_RXCHAR);
    EXPECT_EQ(port.WaitEvent(mask, waiting), FALSE);
    EXPECT_EQ(port.GetLastError(), ERROR_IO_PENDING);
    EXPECT_EQ(port.CancelIo(), TRUE);
    EXPECT_EQ(port.GetOverlappedResult(waiting, transferred, 1), FALSE);
    EXPECT_EQ(port.GetLastError(), ERROR_OPERATION_ABORTED);

    // Completion routines run in DispatchCompletions, on the thread that started them.
    struct Recording : CSerialComm {
        // Notes the outcome and the running thread, then hands on to the base class. calls needs
        // no lock because the routines are expected on the test's own thread, which the checks at
        // the end confirm.
        void OnCompletion(DWORD error, DWORD bytes, OVERLAPPED* record) override {
            calls.push_back({error, bytes, std::this_thread::get_id()});
            CSerialComm::OnCompletion(error, bytes, record);
        }
        struct Call {
            DWORD error, bytes;
            std::thread::id thread;
        };
        std::vector<Call> calls;
    };
    // The exclusive open would keep ex from getting port 12 while this one holds it.
    port.Close();
    Recording ex;
    ex.Open(12, 9600, CSerialComm::ParityNone, 8, CSerialComm::StopOne, CSerialComm::FlowNone, 1);
    ASSERT_EQ(ex.IsOpen(), 1);
    char in[4] = {};
    EXPECT_EQ(ex.WriteEx("ping", 4), TRUE);
    EXPECT_EQ(ex.ReadEx(in, 4), TRUE);
    // The bytes go out before any completion routine has been dispatched; only the notice of the
    // write waits for DispatchCompletions.
    EXPECT_EQ(MasterRead(4), "ping");
    MasterWrite("pong");
    // Another thread's wait runs none of them.
    std::thread other([&] { EXPECT_EQ(ex.DispatchCompletions(50), 0); });
    other.join();
    int ran = 0;
    // The write and the read may complete in different calls, so the counts are added up. 100
    // rounds of 100 ms bound the wait to about 10 s.
    for (int i = 0; i < 100 && ran < 2; ++i)
        ran += ex.DispatchCompletions(100);
    EXPECT_EQ(ran, 2);
    ASSERT_EQ(ex.calls.size(), 2u);
    // Both transfers are 4 bytes long, so the same checks hold in whichever order they completed.
    for (const auto& call : ex.calls) {
        EXPECT_EQ(call.error, 0u);
        EXPECT_EQ(call.bytes, 4u);
        EXPECT_EQ(call.thread, std::this_thread::get_id());
    }
    // Compared only now, since in is filled for certain once the read's completion has run.
    EXPECT_EQ(std::string(in, 4), "pong");
}

}  // namespace
