// CSmtpBodyPart: one MIME body part, a text or an attached file, with its child parts (owned,
// copied deeply). Its header, encoded content and footer are the pieces of the body stream
// the mail client sends. Texts are wide and become bytes when output is formed: UTF-8 when the
// part's charset is "UTF-8" (any case), else the ANSI code page. A part belongs to one thread.
#pragma once

#include <functional>

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"

class CSmtpBodyPart {
public:
    // Bytes of an attachment read and encoded at a time while it is sent (a multiple of 57, so
    // every chunk's Base64 ends with a full line).
    static constexpr int kAttachmentChunk = 57 * 1024;

    CSmtpBodyPart();
    CSmtpBodyPart(const CSmtpBodyPart& other);
    CSmtpBodyPart& operator=(const CSmtpBodyPart& other);
    virtual ~CSmtpBodyPart();

    // Makes the part an attachment of that file ("application/octet-stream", the title from
    // the file name); the file is not opened here. Answers 1.
    int SetFilename(const CString& path);
    CString GetFilename() const { return m_strFilename; }
    CString GetTitle() const { return m_strTitle; }
    void SetTitle(const CString& title) { m_strTitle = title; }
    // Every CR LF, lone CR and lone LF becomes CR LF; the type becomes "text/plain".
    void SetText(const CString& text);
    CString GetText() const { return m_strText; }
    void SetContentType(const CString& type) { m_strContentType = type; }
    CString GetContentType() const { return m_strContentType; }
    void SetCharset(const CString& charset) { m_strCharset = charset; }
    CString GetCharset() const { return m_strCharset; }
    void SetContentBase(const CString& base) { m_strContentBase = base; }
    CString GetContentBase() const { return m_strContentBase; }
    void SetContentID(const CString& id);
    CString GetContentID() const { return m_strContentID; }
    void SetContentLocation(const CString& location);
    CString GetContentLocation() const { return m_strContentLocation; }
    CString GetBoundary() const { return m_strBoundary; }
    void SetQuotedPrintable(int flag) { m_bQuotedPrintable = flag; }
    int GetQuotedPrintable() const { return m_bQuotedPrintable; }
    void SetBase64(int flag) { m_bBase64 = flag; }
    int GetBase64() const { return m_bBase64; }

    // Children: an index outside the list raises CInvalidArgException.
    int AddChildBodyPart(const CSmtpBodyPart& part);
    void RemoveChildBodyPart(int index);
    CSmtpBodyPart* GetChildBodyPart(int index) const;
    int GetNumberOfChildBodyParts() const { return static_cast<int>(m_ChildBodyParts.GetSize()); }
    CSmtpBodyPart* GetParentBodyPart() const { return m_pParentBodyPart; }
    // The first direct child of exactly that type, or null.
    CSmtpBodyPart* FindFirstBodyPart(const CString& type) const;
    int IsAttachment() const { return !m_strFilename.IsEmpty(); }

    // The MIME header lines, opened by the parent's boundary.
    CStringA GetHeader() const;
    // The same with another opening boundary (a part written inside a nested container).
    CStringA GetHeaderWithBoundary(const CString& parentBoundary) const;
    // The encoded content; dotFix dot-stuffs text parts. An attachment that cannot be read, is
    // empty or is 4 GiB or more gives an empty text.
    CStringA GetBody(int dotFix) const;
    // The content handed to sink piece by piece (an attachment in chunks). Answers 0 with
    // "cannot read attachment file: <path>" in *error when the file cannot be opened, sized or
    // read, or 0 when sink answers 0.
    int WriteBody(int dotFix, const std::function<int(const char*, int)>& sink, CString* error) const;
    // 1 when an attachment's file can be opened and sized (or the part is no attachment).
    int CheckFile(CString* error) const;
    CStringA GetFooter() const;

    static CString CreateGUID();
    static CStringA ConvertToUTF8(const CString& text);
    static char HexDigit(int n);
    static void FixSingleDotT(CString& text);
    static void FixSingleDotA(CStringA& text);
    static CStringA FoldHeader(const CStringA& line);
    // The whole "Subject: " line without its line end, as encoded words cut at character
    // boundaries.
    static CStringA FoldSubjectHeader(const CString& subject, const CString& charset);
    static CStringA HeaderEncode(const CString& text, const CString& charset);
    // The text's bytes in that charset: UTF-8 for "UTF-8" (any case), else ANSI.
    static CStringA ToCharset(const CString& text, const CString& charset);

    CString m_strFilename;
    CString m_strTitle;
    CString m_strContentType = L"text/plain";
    CString m_strCharset = L"gb2312";
    CString m_strContentBase;
    CString m_strContentID;
    CString m_strContentLocation;
    CString m_strText;
    CArray<CSmtpBodyPart*, CSmtpBodyPart*> m_ChildBodyParts;
    CSmtpBodyPart* m_pParentBodyPart = nullptr;
    CString m_strBoundary;
    int m_bQuotedPrintable = 1;
    int m_bBase64 = 0;

private:
    void CopyFrom(const CSmtpBodyPart& other);
    void DeleteChildren();
    CStringA EncodeText(int dotFix) const;
};
