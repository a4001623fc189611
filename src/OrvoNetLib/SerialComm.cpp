// CSerialComm: opening, the control block over termios, line control and plain transfers.
#include "OrvoNetLib/SerialComm.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoNetLib/OXSocket.h"

namespace serial_baud {
// SetState and GetState fall back on these two for a rate that kSpeeds does not hold. Their
// definitions need the kernel's termios header, which clashes with the one included here, so they
// are only declared.
bool SetCustom(int descriptor, unsigned rate);
bool GetCustom(int descriptor, unsigned& rate);
}  // namespace serial_baud

namespace {

// The port map is shared by every CSerialComm of the process, so it has a lock of its own apart
// from the per-object m_lock.
std::mutex g_devicesLock;
std::map<int, CString> g_devices;  // guarded by g_devicesLock

// Read in both directions: SetState looks up a rate to get the termios constant, GetState looks up
// the constant to get the rate. Each rate and each constant stands here once, so the order of the
// entries does not matter. A new entry needs both halves to agree, or a rate would be set as one
// value and read back as another.
const struct {
    DWORD rate;
    speed_t speed;
} kSpeeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000}};

// O_NONBLOCK keeps the open from waiting for a carrier, and the transfers rely on it too, since
// they try the call first and poll only on EAGAIN. O_NOCTTY keeps the device from becoming the
// controlling terminal of the process, and O_CLOEXEC keeps the descriptor out of programs started
// by exec. The answer is negative on failure, with the reason in errno.
int OpenDevice(const CString& device) {
    return open(device.ToUtf8().GetString(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

}  // namespace

// Changes only what later look-ups give; a port that is already open keeps its descriptor.
void CSerialComm::SetPortDevice(int port, const wchar_t* device) {
    std::lock_guard<std::mutex> guard(g_devicesLock);
    if (!device || !*device)
        g_devices.erase(port);
    else
        g_devices[port] = device;
}

CString CSerialComm::GetPortDevice(int port) {
    std::lock_guard<std::mutex> guard(g_devicesLock);
    auto found = g_devices.find(port);
    if (found != g_devices.end())
        return found->second;
    // Ports count from 1 and device nodes from 0, so port 1 gives /dev/ttyS0 and port 3 gives
    // /dev/ttyS2.
    return FormatText(L"/dev/ttyS%d", port - 1);
}

CSerialComm::CSerialComm() = default;

CSerialComm::~CSerialComm() {
    // Close joins the workers, so nothing can add to m_completions afterwards and the loop below
    // needs no lock.
    Close();
    // Completions no thread dispatched: their records are ours.
    for (const Completion& completion : m_completions)
        delete completion.overlapped;
}

void CSerialComm::OnCompletion(DWORD /*error*/, DWORD /*bytes*/, OVERLAPPED* overlapped) {
    delete overlapped;
}

void CSerialComm::Open(int port, DWORD baud, Parity parity, BYTE dataBits, StopBits stopBits,
                       FlowControl flow, int overlapped) {
    // The CString argument selects the device overload. The temporary path lives until the whole
    // call has returned, so the pointer stays valid throughout.
    Open(GetPortDevice(port), baud, parity, dataBits, stopBits, flow, overlapped);
}

void CSerialComm::Open(const wchar_t* device, DWORD baud, Parity parity, BYTE dataBits, StopBits stopBits,
                       FlowControl flow, int /*overlapped*/) {
    // The old port goes first: reopening the same device would otherwise fail on the lock this
    // object still holds.
    Close();
    const int descriptor = OpenDevice(device ? device : L"");
    if (descriptor < 0)
        return;
    // Not shared: TIOCEXCL does not stop root, the lock does.
    if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        // Until Attach the descriptor belongs to this function, so the failure path has to close
        // it here.
        close(descriptor);
        return;
    }
    ioctl(descriptor, TIOCEXCL);
    // From here on the object owns the descriptor. Attach closes it and leaves the object closed
    // when it cannot make the cancel signal, hence the check that follows.
    Attach(descriptor);
    if (!IsOpen())
        return;
    // Raw mode comes before GetState, so that the control block built below starts from raw
    // settings: no echo, no character translation, 8 data bits, no parity. CLOCAL ignores the
    // carrier line and CREAD enables the receiver.
    termios settings{};
    if (tcgetattr(m_hComm, &settings) == 0) {
        cfmakeraw(&settings);
        settings.c_cflag |= CLOCAL | CREAD;
        tcsetattr(m_hComm, TCSANOW, &settings);
    }
    DCB dcb;
    // Fills in the fields that the arguments do not cover; the lines below then replace the ones
    // they do.
    GetState(dcb);
    dcb.BaudRate = baud;
    // Indexed by the Parity enumeration, so the order must follow it: ParityOdd is 3 and picks
    // ODDPARITY. A value outside the enumeration keeps what GetState read.
    static const BYTE parities[] = {EVENPARITY, MARKPARITY, NOPARITY, ODDPARITY, SPACEPARITY};
    if (parity >= ParityEven && parity <= ParitySpace)
        dcb.Parity = parities[parity];
    dcb.ByteSize = dataBits;
    if (stopBits == StopOne)
        dcb.StopBits = ONESTOPBIT;
    else if (stopBits == StopOneAndHalf)
        dcb.StopBits = ONE5STOPBITS;
    else if (stopBits == StopTwo)
        dcb.StopBits = TWOSTOPBITS;
    dcb.fDsrSensitivity = 0;
    // Each flow name gives the line that holds back output first and the line that holds back
    // input second. FlowCtsRts sets both fOutxCtsFlow and the RTS handshake, the one pair that
    // SetState turns into CRTSCTS.
    dcb.fOutxCtsFlow = flow == FlowCtsRts || flow == FlowCtsDtr;
    dcb.fOutxDsrFlow = flow == FlowDsrRts || flow == FlowDsrDtr;
    if (flow == FlowCtsRts || flow == FlowDsrRts)
        dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
    if (flow == FlowCtsDtr || flow == FlowDsrDtr)
        dcb.fDtrControl = DTR_CONTROL_HANDSHAKE;
    // One setting covers both directions here, while SetState can switch them separately through
    // IXON and IXOFF.
    dcb.fOutX = dcb.fInX = flow == FlowXonXoff;
    if (flow == FlowXonXoff) {
        dcb.XonChar = 17;
        dcb.XoffChar = 19;
        dcb.XonLim = 100;
        dcb.XoffLim = 100;
    }
    SetState(dcb);
}

// Takes ownership even on failure: when the eventfd cannot be made, the descriptor is closed and
// the object stays closed. A negative descriptor just leaves the object closed, which lets callers
// pass the result of OpenDevice unchecked and test IsOpen afterwards.
void CSerialComm::Attach(int descriptor) {
    Close();
    m_hComm = descriptor;
    if (m_hComm < 0)
        return;
    // Non-blocking, because JoinWorkers reads it until it is empty and would otherwise hang on the
    // last read.
    m_cancelFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_cancelFd < 0) {
        close(m_hComm);
        m_hComm = -1;
        return;
    }
    // A descriptor from outside may be in blocking mode. DoRead and DoWrite would then block
    // inside read or write, where neither the time-outs nor the cancel signal reach them.
    int flags = fcntl(m_hComm, F_GETFL, 0);
    if (flags >= 0)
        fcntl(m_hComm, F_SETFL, flags | O_NONBLOCK);
}

int CSerialComm::Detach() {
    if (m_hComm < 0)
        return -1;
    // Must come before the members are reset: the workers use m_hComm and m_cancelFd until they
    // end. Closing the eventfd earlier would also take away the signal that wakes them.
    JoinWorkers();
    const int descriptor = m_hComm;
    m_hComm = -1;
    close(m_cancelFd);
    m_cancelFd = -1;
    return descriptor;
}

void CSerialComm::Close() {
    if (m_hComm < 0)
        return;
    const int descriptor = Detach();
    close(descriptor);  // also drops the lock
}

// The control block.

BOOL CSerialComm::GetState(DCB& dcb) {
    termios settings{};
    if (m_hComm < 0 || tcgetattr(m_hComm, &settings) != 0)
        return FALSE;
    // Starts from the last block that SetState accepted, since termios has no place for fields
    // such as XonLim or the DSR flow. What termios does hold is then overwritten with the device's
    // present state.
    dcb = m_dcb;
    dcb.DCBlength = sizeof(DCB);
    const speed_t speed = cfgetospeed(&settings);
    dcb.BaudRate = 0;
    for (const auto& entry : kSpeeds) {
        if (entry.speed == speed)
            dcb.BaudRate = entry.rate;
    }
    // A speed outside the table leaves 0 so far. For example, 250000 has no entry and is read
    // through termios2; if that fails too, BaudRate stays 0.
    unsigned custom = 0;
    if (dcb.BaudRate == 0 && serial_baud::GetCustom(m_hComm, custom))
        dcb.BaudRate = custom;
    switch (settings.c_cflag & CSIZE) {
        case CS5:
            dcb.ByteSize = 5;
            break;
        case CS6:
            dcb.ByteSize = 6;
            break;
        case CS7:
            dcb.ByteSize = 7;
            break;
        default:
            dcb.ByteSize = 8;
            break;
    }
    // PARENB switches parity on, PARODD selects odd, and CMSPAR turns the pair into a fixed bit:
    // with PARODD it is mark, without it space. SetState writes the same combinations.
    if (!(settings.c_cflag & PARENB))
        dcb.Parity = NOPARITY;
    else if (settings.c_cflag & CMSPAR)
        dcb.Parity = (settings.c_cflag & PARODD) ? MARKPARITY : SPACEPARITY;
    else
        dcb.Parity = (settings.c_cflag & PARODD) ? ODDPARITY : EVENPARITY;
    dcb.fParity = (settings.c_cflag & PARENB) ? 1 : 0;
    // CSTOPB is a single flag for "more than one stop bit". Whether it means 1.5 or 2 can only
    // come from the remembered block, and 1.5 is answered only with 5 data bits.
    if (!(settings.c_cflag & CSTOPB))
        dcb.StopBits = ONESTOPBIT;
    else
        dcb.StopBits = dcb.ByteSize == 5 && m_dcb.StopBits == ONE5STOPBITS ? ONE5STOPBITS : TWOSTOPBITS;
    if (settings.c_cflag & CRTSCTS) {
        dcb.fOutxCtsFlow = 1;
        dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
    }
    dcb.fOutX = (settings.c_iflag & IXON) ? 1 : 0;
    dcb.fInX = (settings.c_iflag & IXOFF) ? 1 : 0;
    dcb.XonChar = static_cast<char>(settings.c_cc[VSTART]);
    dcb.XoffChar = static_cast<char>(settings.c_cc[VSTOP]);
    return TRUE;
}

// Checks the block before changing anything, builds the new termios from the current one so that
// unrelated flags survive, and remembers the block only once the device has taken it.
BOOL CSerialComm::SetState(DCB& dcb) {
    termios settings{};
    if (m_hComm < 0 || tcgetattr(m_hComm, &settings) != 0)
        return FALSE;
    if (dcb.ByteSize < 5 || dcb.ByteSize > 8 || dcb.Parity > SPACEPARITY || dcb.StopBits > TWOSTOPBITS)
        return FALSE;
    // One and a half stop bits exist only with 5 data bits, as on Windows.
    if (dcb.StopBits == ONE5STOPBITS && dcb.ByteSize != 5)
        return FALSE;
    static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    // All fields set below are cleared first, because they are combined with OR; a leftover PARODD
    // would turn even parity into odd.
    settings.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    // The range check above keeps the index within 0 to 3: 7 data bits give index 2, which is CS7.
    settings.c_cflag |= sizes[dcb.ByteSize - 5] | CLOCAL | CREAD;
    switch (dcb.Parity) {
        case ODDPARITY:
            settings.c_cflag |= PARENB | PARODD;
            break;
        case EVENPARITY:
            settings.c_cflag |= PARENB;
            break;
        case MARKPARITY:
            settings.c_cflag |= PARENB | CMSPAR | PARODD;
            break;
        case SPACEPARITY:
            settings.c_cflag |= PARENB | CMSPAR;
            break;
        default:
            break;
    }
    if (dcb.StopBits != ONESTOPBIT)
        settings.c_cflag |= CSTOPB;
    // CRTSCTS covers both directions at once, so both halves have to be asked for. One half alone,
    // or a DSR or DTR handshake, ends in the warning.
    const bool ctsRts = dcb.fOutxCtsFlow && dcb.fRtsControl == RTS_CONTROL_HANDSHAKE;
    if (ctsRts)
        settings.c_cflag |= CRTSCTS;
    else if (dcb.fOutxDsrFlow || dcb.fDtrControl == DTR_CONTROL_HANDSHAKE || dcb.fOutxCtsFlow ||
             dcb.fRtsControl == RTS_CONTROL_HANDSHAKE)
        g_AppLogger.LogWarn(L"CSerialComm: DSR/DTR flow control does not exist here; no handshake is on");
    settings.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (dcb.fOutX)
        settings.c_iflag |= IXON;
    if (dcb.fInX)
        settings.c_iflag |= IXOFF;
    settings.c_cc[VSTART] = static_cast<cc_t>(dcb.XonChar);
    settings.c_cc[VSTOP] = static_cast<cc_t>(dcb.XoffChar);
    // Stays false for a rate missing from the table; the speed in settings is then still the one
    // just read from the device.
    bool standard = false;
    for (const auto& entry : kSpeeds) {
        if (entry.rate == dcb.BaudRate) {
            cfsetspeed(&settings, entry.speed);
            standard = true;
        }
    }
    if (tcsetattr(m_hComm, TCSANOW, &settings) != 0)
        return FALSE;
    // After tcsetattr, not before: settings still carries the old speed and would put it back.
    // SetCustom reads the device's state again and changes only the speed, so the framing just
    // applied stays. A BaudRate of 0 leaves the speed alone.
    if (!standard && dcb.BaudRate > 0 && !serial_baud::SetCustom(m_hComm, dcb.BaudRate))
        return FALSE;
    m_dcb = dcb;
    return TRUE;
}

BOOL CSerialComm::GetConfig(COMMCONFIG& config) {
    config = COMMCONFIG();
    return GetState(config.dcb);
}

BOOL CSerialComm::SetConfig(COMMCONFIG& config) {
    return SetState(config.dcb);
}

// Opens the device through a temporary object whose destructor closes it again. Neither the lock
// nor raw mode of Open is applied, so reading the state changes no line settings.
BOOL CSerialComm::GetDefaultConfig(int port, COMMCONFIG& config) {
    CSerialComm probe;
    probe.Attach(OpenDevice(GetPortDevice(port)));
    return probe.IsOpen() && probe.GetConfig(config);
}

BOOL CSerialComm::SetDefaultConfig(int port, COMMCONFIG& config) {
    CSerialComm probe;
    probe.Attach(OpenDevice(GetPortDevice(port)));
    return probe.IsOpen() && probe.SetConfig(config);
}

BOOL CSerialComm::GetStatus(COMSTAT& status) {
    status = COMSTAT();
    int in = 0, out = 0;
    if (m_hComm < 0 || ioctl(m_hComm, FIONREAD, &in) != 0)
        return FALSE;
    // A device that cannot tell its output queue still gives a valid input count; only a failing
    // FIONREAD fails the call.
    if (ioctl(m_hComm, TIOCOUTQ, &out) != 0)
        out = 0;
    status.cbInQue = static_cast<DWORD>(in);
    status.cbOutQue = static_cast<DWORD>(out);
    return TRUE;
}

BOOL CSerialComm::ClearError(DWORD& errors) {
    errors = 0;  // the tty layer keeps no error flags to clear
    return IsOpen();
}

// Answers 0 for a closed port and for a failing query as well as for an empty queue. The
// overlapped Read and DoWaitEvent use it to see whether data is there.
DWORD CSerialComm::BytesWaiting() {
    int in = 0;
    return m_hComm >= 0 && ioctl(m_hComm, FIONREAD, &in) == 0 ? static_cast<DWORD>(in) : 0;
}

BOOL CSerialComm::DataWaiting(DWORD timeoutMs) {
    // The limit matters because poll takes an int: MAXDWORD cast directly would become negative
    // and wait without end. A time-out and a cancelled wait both give FALSE.
    return m_hComm >= 0 && WaitPort(POLLIN, static_cast<int>(std::min<DWORD>(timeoutMs, 0x7fffffff))) == 1;
}

// Line control.

BOOL CSerialComm::Escape(DWORD function) {
    if (m_hComm < 0)
        return FALSE;
    int bits = 0;
    switch (function) {
        case SETXOFF:
            // TCOOFF suspends our own output and TCOON resumes it; neither sends a character to
            // the other side.
            return tcflow(m_hComm, TCOOFF) == 0;
        case SETXON:
            return tcflow(m_hComm, TCOON) == 0;
        case SETRTS:
        case CLRRTS:
            bits = TIOCM_RTS;
            // TIOCMBIS and TIOCMBIC set or clear only the bits passed, so the other modem lines
            // keep their state.
            return ioctl(m_hComm, function == SETRTS ? TIOCMBIS : TIOCMBIC, &bits) == 0;
        case SETDTR:
        case CLRDTR:
            bits = TIOCM_DTR;
            return ioctl(m_hComm, function == SETDTR ? TIOCMBIS : TIOCMBIC, &bits) == 0;
        case SETBREAK:
            return ioctl(m_hComm, TIOCSBRK) == 0;
        case CLRBREAK:
            return ioctl(m_hComm, TIOCCBRK) == 0;
        case RESETDEV:
            return TRUE;
        default:
            return FALSE;
    }
}

BOOL CSerialComm::SetBreak() {
    return Escape(SETBREAK);
}

BOOL CSerialComm::ClearBreak() {
    return Escape(CLRBREAK);
}

// Translates the TIOCM bits into the MS_ flags. DoWaitEvent compares two such results to find
// lines that changed, so status has to start from 0 on each call.
BOOL CSerialComm::GetModemStatus(DWORD& status) {
    status = 0;
    int lines = 0;
    if (m_hComm < 0 || ioctl(m_hComm, TIOCMGET, &lines) != 0)
        return FALSE;
    if (lines & TIOCM_CTS)
        status |= MS_CTS_ON;
    if (lines & TIOCM_DSR)
        status |= MS_DSR_ON;
    if (lines & TIOCM_RI)
        status |= MS_RING_ON;
    if (lines & TIOCM_CD)
        status |= MS_RLSD_ON;
    return TRUE;
}

BOOL CSerialComm::GetProperties(COMMPROP& properties) {
    properties = COMMPROP();
    if (m_hComm < 0)
        return FALSE;
    properties.dwServiceMask = 1;       // SP_SERIALCOMM
    properties.dwMaxBaud = 0x10000000;  // BAUD_USER
    properties.dwProvSubType = 1;       // PST_RS232
    properties.dwProvCapabilities = 0x1 | 0x2 | 0x4 | 0x10 | 0x20 | 0x40 | 0x80;
    properties.dwSettableParams = 0x7F;  // parity, baud, data bits, stop bits, handshake...
    properties.dwSettableBaud = 0x10000000 | 0x0FFFFFFF;
    properties.wSettableData = 0x000F;  // 5-8 data bits
    properties.wSettableStopParity = 0x1F07;
    properties.dwCurrentTxQueue = m_dwOutQueue;
    properties.dwCurrentRxQueue = m_dwInQueue;
    return TRUE;
}

// Waits until the queued output has been sent and discards nothing; Purge is the call that
// discards.
BOOL CSerialComm::Flush() {
    return m_hComm >= 0 && tcdrain(m_hComm) == 0;
}

BOOL CSerialComm::Purge(DWORD flags) {
    if (m_hComm < 0)
        return FALSE;
    // Running operations end before the queues are emptied; otherwise a worker still writing could
    // fill the output queue again after the flush.
    if (flags & (PURGE_TXABORT | PURGE_RXABORT))
        CancelIo();
    const bool out = flags & (PURGE_TXABORT | PURGE_TXCLEAR);
    const bool in = flags & (PURGE_RXABORT | PURGE_RXCLEAR);
    if (out || in)
        return tcflush(m_hComm, out && in ? TCIOFLUSH : out ? TCOFLUSH : TCIFLUSH) == 0;
    return TRUE;
}

// The sizes are only reported back by GetProperties.
BOOL CSerialComm::Setup(DWORD inQueue, DWORD outQueue) {
    m_dwInQueue = inQueue;
    m_dwOutQueue = outQueue;
    return TRUE;
}

// Kept even while the port is closed; the answer only tells whether it is open. Overlapped
// operations copy the values when they start, so a change does not reach those already running.
BOOL CSerialComm::SetTimeouts(COMMTIMEOUTS& timeouts) {
    m_timeouts = timeouts;
    return IsOpen();
}

BOOL CSerialComm::GetTimeouts(COMMTIMEOUTS& timeouts) {
    timeouts = m_timeouts;
    return IsOpen();
}

BOOL CSerialComm::Set0Timeout() {
    COMMTIMEOUTS timeouts;
    timeouts.ReadIntervalTimeout = MAXDWORD;
    return SetTimeouts(timeouts);
}

BOOL CSerialComm::Set0WriteTimeout() {
    COMMTIMEOUTS timeouts = m_timeouts;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = 0;
    return SetTimeouts(timeouts);
}

// This combination is what DoRead treats as "take what is there and return". The write time-outs
// are kept.
BOOL CSerialComm::Set0ReadTimeout() {
    COMMTIMEOUTS timeouts = m_timeouts;
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 0;
    return SetTimeouts(timeouts);
}

// Probes each number by opening its device, so a mapping made with SetPortDevice is followed. The
// list is emptied first and comes out in rising order.
BOOL CSerialComm::EnumerateSerialCom(CUIntArray& ports) {
    ports.RemoveAll();
    for (int port = 1; port <= 255; ++port) {
        const int descriptor = OpenDevice(GetPortDevice(port));
        if (descriptor < 0) {
            if (errno == EACCES || errno == EBUSY)
                ports.Add(static_cast<UINT>(port));  // there, but held or forbidden
            continue;
        }
        termios settings{};
        // A node can exist and open without a terminal behind it; only one that answers tcgetattr
        // counts as a port.
        const bool isTty = tcgetattr(descriptor, &settings) == 0;
        close(descriptor);
        if (isTty)
            ports.Add(static_cast<UINT>(port));
    }
    return TRUE;
}
