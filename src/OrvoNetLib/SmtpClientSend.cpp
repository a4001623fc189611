// CSmtpClient: the envelope, the body of a CSmtpMessage and ready-made messages.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "OrvoNetLib/SmtpClient.h"

namespace {

void SetError(CString* error, const CString& text) {
    if (error)
        *error = text;
}

// True for a CR, an LF or an embedded NUL. A line break inside a value would end the SMTP command
// early, and the server would read the remainder as another command.
bool HasControl(const CString& text) {
    for (int i = 0; i < text.GetLength(); ++i) {
        const wchar_t ch = text.GetAt(i);
        if (ch == L'\r' || ch == L'\n')
            return true;
    }
    // A NUL inside the text is shorter than its length.
    return static_cast<int>(wcslen(text.GetString())) != text.GetLength();
}

// Both ready-made overloads call this before the first command goes out. One unsafe recipient
// refuses the whole message, not just that recipient.
bool SafeEnvelope(const CArray<CSmtpAddress>& recipients, const CSmtpAddress& from, const CString& envid) {
    if (!from.IsSafe() || HasControl(envid))
        return false;
    for (INT_PTR i = 0; i < recipients.GetSize(); ++i) {
        if (!recipients[i].IsSafe())
            return false;
    }
    return true;
}

const wchar_t kBadAddress[] = L"invalid character in mail address";
const wchar_t kStopped[] = L"sending stopped by the caller";

}  // namespace

// A dsn of 0xFFFFFFFF means no notification parameters and leaves envid alone. With any other
// value, 0 included, an empty envid gets a new identifier, which is written back through the
// reference so that the caller can match later status reports to this message.
CStringA CSmtpClient::FormMailFromCommand(const CSmtpAddress& from, DWORD dsn, int returnType,
                                          CString& envid) {
    CString command;
    if (dsn == 0xFFFFFFFF) {
        command.Format(L"MAIL FROM:<%s>\r\n", from.m_strEmailAddress);
    } else {
        if (envid.IsEmpty())
            envid = CreateNEWENVID();
        command.Format(returnType == 0 ? L"MAIL FROM:<%s> RET=HDRS ENVID=%s\r\n"
                                       : L"MAIL FROM:<%s> RET=FULL ENVID=%s\r\n",
                       from.m_strEmailAddress, envid);
    }
    return command.ToAnsi();
}

int CSmtpClient::SendRCPTForRecipient(DWORD dsn, const CSmtpAddress& recipient, CString* error) {
    CString command;
    if (dsn == 0xFFFFFFFF) {
        command.Format(L"RCPT TO:<%s>\r\n", recipient.m_strEmailAddress);
    } else {
        CString notify;
        // The bits are tested in table order and joined with commas, so dsn 5 gives
        // NOTIFY=SUCCESS,DELAY. When none of the three bits is set, as with dsn 0, the keyword
        // becomes NEVER, which may not be combined with the others.
        const struct {
            DWORD bit;
            const wchar_t* word;
        } words[] = {{1, L"SUCCESS"}, {2, L"FAILURE"}, {4, L"DELAY"}};
        for (const auto& word : words) {
            if (dsn & word.bit) {
                if (!notify.IsEmpty())
                    notify += L",";
                notify += word.word;
            }
        }
        if (notify.IsEmpty())
            notify = L"NEVER";
        command.Format(L"RCPT TO:<%s> NOTIFY=%s\r\n", recipient.m_strEmailAddress, notify);
    }
    if (!SendSmtpCommand(command.ToAnsi(), error))
        return 0;
    // 251 is the reply for a user who is not local but to whom the server will forward, so it
    // counts as accepted too.
    return ReadCommandResponse(250, 251, error);
}

// Walks the part tree depth first: each child sends its own header, body, children and footer
// before its next sibling starts. The footer closes the list of children, so a part without
// children has none.
int CSmtpClient::SendBodyPart(CSmtpBodyPart& part, int root, CString* error) {
    const auto sink = [this](const char* bytes, int length) { return SendAll(bytes, length); };
    if (!root) {
        CStringA header = part.GetHeader();
        if (!header.IsEmpty() && !SendAll(header.GetString(), header.GetLength()))
            return 0;
    }
    if (!part.WriteBody(1, sink, error))
        return 0;
    for (int i = 0; i < part.GetNumberOfChildBodyParts(); ++i) {
        if (!SendBodyPart(*part.GetChildBodyPart(i), 0, error))
            return 0;
    }
    if (part.GetNumberOfChildBodyParts() > 0) {
        CStringA footer = part.GetFooter();
        if (!SendAll(footer.GetString(), footer.GetLength()))
            return 0;
    }
    return 1;
}

void CSmtpClient::StopInData(const CString& text, CString* error) {
    // The server waits for the rest of the data; only closing leaves that state.
    SetError(error, text);
    // With the flag cleared, IsConnected reports 0 and the CSmtpMessage overload returns at once,
    // until a new connection is made.
    m_bConnected = 0;
    _Close();
}

// The address and attachment checks come before MAIL FROM because a refusal at that point costs
// nothing, whereas a failure after DATA can only be ended by closing the connection.
int CSmtpClient::SendMessageW(CSmtpMessage& message, CString* error) {
    if (!m_bConnected)
        return 0;
    if (!message.HasSafeAddresses()) {
        SetError(error, kBadAddress);
        return 0;
    }
    if (!message.CheckAttachments(error))
        return 0;
    CStringA command =
        FormMailFromCommand(message.m_From, message.m_dwDSN, message.m_DSNReturnType, message.m_strENVID);
    if (!SendSmtpCommand(command, error) || !ReadCommandResponse(250, error))
        return 0;
    // Each To recipient must be accepted; the first refusal ends the call with that reply as the
    // error.
    for (INT_PTR i = 0; i < message.m_To.GetSize(); ++i) {
        if (!SendRCPTForRecipient(message.m_dwDSN, message.m_To[i], error))
            return 0;
    }
    // Refused CC and BCC recipients do not stop the message. Passing nullptr keeps their replies
    // out of the caller's error text.
    for (INT_PTR i = 0; i < message.m_CC.GetSize(); ++i)
        SendRCPTForRecipient(message.m_dwDSN, message.m_CC[i], nullptr);
    for (INT_PTR i = 0; i < message.m_BCC.GetSize(); ++i)
        SendRCPTForRecipient(message.m_dwDSN, message.m_BCC[i], nullptr);
    if (!SendSmtpCommand("DATA\r\n", error) || !ReadCommandResponse(354, error))
        return 0;
    // The header, the parts (attachments read in chunks) and the end-of-data line.
    CString failure;
    // Tells a broken connection from a content failure: the sink sets it when SendAll fails, and
    // the generic send text is then reported. Otherwise the text that WriteBodyStream left in
    // failure, if any, is passed on.
    bool sendFailed = false;
    const auto sink = [this, &sendFailed](const char* bytes, int length) {
        if (SendAll(bytes, length))
            return 1;
        sendFailed = true;
        return 0;
    };
    if (!message.WriteBodyStream(sink, &failure)) {
        StopInData(sendFailed || failure.IsEmpty() ? CString(L"Send smtp command error") : failure, error);
        return 0;
    }
    return ReadCommandResponse(250, error);
}

// Only MAIL FROM can fail here. Replies to the recipients are ignored, To recipients included, so
// if the server accepted none of them, its answer to DATA decides the outcome.
int CSmtpClient::SendEnvelope(CArray<CSmtpAddress>& recipients, CSmtpAddress& from, CString& envid, DWORD dsn,
                              int returnType, CString* error) {
    CStringA command = FormMailFromCommand(from, dsn, returnType, envid);
    if (!SendSmtpCommand(command, error) || !ReadCommandResponse(250, error))
        return 0;
    for (INT_PTR i = 0; i < recipients.GetSize(); ++i)
        SendRCPTForRecipient(dsn, recipients[i], nullptr);
    return 1;
}

// Shared by the memory and file overloads, which differ only in the read callback. OnSendBodyStart
// is called after the 354 reply, and each return after it is preceded by one OnSendBodyEnd call; a
// failure before that point calls neither.
int CSmtpClient::SendReadyMade(const std::function<int(char*, DWORD)>& read, DWORD total,
                               CArray<CSmtpAddress>& recipients, CSmtpAddress& from, CString& envid,
                               CString* error, DWORD chunk, DWORD dsn, int returnType) {
    if (!SendEnvelope(recipients, from, envid, dsn, returnType, error))
        return 0;
    if (!SendSmtpCommand("DATA\r\n", error) || !ReadCommandResponse(354, error))
        return 0;
    OnSendBodyStart();
    // A chunk of 0 means everything in one piece. With total 10000 and chunk 4096 the loop asks
    // for 4096, 4096 and 1808 bytes.
    if (chunk == 0 || chunk > total)
        chunk = total;
    std::vector<char> buffer(chunk);
    DWORD sent = 0;
    while (sent < total) {
        const DWORD size = std::min(chunk, total - sent);
        const int got = read(buffer.data(), size);
        if (got <= 0) {
            // StopInData goes first, so OnSendBodyEnd already sees the client as disconnected.
            StopInData(L"cannot read message file", error);
            OnSendBodyEnd(0, L"cannot read message file");
            return 0;
        }
        // The count passed includes the chunk about to be sent, so the last call reports sent
        // equal to total while that chunk can still be held back.
        if (!OnSendProgress(sent + static_cast<DWORD>(got), total)) {
            StopInData(kStopped, error);
            OnSendBodyEnd(0, kStopped);
            return 0;
        }
        if (!SendAll(buffer.data(), got)) {
            StopInData(L"Send smtp command error", error);
            OnSendBodyEnd(0, L"Send smtp command error");
            return 0;
        }
        sent += static_cast<DWORD>(got);
    }
    // The leading CR LF puts the dot on a line of its own even when the message does not end with
    // a line break.
    if (!SendSmtpCommand("\r\n.\r\n", error) || !ReadCommandResponse(250, error)) {
        OnSendBodyEnd(0, m_strLastCommandResponse);
        return 0;
    }
    OnSendBodyEnd(1, CString());
    return 1;
}

int CSmtpClient::SendMessageW(const char* bytes, DWORD count, CArray<CSmtpAddress>& recipients,
                              CSmtpAddress& from, CString& envid, CString* error, DWORD chunk, DWORD dsn,
                              int returnType) {
    if (!SafeEnvelope(recipients, from, envid)) {
        SetError(error, kBadAddress);
        return 0;
    }
    if (!bytes && count > 0)
        return 0;
    DWORD offset = 0;
    // Always delivers the full size. SendReadyMade never asks for more than total minus sent, so
    // offset moves in step with sent and the copy stays inside the count bytes.
    const auto read = [bytes, &offset](char* buffer, DWORD size) {
        memcpy(buffer, bytes + offset, size);
        offset += size;
        return static_cast<int>(size);
    };
    return SendReadyMade(read, count, recipients, from, envid, error, chunk, dsn, returnType);
}

int CSmtpClient::SendMessageW(const wchar_t* path, CArray<CSmtpAddress>& recipients, CSmtpAddress& from,
                              CString& envid, CString* error, DWORD chunk, DWORD dsn, int returnType) {
    if (!SafeEnvelope(recipients, from, envid)) {
        SetError(error, kBadAddress);
        return 0;
    }
    const CString name(path ? path : L"");
    const int fd = name.IsEmpty() ? -1 : open(name.ToUtf8().GetString(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    // Only a regular, non-empty file below 4 GiB passes, so the size fits the DWORD total used for
    // the transfer.
    if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
        info.st_size >= 0x100000000LL) {
        if (fd >= 0)
            close(fd);
        SetError(error, L"cannot read message file: " + name);
        return 0;
    }
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    // Fills the whole chunk, since a single read may return less or be interrupted by a signal. If
    // the file has shrunk since fstat, the remaining bytes are returned first and the next call
    // gives -1, which aborts the transfer.
    const auto read = [fd](char* buffer, DWORD size) {
        DWORD done = 0;
        while (done < size) {
            ssize_t n = ::read(fd, buffer + done, size - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return done > 0 ? static_cast<int>(done) : -1;
            done += static_cast<DWORD>(n);
        }
        return static_cast<int>(done);
    };
    // The size taken by fstat is the limit: bytes appended to the file during the transfer are not
    // sent. The descriptor must stay open until this call returns, because the callback reads from
    // it.
    const int result = SendReadyMade(read, static_cast<DWORD>(info.st_size), recipients, from, envid, error,
                                     chunk, dsn, returnType);
    close(fd);
    return result;
}
