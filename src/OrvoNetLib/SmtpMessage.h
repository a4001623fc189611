// CSmtpMessage: a mail message: its addresses, header lines and the tree of body parts, and
// the body stream the mail client writes after DATA. Copyable; a message belongs to one thread.
//
// The stream differs from the model in one way: a root holding attachments is written as
// "multipart/mixed", its other parts directly (one) or in a nested "multipart/alternative"
// (two or more), then the attachments, so that readers show the body and list the files.
#pragma once

#include <functional>

#include "OrvoNetLib/SmtpAddress.h"
#include "OrvoNetLib/SmtpBodyPart.h"
#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/WinTypes.h"

class CSmtpMessage {
public:
    enum PRIORITY { NoPriority = 0, Low = 1, Normal = 2, High = 3 };
    enum DSN_RETURN_TYPE { Headers = 0, FullMessage = 1 };

    CSmtpMessage() = default;
    CSmtpMessage(const CSmtpMessage&) = default;
    CSmtpMessage& operator=(const CSmtpMessage&) = default;
    virtual ~CSmtpMessage() = default;

    void SetFromAddr(const CString& text) { m_From = CSmtpAddress(text); }
    void SetMessageTo(const CString& list) { ParseMultipleRecipients(list, m_To); }
    void SetMessageCC(const CString& list) { ParseMultipleRecipients(list, m_CC); }
    void SetMessageBCC(const CString& list) { ParseMultipleRecipients(list, m_BCC); }
    // Clears array, fills it from a list cut at ',' and ';' outside double quotes (pieces with
    // an empty address dropped) and answers the number of addresses.
    static int ParseMultipleRecipients(const CString& list, CArray<CSmtpAddress>& array);
    void SetSubject(const CString& text) { m_strSubject = text; }
    void SetXMailer(const CString& text) { m_strXMailer = text; }
    void SetMessagePriority(PRIORITY priority) { m_Priority = priority; }
    void SetMessageQuestAnswer(int flag) { m_bQuestAnswer = flag; }
    void SetMessageDisposition(const CString& text);
    void AddCustomHeader(const CString& line) { m_CustomHeaders.Add(line); }
    CString GetCustomHeader(int index) const { return m_CustomHeaders.GetAt(index); }
    int GetNumberOfCustomHeaders() const { return static_cast<int>(m_CustomHeaders.GetSize()); }
    void RemoveCustomHeader(int index);
    void SetCharset(const CString& charset) { m_RootPart.SetCharset(charset); }
    CString GetCharset() const { return m_RootPart.GetCharset(); }
    void SetBase64(int flag) { m_RootPart.SetBase64(flag); }
    int GetBase64() const { return m_RootPart.GetBase64(); }
    void SetMime(int flag);
    int GetMime() const { return m_bMime; }
    void AddTextBody(const CString& text);
    void AddHTMLBody(const CString& html, const CString& contentBase);
    CString GetTextBody() const { return m_RootPart.GetText(); }
    CString GetHTMLBody() const;
    int AddBodyPart(const CSmtpBodyPart& part);
    void RemoveBodyPart(int index) { m_RootPart.RemoveChildBodyPart(index); }
    CSmtpBodyPart* GetBodyPart(int index) const { return m_RootPart.GetChildBodyPart(index); }
    int GetNumberOfBodyParts() const { return m_RootPart.GetNumberOfChildBodyParts(); }
    int AddMultipleAttachments(const CString& list);

    virtual CStringA GetHeader();

    // The body stream after DATA, the end-of-data line included, handed to sink piece by
    // piece. Answers 0 (and writes no end-of-data line) when a part cannot be written (error
    // in *error) or sink answers 0.
    int WriteBodyStream(const std::function<int(const char*, int)>& sink, CString* error);
    // 1 when every attachment's file can be opened and sized; else 0 with
    // "cannot read attachment file: <path>".
    int CheckAttachments(CString* error) const;
    // 1 when no address, display name or disposition address holds CR, LF or NUL.
    int HasSafeAddresses() const;

    CArray<CSmtpAddress> m_To;
    CArray<CSmtpAddress> m_CC;
    CArray<CSmtpAddress> m_BCC;
    CSmtpAddress m_From;
    CString m_strSubject;
    CString m_strXMailer = L"Ruvedovur v6.0";
    CSmtpAddress m_ReplyTo;
    CSmtpBodyPart m_RootPart;
    PRIORITY m_Priority = NoPriority;
    DSN_RETURN_TYPE m_DSNReturnType = Headers;
    DWORD m_dwDSN = 0xFFFFFFFF;
    CString m_strENVID;
    int m_bQuestAnswer = 0;
    CStringArray m_MessageDispositions;
    CStringArray m_CustomHeaders;
    int m_bMime = 0;

protected:
    virtual CStringA FormDateHeader();
    CString ConvertHTMLToPlainText(const CString& html);

private:
    // The Content-Type the root is sent with.
    CString SentRootType() const;
};
