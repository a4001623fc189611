// Mail addresses, MIME body parts and the message with its header block and body stream.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <uuid/uuid.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoNetLib/SmtpAddress.h"
#include "OrvoNetLib/SmtpBase64Encode.h"
#include "OrvoNetLib/SmtpBodyPart.h"
#include "OrvoNetLib/SmtpMessage.h"
#include "OrvoNetLib/SmtpQEncode.h"
#include "OrvoNetLib/SmtpQPEncode.h"
#include "OrvoPlatform/core/Clock.h"
#include "OrvoPlatform/core/Format.h"

namespace {

// Stored as the root's text when a message becomes multipart, and so written ahead of the first
// boundary line, where MIME readers ignore it.
const wchar_t kMultipartPreamble[] = L"This is a multi-part message in MIME format";

// CR or LF would end a header line early. The scan goes by length and not to a terminator, so a
// NUL inside the text is found too.
bool HasBadChar(const CString& text) {
    for (int i = 0; i < text.GetLength(); ++i) {
        const wchar_t c = text.GetAt(i);
        if (c == L'\r' || c == L'\n' || c == L'\0')
            return true;
    }
    return false;
}

CStringA Narrow(const char* s) {
    return CStringA(s);
}

// A file opened for reading, closed at scope end.
class ReadFile {
public:
    // A failed open is not reported here: m_fd stays negative, and Size() then answers -1, which
    // callers check before they read.
    explicit ReadFile(const CString& path) {
        const CStringA bytes = path.ToUtf8();
        m_fd = ::open(bytes.GetString(), O_RDONLY | O_CLOEXEC);
    }
    ~ReadFile() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // The object owns its descriptor; a copy would close the same one twice.
    ReadFile(const ReadFile&) = delete;
    ReadFile& operator=(const ReadFile&) = delete;
    // The size of a regular file below 4 GiB, or -1.
    long long Size() const {
        struct stat st {};
        // Only a regular file has a size that tells how many bytes can be read, so directories,
        // pipes and devices count as unreadable.
        if (m_fd < 0 || ::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size >= (1LL << 32))
            return -1;
        return st.st_size;
    }
    // Reads up to length bytes, retrying on interruption; -1 on an error.
    long long Read(unsigned char* out, long long length) {
        long long got = 0;
        while (got < length) {
            const ssize_t n = ::read(m_fd, out + got, static_cast<size_t>(length - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return -1;
            // The end of the file gives a short count, not an error; WriteBody compares the count
            // with what it asked for.
            if (n == 0)
                break;
            got += n;
        }
        return got;
    }

private:
    int m_fd = -1;
};

CString CannotRead(const CString& path) {
    return CString(FormatText(L"cannot read attachment file: %s", path));
}

void SetError(CString* error, const CString& text) {
    if (error)
        *error = text;
}

CStringA JoinAddresses(const std::vector<CString>& texts) {
    CStringA line;
    for (size_t i = 0; i < texts.size(); ++i) {
        line += texts[i].ToAnsi();
        if (i + 1 < texts.size())
            line += ",\r\n ";
    }
    return line;
}

}  // namespace

// ---- CSmtpAddress ----

CSmtpAddress::CSmtpAddress(const CString& text) {
    CString whole = text;
    whole.Trim();
    const int lt = whole.Find(L'<');
    const int gt = whole.Find(L'>');
    const int open = whole.Find(L'(');
    const int close = whole.Find(L')');
    if (lt >= 0 && gt >= 0 && gt >= lt + 2) {
        m_strEmailAddress = whole.Mid(lt + 1, gt - lt - 1);
        m_strFriendlyName = whole.Left(lt);
    } else if (open >= 0 && close >= 0 && close >= open + 2) {
        m_strFriendlyName = whole.Mid(open + 1, close - open - 1);
        m_strEmailAddress = whole.Left(open);
    } else {
        m_strEmailAddress = whole;
        return;
    }
    m_strEmailAddress.Trim();
    m_strFriendlyName.Trim();
    m_strEmailAddress = RemoveQuotes(m_strEmailAddress);
    m_strFriendlyName = RemoveQuotes(m_strFriendlyName);
}

// Builds the form with angle brackets that the constructor can read back; without a name only the
// address is written.
CString CSmtpAddress::GetRegularFormat() const {
    if (m_strFriendlyName.IsEmpty())
        return m_strEmailAddress;
    return CString(FormatText(L"\"%s\" <%s>", m_strFriendlyName, m_strEmailAddress));
}

int CSmtpAddress::IsSafe() const {
    return !HasBadChar(m_strFriendlyName) && !HasBadChar(m_strEmailAddress);
}

CString CSmtpAddress::RemoveQuotes(const CString& text) {
    const int n = text.GetLength();
    if (n > 2 && text.GetAt(0) == L'"' && text.GetAt(n - 1) == L'"')
        return text.Mid(1, n - 2);
    return text;
}

// ---- CSmtpBodyPart ----

CSmtpBodyPart::CSmtpBodyPart() : m_strBoundary(CreateGUID()) {}

CSmtpBodyPart::CSmtpBodyPart(const CSmtpBodyPart& other) {
    CopyFrom(other);
}

CSmtpBodyPart& CSmtpBodyPart::operator=(const CSmtpBodyPart& other) {
    if (this != &other)
        CopyFrom(other);
    return *this;
}

CSmtpBodyPart::~CSmtpBodyPart() {
    DeleteChildren();
}

// The part owns its children through raw pointers. The list is emptied as well, so that no freed
// pointer stays behind for a later call or the destructor.
void CSmtpBodyPart::DeleteChildren() {
    for (INT_PTR i = 0; i < m_ChildBodyParts.GetSize(); ++i)
        delete m_ChildBodyParts[i];
    m_ChildBodyParts.RemoveAll();
}

// Makes a deep copy: the copy constructor calls this for every child, and so for the whole
// subtree. Boundaries are copied too, not created anew.
void CSmtpBodyPart::CopyFrom(const CSmtpBodyPart& other) {
    // Children first into a new list, so that copying a part's own ancestor cannot free the
    // source while it is read.
    CArray<CSmtpBodyPart*, CSmtpBodyPart*> children;
    for (INT_PTR i = 0; i < other.m_ChildBodyParts.GetSize(); ++i) {
        auto* child = new CSmtpBodyPart(*other.m_ChildBodyParts[i]);
        // The child's copy has just taken over the parent pointer of its source, so it is
        // redirected to the part that now owns it.
        child->m_pParentBodyPart = this;
        children.Add(child);
    }
    m_strFilename = other.m_strFilename;
    m_strTitle = other.m_strTitle;
    m_strContentType = other.m_strContentType;
    m_strCharset = other.m_strCharset;
    m_strContentBase = other.m_strContentBase;
    m_strContentID = other.m_strContentID;
    m_strContentLocation = other.m_strContentLocation;
    m_strText = other.m_strText;
    // Taken over as it is; AddChildBodyPart sets it again when the copy becomes part of a tree.
    m_pParentBodyPart = other.m_pParentBodyPart;
    m_strBoundary = other.m_strBoundary;
    m_bQuotedPrintable = other.m_bQuotedPrintable;
    m_bBase64 = other.m_bBase64;
    // The old children go only after the last read from other, since other may be one of them or
    // lie below one.
    DeleteChildren();
    // Only pointers are copied here, so the new children pass to this part and the local list
    // frees nothing when it ends.
    m_ChildBodyParts = children;
}

// Records the path without touching the file, which CheckFile and WriteBody open later. The title,
// sent as the file's name, is what follows the last slash: "/tmp/a.pdf" gives "a.pdf", so the
// local directory is not sent.
int CSmtpBodyPart::SetFilename(const CString& path) {
    m_strFilename = path;
    const int slash = path.ReverseFind(L'/');
    m_strTitle = slash >= 0 ? path.Mid(slash + 1) : path;
    m_strContentType = L"application/octet-stream";
    return 1;
}

// Brings every line end to CRLF, whether it came as CR, LF or CRLF, which FixSingleDotA relies on
// to find line starts. It also resets the content type to text/plain, so a caller that wants
// another type must set it after the text, as AddHTMLBody does.
void CSmtpBodyPart::SetText(const CString& text) {
    CString out;
    out.Preallocate(text.GetLength() + 16);
    for (int i = 0; i < text.GetLength(); ++i) {
        const wchar_t c = text.GetAt(i);
        if (c == L'\r') {
            out += L"\r\n";
            if (text.GetAt(i + 1) == L'\n')
                ++i;
        } else if (c == L'\n') {
            out += L"\r\n";
        } else {
            out.AppendChar(c);
        }
    }
    m_strText = out;
    m_strContentType = L"text/plain";
}

// Content-ID and Content-Location exclude each other: setting one clears the other, and the last
// call wins.
void CSmtpBodyPart::SetContentID(const CString& id) {
    m_strContentLocation.Empty();
    m_strContentID = id;
}

void CSmtpBodyPart::SetContentLocation(const CString& location) {
    m_strContentID.Empty();
    m_strContentLocation = location;
}

// Stores a copy, so later changes to the caller's part do not reach the tree; use GetChildBodyPart
// with the index answered here to change the stored one.
int CSmtpBodyPart::AddChildBodyPart(const CSmtpBodyPart& part) {
    auto* child = new CSmtpBodyPart(part);
    child->m_pParentBodyPart = this;
    return static_cast<int>(m_ChildBodyParts.Add(child));
}

void CSmtpBodyPart::RemoveChildBodyPart(int index) {
    CSmtpBodyPart* child = m_ChildBodyParts.GetAt(index);
    m_ChildBodyParts.RemoveAt(index);
    delete child;
}

CSmtpBodyPart* CSmtpBodyPart::GetChildBodyPart(int index) const {
    return m_ChildBodyParts.GetAt(index);
}

// Searches the direct children only, not deeper levels, and answers the first whose type matches
// exactly, or null. The pointer remains owned by this part.
CSmtpBodyPart* CSmtpBodyPart::FindFirstBodyPart(const CString& type) const {
    for (INT_PTR i = 0; i < m_ChildBodyParts.GetSize(); ++i) {
        if (m_ChildBodyParts[i]->m_strContentType == type)
            return m_ChildBodyParts[i];
    }
    return nullptr;
}

CStringA CSmtpBodyPart::GetHeader() const {
    return GetHeaderWithBoundary(m_pParentBodyPart ? m_pParentBodyPart->m_strBoundary : CString());
}

// Starts with the delimiter line of the enclosing multipart and ends with the empty line that
// separates headers from content. The boundary is a parameter because WriteBodyStream may put a
// part into a nested multipart that the tree does not contain.
CStringA CSmtpBodyPart::GetHeaderWithBoundary(const CString& parent) const {
    const bool children = !m_ChildBodyParts.IsEmpty();
    CString text;
    // Attachments are declared as base64 whatever the encoding flags say, because WriteBody
    // encodes every file that way.
    if (IsAttachment()) {
        if (children)
            text = FormatText(
                L"\r\n\r\n--%s\r\nContent-Type: %s; name=\"%s\"; Boundary=\"%s\"\r\n"
                L"Content-Transfer-Encoding: base64\r\n"
                L"Content-Disposition: attachment; filename=\"%s\"\r\n",
                parent, m_strContentType, m_strTitle, m_strBoundary, m_strTitle);
        else
            text = FormatText(
                L"\r\n\r\n--%s\r\nContent-Type: %s; name=\"%s\"\r\n"
                L"Content-Transfer-Encoding: base64\r\n"
                L"Content-Disposition: attachment; filename=\"%s\"\r\n",
                parent, m_strContentType, m_strTitle, m_strTitle);
    } else {
        // The Content-Type line is left open so that the boundary can still be added for a part
        // with children; the CRLF below closes it.
        text = FormatText(L"\r\n--%s\r\nContent-Type: %s; charset=\"%s\"", parent, m_strContentType,
                          m_strCharset);
        if (children)
            text += FormatText(L"; Boundary=\"%s\"", m_strBoundary);
        text += L"\r\n";
        // Base64 goes before quoted-printable, in the same order as in EncodeText. The two must
        // agree, or the header would announce an encoding the body does not have.
        if (m_bBase64)
            text += L"Content-Transfer-Encoding: base64\r\n";
        else if (m_bQuotedPrintable)
            text += L"Content-Transfer-Encoding: quoted-printable\r\n";
    }
    if (!m_strContentBase.IsEmpty())
        text += FormatText(L"Content-Base: %s\r\n", m_strContentBase);
    if (!m_strContentID.IsEmpty())
        text += FormatText(L"Content-ID: %s\r\n", m_strContentID);
    if (!m_strContentLocation.IsEmpty())
        text += FormatText(L"Content-Location: %s\r\n", m_strContentLocation);
    text += L"\r\n";
    return text.ToAnsi();
}

// Converts to the charset first, then applies the transfer encoding, and doubles leading dots
// last, because only then are the final line starts known. The base64 branch returns before that
// step: its alphabet has no dot.
CStringA CSmtpBodyPart::EncodeText(int dotFix) const {
    const CStringA bytes = ToCharset(m_strText, m_strCharset);
    if (m_bBase64) {
        CSmtpBase64Encode encoder;
        encoder.Encode(reinterpret_cast<const unsigned char*>(bytes.GetString()), bytes.GetLength(), 0);
        return CStringA(encoder.Result(), encoder.ResultSize());
    }
    CStringA out;
    if (m_bQuotedPrintable) {
        CSmtpQPEncode encoder;
        encoder.Encode(reinterpret_cast<const unsigned char*>(bytes.GetString()), bytes.GetLength(), 0);
        out = CStringA(encoder.Result(), encoder.ResultSize());
    } else {
        out = bytes;
    }
    if (dotFix)
        FixSingleDotA(out);
    return out;
}

// Collects an attachment in memory through WriteBody. A file that cannot be read gives an empty
// string, the same as an empty file, and the error text is dropped; call WriteBody to tell them
// apart.
CStringA CSmtpBodyPart::GetBody(int dotFix) const {
    if (!IsAttachment())
        return EncodeText(dotFix);
    std::string out;
    CString error;
    if (!WriteBody(
            dotFix,
            [&out](const char* bytes, int length) {
                out.append(bytes, static_cast<size_t>(length));
                return 1;
            },
            &error))
        return CStringA();
    return CStringA(std::move(out));
}

// Opens and sizes the file but reads nothing and closes it again. WriteBody opens it anew, so it
// can still fail after a good answer here.
int CSmtpBodyPart::CheckFile(CString* error) const {
    if (!IsAttachment())
        return 1;
    ReadFile file(m_strFilename);
    if (file.Size() < 0) {
        SetError(error, CannotRead(m_strFilename));
        return 0;
    }
    return 1;
}

// Text goes to sink in one piece, a file in encoded chunks so that it is never held whole in
// memory. When sink answers 0 the result is 0 with *error untouched; only a file that cannot be
// read sets it.
int CSmtpBodyPart::WriteBody(int dotFix, const std::function<int(const char*, int)>& sink,
                             CString* error) const {
    if (!IsAttachment()) {
        const CStringA body = EncodeText(dotFix);
        return body.IsEmpty() || sink(body.GetString(), body.GetLength()) ? 1 : 0;
    }
    ReadFile file(m_strFilename);
    // The size is taken once: bytes appended to the file afterwards are not sent, and a file that
    // has shrunk meanwhile ends in an error.
    long long left = file.Size();
    if (left < 0) {
        SetError(error, CannotRead(m_strFilename));
        return 0;
    }
    // The buffer is no larger than the file. An empty file skips the loop and succeeds without a
    // call to sink.
    std::vector<unsigned char> chunk(static_cast<size_t>(std::min<long long>(left, kAttachmentChunk)));
    std::string encoded;
    while (left > 0) {
        const long long want = std::min<long long>(left, kAttachmentChunk);
        if (file.Read(chunk.data(), want) != want) {
            SetError(error, CannotRead(m_strFilename));
            return 0;
        }
        encoded.clear();
        // Each chunk is encoded on its own, so kAttachmentChunk has to be a multiple of 3. A
        // 4-byte chunk, for example, would end in "==" padding in the middle of the stream.
        CSmtpBase64Encode::AppendEncoded(encoded, chunk.data(), static_cast<int>(want), 0);
        if (!sink(encoded.data(), static_cast<int>(encoded.size())))
            return 0;
        left -= want;
    }
    return 1;
}

// Writes no line end after the closing delimiter, because whatever follows in the stream brings
// its own leading CRLF.
CStringA CSmtpBodyPart::GetFooter() const {
    return CString(FormatText(L"\r\n--%s--", m_strBoundary)).ToAnsi();
}

// A boundary must not occur in the content it separates, which a random UUID makes practically
// certain. The buffer holds its 36 characters and the terminating NUL.
CString CSmtpBodyPart::CreateGUID() {
    uuid_t id;
    uuid_generate_random(id);
    char text[37] = {};
    uuid_unparse_lower(id, text);
    return CString::FromUtf8(text);
}

CStringA CSmtpBodyPart::ConvertToUTF8(const CString& text) {
    return text.ToUtf8();
}

// The mask keeps the low four bits, so the index stays within the 16 digits: 0x2F gives 'F'.
char CSmtpBodyPart::HexDigit(int n) {
    return "0123456789ABCDEF"[n & 15];
}

// Does for wide text what FixSingleDotA does for bytes.
void CSmtpBodyPart::FixSingleDotT(CString& text) {
    CString out;
    for (int i = 0; i < text.GetLength(); ++i) {
        const wchar_t c = text.GetAt(i);
        if (c == L'.' && (i == 0 || (i >= 2 && text.GetAt(i - 2) == L'\r' && text.GetAt(i - 1) == L'\n')))
            out.AppendChar(L'.');
        out.AppendChar(c);
    }
    text = out;
}

// In SMTP a line holding a single dot ends the data, and the receiver strips one dot from a line
// that starts with one. So each leading dot is doubled: a line "." becomes "..", and ".x" becomes
// "..x". The first character counts as a line start. Run it once per text, as a second pass would
// add another dot.
void CSmtpBodyPart::FixSingleDotA(CStringA& text) {
    CStringA out;
    out.Preallocate(text.GetLength() + 8);
    for (int i = 0; i < text.GetLength(); ++i) {
        const char c = text.GetAt(i);
        if (c == '.' && (i == 0 || (i >= 2 && text.GetAt(i - 2) == '\r' && text.GetAt(i - 1) == '\n')))
            out.AppendChar('.');
        out.AppendChar(c);
    }
    text = out;
}

// Continuation pieces are one character shorter, since the leading space fills the first column. A
// line of 200 characters becomes pieces of 78, 77 and 45, the last two behind a space.
CStringA CSmtpBodyPart::FoldHeader(const CStringA& line) {
    CStringA out;
    int pos = 0;
    bool first = true;
    while (line.GetLength() - pos > 78) {
        const int piece = first ? 78 : 77;
        out += line.Mid(pos, piece);
        pos += piece;
        first = false;
        if (pos < line.GetLength())
            out += "\r\n ";
    }
    out += line.Mid(pos);
    return out;
}

// UTF-8 is recognised in any letter case; every other charset name, an empty one included, takes
// the ANSI conversion.
CStringA CSmtpBodyPart::ToCharset(const CString& text, const CString& charset) {
    return charset.CompareNoCase(L"UTF-8") == 0 ? text.ToUtf8() : text.ToAnsi();
}

CStringA CSmtpBodyPart::HeaderEncode(const CString& text, const CString& charset) {
    const CStringA bytes = ToCharset(text, charset);
    const CStringA name = charset.ToAnsi();
    CSmtpQEncode encoder;
    encoder.Encode(reinterpret_cast<const unsigned char*>(bytes.GetString()), bytes.GetLength(),
                   name.GetString());
    return CStringA(encoder.Result(), encoder.ResultSize());
}

// Cuts the subject into several encoded words on folded lines. The limits count bytes before
// encoding. With "UTF-8" (5 letters) the first piece may hold 57 bytes and later ones 56, so 200
// ASCII characters become words of 57, 56, 56 and 31. The last word takes all that is left once
// that is 78 bytes or less.
CStringA CSmtpBodyPart::FoldSubjectHeader(const CString& subject, const CString& charset) {
    // Each character's bytes, so that no encoded word splits a character.
    std::vector<CStringA> chars;
    chars.reserve(static_cast<size_t>(subject.GetLength()));
    int total = 0;
    for (int i = 0; i < subject.GetLength(); ++i) {
        chars.push_back(ToCharset(CString(subject.GetAt(i)), charset));
        total += chars.back().GetLength();
    }
    const CStringA name = charset.ToAnsi();
    CSmtpQEncode encoder;
    // One encoder serves all the words, so each result is copied out before the next call.
    const auto word = [&](const CStringA& bytes) {
        encoder.Encode(reinterpret_cast<const unsigned char*>(bytes.GetString()), bytes.GetLength(),
                       name.GetString());
        return CStringA(encoder.Result(), encoder.ResultSize());
    };
    CStringA line("Subject: ");
    size_t next = 0;
    int limit = 62 - name.GetLength();
    while (total > 78) {
        CStringA piece;
        while (next < chars.size() &&
               (piece.IsEmpty() || piece.GetLength() + chars[next].GetLength() <= limit)) {
            piece += chars[next];
            ++next;
        }
        total -= piece.GetLength();
        line += word(piece);
        if (total > 0)
            line += "\r\n ";
        limit = 61 - name.GetLength();
    }
    CStringA rest;
    for (; next < chars.size(); ++next)
        rest += chars[next];
    line += word(rest);
    return line;
}

// ---- CSmtpMessage ----

int CSmtpMessage::ParseMultipleRecipients(const CString& list, CArray<CSmtpAddress>& array) {
    array.RemoveAll();
    bool quoted = false;
    int start = 0;
    const int n = list.GetLength();
    for (int i = 0; i <= n; ++i) {
        const wchar_t c = i < n ? list.GetAt(i) : L'\0';
        if (c == L'"') {
            quoted = !quoted;
            continue;
        }
        if (quoted && i < n)
            continue;
        if (quoted)
            break;  // an unclosed quote swallows the rest of the list
        if (c == L',' || c == L';' || c == L'\0') {
            CString piece = list.Mid(start, i - start);
            piece.Trim();
            const CSmtpAddress address(piece);
            if (!address.m_strEmailAddress.IsEmpty())
                array.Add(address);
            start = i + 1;
        }
    }
    return static_cast<int>(array.GetSize());
}

// Adds to the addresses already set, unlike SetMessageTo and its siblings, which replace their
// list.
void CSmtpMessage::SetMessageDisposition(const CString& text) {
    CStringArray pieces;
    COXStringHelper::Split(text, CString(L","), pieces);
    for (INT_PTR i = 0; i < pieces.GetSize(); ++i) {
        if (!pieces[i].IsEmpty())
            m_MessageDispositions.Add(pieces[i]);
    }
}

void CSmtpMessage::RemoveCustomHeader(int index) {
    m_CustomHeaders.GetAt(index);  // raises for an index outside the list
    m_CustomHeaders.RemoveAt(index);
}

// A change of the flag drops all children, while a repeated value does nothing. AddBodyPart and
// AddMultipleAttachments depend on that early return: they call this before each part, and without
// it every new part would remove the earlier ones.
void CSmtpMessage::SetMime(int flag) {
    if (flag == m_bMime)
        return;
    // Set ahead of the AddTextBody call below, which creates a child part only when the flag is
    // on.
    m_bMime = flag;
    while (m_RootPart.GetNumberOfChildBodyParts() > 0)
        m_RootPart.RemoveChildBodyPart(0);
    if (flag) {
        // The plain text is saved before the preamble overwrites it, then returns as a text/plain
        // child. AddTextBody also changes the root type to multipart/alternative, so
        // multipart/mixed remains only when there was no text.
        const CString saved = m_RootPart.GetText();
        m_RootPart.SetText(kMultipartPreamble);
        m_RootPart.SetContentType(L"multipart/mixed");
        if (!saved.IsEmpty())
            AddTextBody(saved);
    }
}

// Without MIME the root itself holds the text. With MIME the text is a child, and a second call
// replaces that child's text instead of adding another.
void CSmtpMessage::AddTextBody(const CString& text) {
    if (!m_bMime) {
        m_RootPart.SetText(text);
        return;
    }
    if (CSmtpBodyPart* part = m_RootPart.FindFirstBodyPart(L"text/plain")) {
        part->SetText(text);
        return;
    }
    m_RootPart.SetText(kMultipartPreamble);
    m_RootPart.SetContentType(L"multipart/alternative");
    CSmtpBodyPart part;
    // The child takes the root's charset as it is at this moment.
    part.SetCharset(m_RootPart.GetCharset());
    part.SetText(text);
    m_RootPart.AddChildBodyPart(part);
}

void CSmtpMessage::AddHTMLBody(const CString& html, const CString& contentBase) {
    if (CSmtpBodyPart* part = m_RootPart.FindFirstBodyPart(L"text/html")) {
        part->SetText(html);
        // SetText has just reset the type to text/plain, so it must be set again.
        part->SetContentType(L"text/html");
        return;
    }
    m_RootPart.SetText(kMultipartPreamble);
    m_RootPart.SetContentType(L"multipart/alternative");
    CSmtpBodyPart part;
    part.SetCharset(m_RootPart.GetCharset());
    part.SetText(html);
    part.SetContentType(L"text/html");
    part.SetContentBase(contentBase);
    m_RootPart.AddChildBodyPart(part);
}

CString CSmtpMessage::GetHTMLBody() const {
    if (m_RootPart.GetNumberOfChildBodyParts() > 0 &&
        m_RootPart.GetChildBodyPart(0)->GetContentType() == L"text/html")
        return m_RootPart.GetChildBodyPart(0)->GetText();
    return CString();
}

int CSmtpMessage::AddBodyPart(const CSmtpBodyPart& part) {
    // Must come before the add: switching MIME on clears the children and would take the new part
    // with it.
    SetMime(1);
    return m_RootPart.AddChildBodyPart(part);
}

int CSmtpMessage::AddMultipleAttachments(const CString& list) {
    int count = 0;
    int start = 0;
    const int n = list.GetLength();
    for (int i = 0; i <= n; ++i) {
        const wchar_t c = i < n ? list.GetAt(i) : L',';
        if (c != L',' && c != L';')
            continue;
        CString piece = list.Mid(start, i - start);
        start = i + 1;
        piece.Trim();
        if (piece.IsEmpty())
            continue;
        CSmtpBodyPart part;
        part.SetFilename(piece);
        ++count;
        SetMime(1);
        m_RootPart.AddChildBodyPart(part);
    }
    return count;
}

// Worked out on each call and not stored, because AddTextBody and AddHTMLBody set the root to
// multipart/alternative even when files are attached. It has to match the layout WriteBodyStream
// chooses.
CString CSmtpMessage::SentRootType() const {
    for (int i = 0; i < m_RootPart.GetNumberOfChildBodyParts(); ++i) {
        if (m_RootPart.GetChildBodyPart(i)->IsAttachment())
            return L"multipart/mixed";
    }
    return m_RootPart.GetContentType();
}

// Answers the header lines without the empty line that ends them, which WriteBodyStream adds. The
// addresses in m_BCC are not written, so that the other recipients do not see them.
CStringA CSmtpMessage::GetHeader() {
    CStringA header;
    header += "From: ";
    header += m_From.GetRegularFormat().ToAnsi();
    header += "\r\n";
    std::vector<CString> texts;
    for (INT_PTR i = 0; i < m_To.GetSize(); ++i)
        texts.push_back(m_To[i].GetRegularFormat());
    header += "To: ";
    header += JoinAddresses(texts);
    header += "\r\n";
    // Cc is left out when there is nobody to name, whereas the To line is written in any case.
    if (!m_CC.IsEmpty()) {
        texts.clear();
        for (INT_PTR i = 0; i < m_CC.GetSize(); ++i)
            texts.push_back(m_CC[i].GetRegularFormat());
        header += "Cc: ";
        header += JoinAddresses(texts);
        header += "\r\n";
    }
    header += CSmtpBodyPart::FoldSubjectHeader(m_strSubject, m_RootPart.GetCharset());
    header += "\r\n";
    if (!m_strXMailer.IsEmpty()) {
        CStringA line("X-Mailer: ");
        line += m_strXMailer.ToAnsi();
        header += CSmtpBodyPart::FoldHeader(line);
        header += "\r\n";
    }
    if (m_bQuestAnswer) {
        // Without addresses of its own, the receipt request names the sender.
        if (m_MessageDispositions.IsEmpty()) {
            header += CStringA(FormatText("Disposition-Notification-To: %S\r\n", m_From.m_strEmailAddress));
        } else {
            texts.clear();
            for (INT_PTR i = 0; i < m_MessageDispositions.GetSize(); ++i)
                texts.push_back(m_MessageDispositions[i]);
            header += "Disposition-Notification-To: ";
            header += JoinAddresses(texts);
            header += "\r\n";
        }
    }
    const bool children = m_RootPart.GetNumberOfChildBodyParts() > 0;
    CString content;
    // The boundary announced here must be the one WriteBodyStream puts between the root's parts,
    // or readers cannot find them.
    if (m_bMime && children)
        content = FormatText(L"MIME-Version: 1.0\r\nContent-Type: %s; boundary=\"%s\"\r\n", SentRootType(),
                             m_RootPart.GetBoundary());
    else if (m_bMime)
        content = FormatText(L"MIME-Version: 1.0\r\nContent-Type: %s\r\n", m_RootPart.GetContentType());
    else
        content = FormatText(L"Content-Type: %s;\r\n\tcharset=\"%s\"\r\n", m_RootPart.GetContentType(),
                             m_RootPart.GetCharset());
    header += content.ToAnsi();
    if (!m_ReplyTo.m_strEmailAddress.IsEmpty()) {
        header += "Reply-To: ";
        header += m_ReplyTo.GetRegularFormat().ToAnsi();
        header += "\r\n";
    }
    header += FormDateHeader();
    // The scale runs against the enum: X-Priority 1 is the most urgent and 5 the least. NoPriority
    // writes no line.
    switch (m_Priority) {
        case Low:
            header += "X-Priority: 5\r\n";
            break;
        case Normal:
            header += "X-Priority: 3\r\n";
            break;
        case High:
            header += "X-Priority: 1\r\n";
            break;
        default:
            break;
    }
    // Each entry has to be a complete "Name: value" line without a line end, since it is copied as
    // it stands and CRLF is added here.
    for (INT_PTR i = 0; i < m_CustomHeaders.GetSize(); ++i) {
        header += m_CustomHeaders[i].ToAnsi();
        header += "\r\n";
    }
    return header;
}

CStringA CSmtpMessage::FormDateHeader() {
    // Mail dates need the English names whatever the locale, so they come from tables.
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::chrono::system_clock::to_time_t(Clock::CurrentTime());
    struct tm local {};
    localtime_r(&now, &local);
    // tm_gmtoff counts seconds east of UTC, while bias counts minutes west. At UTC+5:30 it is
    // 19800, so bias is -330; -330 / -60 gives 5 and 330 % 60 gives 30, written as "+0530". At
    // UTC-5 bias is 300, which gives "-0500".
    const long bias = -local.tm_gmtoff / 60;
    const CStringA zone(
        FormatText("%+.2d%.2d", static_cast<int>(bias / -60), static_cast<int>(std::labs(bias) % 60)));
    return CStringA(FormatText("Date: %s, %d %s %04d %02d:%02d:%02d %s\r\n", kDays[local.tm_wday % 7],
                               local.tm_mday, kMonths[local.tm_mon % 12], local.tm_year + 1900, local.tm_hour,
                               local.tm_min, local.tm_sec, zone));
}

CString CSmtpMessage::ConvertHTMLToPlainText(const CString& html) {
    // The upper-case copy serves only to find the body tags in any letter case. Positions found in
    // it are used on html, so both must keep the same length.
    CString upper = html;
    upper.MakeUpper();
    int start = 0;
    const int body = upper.Find(L"<BODY");
    if (body >= 0) {
        const int gt = html.Find(L'>', body);
        // The content starts behind the '>' of the body tag, which may hold attributes; if that is
        // missing, behind the 5 characters of "<BODY".
        start = gt >= 0 ? gt + 1 : body + 5;
    }
    CString text;
    const int end = upper.Find(L"</BODY", start);
    text = end >= 0 ? html.Mid(start, end - start) : html;
    // Each turn deletes one tag or leaves the loop, so it ends. "<p>Hi <b>you</b></p>" becomes "Hi
    // you", while a '<' without a later '>' stays in the text.
    for (;;) {
        const int lt = text.Find(L'<');
        if (lt < 0)
            break;
        const int gt = text.Find(L'>', lt);
        if (gt < 0)
            break;
        text.Delete(lt, gt - lt + 1);
    }
    text.Trim();
    return text;
}

int CSmtpMessage::HasSafeAddresses() const {
    const auto safe = [](const CArray<CSmtpAddress>& list) {
        for (INT_PTR i = 0; i < list.GetSize(); ++i) {
            if (!list[i].IsSafe())
                return false;
        }
        return true;
    };
    // m_strENVID is held to the same rule, although it is not an address.
    if (!safe(m_To) || !safe(m_CC) || !safe(m_BCC) || !m_From.IsSafe() || !m_ReplyTo.IsSafe() ||
        HasBadChar(m_strENVID))
        return 0;
    for (INT_PTR i = 0; i < m_MessageDispositions.GetSize(); ++i) {
        if (HasBadChar(m_MessageDispositions[i]))
            return 0;
    }
    return 1;
}

// Walks the whole tree with a stack of borrowed pointers and stops at the first file that fails.
// The last child is taken first, so when several files are unreadable, *error names one of the
// later ones.
int CSmtpMessage::CheckAttachments(CString* error) const {
    std::vector<const CSmtpBodyPart*> stack = {&m_RootPart};
    while (!stack.empty()) {
        const CSmtpBodyPart* part = stack.back();
        stack.pop_back();
        if (!part->CheckFile(error))
            return 0;
        for (int i = 0; i < part->GetNumberOfChildBodyParts(); ++i)
            stack.push_back(part->GetChildBodyPart(i));
    }
    return 1;
}

namespace {

// Writes a part's header and body, then its children between its own boundary lines, then the
// closing one. parentBoundary is passed in because a part may be written under a nested multipart
// that is not its parent in the tree.
int WritePart(const CSmtpBodyPart& part, const CString& parentBoundary,
              const std::function<int(const char*, int)>& sink, CString* error) {
    const CStringA header = part.GetHeaderWithBoundary(parentBoundary);
    if (!sink(header.GetString(), header.GetLength()) || !part.WriteBody(1, sink, error))
        return 0;
    // A part without children needs no closing line; the next delimiter of the enclosing multipart
    // ends it.
    if (part.GetNumberOfChildBodyParts() == 0)
        return 1;
    for (int i = 0; i < part.GetNumberOfChildBodyParts(); ++i) {
        if (!WritePart(*part.GetChildBodyPart(i), part.GetBoundary(), sink, error))
            return 0;
    }
    const CStringA footer = part.GetFooter();
    return sink(footer.GetString(), footer.GetLength());
}

}  // namespace

int CSmtpMessage::WriteBodyStream(const std::function<int(const char*, int)>& sink, CString* error) {
    const auto put = [&sink](const CStringA& bytes) {
        return bytes.IsEmpty() || sink(bytes.GetString(), bytes.GetLength());
    };
    CStringA head = GetHeader();
    // The empty line that ends the header block; without it the body would be read as more
    // headers.
    head += "\r\n";
    if (!put(head))
        return 0;
    const int count = m_RootPart.GetNumberOfChildBodyParts();
    if (!m_bMime && count == 0) {
        // The dots are doubled in a copy, so the model keeps its text and can be written again.
        // The end-of-data line is added after that, or its own dot would be doubled.
        CStringA text = m_RootPart.GetText().ToAnsi();
        CSmtpBodyPart::FixSingleDotA(text);
        return put(text) && put(Narrow("\r\n.\r\n")) ? 1 : 0;
    }
    // The root gets no part header, as its Content-Type already stands in the message header. For
    // a multipart message its text is the preamble.
    if (!m_RootPart.WriteBody(1, sink, error))
        return 0;
    // Sorts the direct children into two groups and keeps the order within each: a file, a text
    // and an HTML part are sent as text, HTML, file.
    std::vector<const CSmtpBodyPart*> texts;
    std::vector<const CSmtpBodyPart*> files;
    for (int i = 0; i < count; ++i) {
        const CSmtpBodyPart* child = m_RootPart.GetChildBodyPart(i);
        (child->IsAttachment() ? files : texts).push_back(child);
    }
    const CString& root = m_RootPart.m_strBoundary;
    if (files.empty() || texts.size() < 2) {
        // The model as it stands, or one body part directly in front of the attachments.
        for (const CSmtpBodyPart* part : texts)
            if (!WritePart(*part, root, sink, error))
                return 0;
    } else {
        // The nested multipart exists only in the stream, so it gets a new boundary on each call,
        // and writing the same message twice gives different bytes.
        const CString inner = CSmtpBodyPart::CreateGUID();
        if (!put(CString(
                     FormatText(L"\r\n--%s\r\nContent-Type: multipart/alternative; boundary=\"%s\"\r\n\r\n",
                                root, inner))
                     .ToAnsi()))
            return 0;
        for (const CSmtpBodyPart* part : texts)
            if (!WritePart(*part, inner, sink, error))
                return 0;
        // The nested multipart must be closed before the files, or readers would take them for
        // further alternatives of the text. For text, HTML and one file the delimiters run: root,
        // inner, inner, inner closed, root, root closed.
        if (!put(CString(FormatText(L"\r\n--%s--", inner)).ToAnsi()))
            return 0;
    }
    for (const CSmtpBodyPart* part : files)
        if (!WritePart(*part, root, sink, error))
            return 0;
    // A closing boundary belongs only to a body that had parts; a MIME message without children
    // ends after the root's text.
    if (count > 0 && !put(m_RootPart.GetFooter()))
        return 0;
    return put(Narrow("\r\n.\r\n")) ? 1 : 0;
}
