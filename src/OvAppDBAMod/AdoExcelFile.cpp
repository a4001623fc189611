// An Excel workbook read whole at Open and written whole as .xlsx at Close or SaveAs.
#include "OvAppDBAMod/AdoExcelFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXSheetText.h"
#include "OrvoCmnDll/foundation/ZipReader.h"
#include "OrvoPlatform/core/CodePage.h"
#include "OrvoPlatform/core/Path.h"
#include "OvAppDBAMod/AdoExcelSheet.h"
#include "OvAppDBAMod/OXCsvSheetReader.h"
#include "OvAppDBAMod/OXHtmlTableReader.h"
#include "OvAppDBAMod/OXXlsReader.h"
#include "OvAppDBAMod/OXXlsxReader.h"
#include "OvAppDBAMod/OXXlsxWriter.h"

IMPLEMENT_DYNCREATE(CAdoExcelFile, CObject)

namespace {

const char kZipSignature[] = "PK\x03\x04";
const unsigned char kCompoundSignature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
// The stream of an encrypted Office package, as its directory entry spells it (UTF-16LE).
const char kEncryptedPackage[] = "E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0";
const size_t kEncryptedPackageSize = sizeof kEncryptedPackage - 1;
// The largest HTML table workbook read.
constexpr std::uint64_t kMaxHtmlBytes = 256ull << 20;

CString NotWritableText() {
    return COXSheetText::ReaderText(L"ID_WORKBOOK_NOTWRITABLE", L"only .xlsx workbooks can be written here");
}

CString ProtectedText() {
    return COXSheetText::ReaderText(L"ID_WORKBOOK_PROTECTED",
                                    L"password-protected workbooks cannot be opened here");
}

CString TooLargeText(std::uint64_t bytes) {
    return COXSheetText::ReaderText(L"ID_WORKBOOK_TOOLARGE", L"the file is larger than %s bytes",
                                    {CString(std::to_wstring(bytes))});
}

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

CString ErrnoText(int code) {
    return CString::FromUtf8(std::strerror(code));
}

// Up to limit bytes of the file from its start; false with a text when it cannot be read.
bool ReadFileBytes(const CString& path, std::uint64_t limit, std::string& bytes, CString& error) {
    Descriptor fd(::open(ToFsPath(path).c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) {
        error = COXSheetText::ReaderText(L"ID_WORKBOOK_CANNOTOPEN", L"the file cannot be opened: %s",
                                         {ErrnoText(errno)});
        return false;
    }
    bytes.clear();
    char buffer[65536];
    while (bytes.size() < limit) {
        const ssize_t n =
            ::read(fd.Get(), buffer,
                   static_cast<size_t>(std::min<std::uint64_t>(sizeof buffer, limit - bytes.size())));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = COXSheetText::ReaderText(L"ID_WORKBOOK_CANNOTREAD", L"the file cannot be read: %s",
                                             {ErrnoText(errno)});
            return false;
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

// True when the compound file holds an encrypted Office package; the file is read in pieces.
bool HoldsEncryptedPackage(const CString& path) {
    Descriptor fd(::open(ToFsPath(path).c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0)
        return false;
    std::string window;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        window.append(buffer, static_cast<size_t>(n));
        if (window.find(std::string_view(kEncryptedPackage, kEncryptedPackageSize)) != std::string::npos)
            return true;
        window.erase(0, window.size() - std::min(window.size(), kEncryptedPackageSize));
    }
}

// The page as wide text: a byte-order mark decides, else UTF-8 when valid, else ANSI.
CString DecodePage(std::string_view bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        return CString(Utf8ToWide(bytes.substr(3)));
    if (bytes.substr(0, 2) == "\xFF\xFE")
        return CString(CharsetToWide(bytes.substr(2), "UTF-16LE"));
    if (bytes.substr(0, 2) == "\xFE\xFF")
        return CString(CharsetToWide(bytes.substr(2), "UTF-16BE"));
    if (IsValidInCharset(bytes, "UTF-8"))
        return CString(Utf8ToWide(bytes));
    return CString(AnsiToWide(bytes));
}

// Text whose first character after blanks is "<" and which holds "<table" in any case.
bool LooksLikeHtmlTable(const CString& text) {
    std::wstring_view view = text.view();
    size_t i = 0;
    while (i < view.size() && u_isspace(static_cast<UChar32>(view[i])))
        ++i;
    if (i == view.size() || view[i] != L'<')
        return false;
    const std::wstring_view tag = L"<table";
    for (size_t at = view.find(L'<', i); at != std::wstring_view::npos; at = view.find(L'<', at + 1)) {
        if (view.size() - at < tag.size())
            return false;
        bool same = true;
        for (size_t k = 1; k < tag.size() && same; ++k)
            same = (view[at + k] < 0x80 ? (view[at + k] | 0x20) : view[at + k]) == tag[k];
        if (same)
            return true;
    }
    return false;
}

bool EndsWithNoCase(const CString& text, const wchar_t* tail) {
    const int length = static_cast<int>(std::wcslen(tail));
    return text.GetLength() >= length && text.Right(length).CompareNoCase(tail) == 0;
}

}  // namespace

CAdoExcelFile::CAdoExcelFile() : m_entryLimit(CZipReader::kDefaultEntryLimit) {}

CAdoExcelFile::~CAdoExcelFile() {
    try {
        Close();
        if (m_exportOpen)
            EndHtmlExport();
    } catch (...) {
        g_AppLogger.LogError(L"CAdoExcelFile: closing the workbook failed\n");
    }
    if (m_exportFd >= 0)
        ::close(m_exportFd);
}

void CAdoExcelFile::Release() {
    delete this;
}

bool CAdoExcelFile::IsNameFree(const wchar_t* name, const CAdoExcelSheet* except) const {
    const CString text(name ? name : L"");
    if (text.IsEmpty() || text.GetLength() > 31 || text.FindOneOf(L"[]:*?/\\") >= 0 || text[0] == L'\'' ||
        text[text.GetLength() - 1] == L'\'')
        return false;
    for (const auto& sheet : m_sheets)
        if (sheet.get() != except && sheet->GetName().CompareNoCase(text) == 0)
            return false;
    return true;
}

IAdoExcelSheet* CAdoExcelFile::AddSheet(const wchar_t* name) {
    if (!m_open || !IsNameFree(name, nullptr))
        return nullptr;
    for (const auto& sheet : m_sheets)
        sheet->Settle();  // the file holds its sheets in the order they came
    m_sheets.insert(m_sheets.begin(), std::make_unique<CAdoExcelSheet>(this, CString(name)));
    return m_sheets.front().get();
}

IAdoExcelSheet* CAdoExcelFile::GetSheet(int index) {
    if (index < 0 || index >= static_cast<int>(m_sheets.size()))
        return nullptr;
    return m_sheets[static_cast<size_t>(index)].get();
}

IAdoExcelSheet* CAdoExcelFile::GetSheetByName(const wchar_t* name) {
    for (const auto& sheet : m_sheets)
        if (sheet->GetName() == (name ? name : L""))
            return sheet.get();
    return nullptr;
}

int CAdoExcelFile::GetSheetCount() {
    return static_cast<int>(m_sheets.size());
}

int CAdoExcelFile::GetSheetNames(CStringArray& names) {
    for (const auto& sheet : m_sheets)
        names.Add(sheet->GetName());
    return 1;
}

bool CAdoExcelFile::ReadWorkbook(const CString& path, Kind& kind,
                                 std::vector<std::unique_ptr<CAdoExcelSheet>>& sheets, CString& error) {
    kind = Kind::none;
    std::string head;
    if (!ReadFileBytes(path, 8, head, error))
        return false;
    std::vector<COXSheetData> data;
    CString reader, text;
    bool ok = false;
    if (head.compare(0, 4, kZipSignature, 4) == 0 && head.size() >= 4) {
        kind = Kind::xlsx;
        reader = L"xlsx";
        CZipReader package;
        package.SetEntryLimit(m_entryLimit);
        ok = package.Open(path, &text) && COXXlsxReader::Read(package, data, text);
    } else if (head.size() == 8 && std::memcmp(head.data(), kCompoundSignature, 8) == 0) {
        if (HoldsEncryptedPackage(path)) {
            kind = Kind::xlsx;
            reader = L"xlsx";
            text = ProtectedText();
        } else {
            kind = Kind::xls;
            reader = L"xls";
            if (!(m_flags & 2))
                ok = COXXlsReader::Read(path, data, text, nullptr);
        }
    } else if (EndsWithNoCase(path, L".csv")) {
        // A comma-separated file opens as a sheet, as spreadsheets open it: told by its name,
        // since any text may be one.
        kind = Kind::csv;
        reader = L"csv";
        std::error_code code;
        const std::uintmax_t size = std::filesystem::file_size(ToFsPath(path), code);
        if (!code && size > kMaxHtmlBytes)
            text = TooLargeText(kMaxHtmlBytes);
        else if (!(m_flags & 2))
            ok = COXCsvSheetReader::Read(path, COXAppUtility::GetFileTitleFromFilePath(path), data, text);
    } else {
        std::string bytes;
        if (!ReadFileBytes(path, kMaxHtmlBytes + 1, bytes, error))
            return false;
        const bool tooLarge = bytes.size() > kMaxHtmlBytes;
        CString page = DecodePage(bytes);
        std::string().swap(bytes);
        if (!LooksLikeHtmlTable(page)) {
            error = COXSheetText::ReaderText(L"ID_WORKBOOK_UNSUPPORTED", L"unsupported workbook format");
            return false;
        }
        kind = Kind::html;
        reader = L"html";
        if (tooLarge)
            text = TooLargeText(kMaxHtmlBytes);
        else if (!(m_flags & 2))
            ok = COXHtmlTableReader::Read(page, COXAppUtility::GetFileTitleFromFilePath(path), data, text);
    }
    if ((m_flags & 2) && kind != Kind::xlsx) {
        error = NotWritableText();
        return false;
    }
    if (!ok) {
        error = reader + L" - " + text;
        return false;
    }
    for (COXSheetData& sheet : data)
        sheets.push_back(
            std::make_unique<CAdoExcelSheet>(this, std::move(sheet.name), std::move(sheet.cells)));
    return true;
}

int CAdoExcelFile::Open(const wchar_t* fileName, int flags, const wchar_t* password, CString* error) {
    Close();
    const CString file(fileName ? fileName : L"");
    if (file.IsEmpty())
        return 0;
    m_flags = flags;
    std::vector<std::unique_ptr<CAdoExcelSheet>> sheets;
    int createdNew = 0;
    CString text;
    struct stat info;
    if (::stat(ToFsPath(file).c_str(), &info) != 0) {
        if (!(flags & 8))
            return 0;
        if ((flags & 2) && !EndsWithNoCase(file, L".xlsx")) {
            text = NotWritableText();
        } else {
            sheets.push_back(std::make_unique<CAdoExcelSheet>(this, CString(L"Sheet1")));
            createdNew = 1;
        }
    } else {
        Kind kind;
        ReadWorkbook(file, kind, sheets, text);
    }
    if (!text.IsEmpty()) {
        g_AppLogger.LogError(L"Excel workbook %s: %s\n", file.GetString(), text.GetString());
        if (error)
            *error = text;
        m_flags = 0;
        return 0;
    }
    m_sheets = std::move(sheets);
    m_fileName = file;
    m_password = password ? password : L"";
    m_hasPassword = m_password.IsEmpty() ? 0 : 1;
    m_createdNew = createdNew;
    m_open = 1;
    // A new workbook written at Close: its cells go to the work file as they are set.
    if (createdNew && (flags & 2))
        m_sheets.front()->StreamTo(WorkFileName(file));
    return 1;
}

CString CAdoExcelFile::WorkFileName(const CString& target) {
    const int slash = target.ReverseFind(L'/');
    const int dot = target.ReverseFind(L'.');
    if (dot <= slash + 1)
        return target + L"_gdr";
    CString work;
    work.Format(L"%s_gdr.%s", target.Left(dot).GetString(), target.Mid(dot + 1).GetString());
    return work;
}

bool CAdoExcelFile::WriteWorkbook(const CString& target, bool closing, CString& error) {
    const CString work = WorkFileName(target);
    const std::filesystem::path workPath = ToFsPath(work);
    std::error_code code;
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(workPath, code)))
        std::filesystem::remove(workPath, code);
    if (closing && m_sheets.size() == 1 && m_sheets.front()->Streaming()) {
        // Handed to the work file already.
        if (!m_sheets.front()->FinishStream(error))
            return false;
    } else {
        std::vector<COXXlsxWriter::Sheet> sheets;
        for (const auto& sheet : m_sheets)
            sheets.push_back(COXXlsxWriter::Sheet{sheet->GetName(), &sheet->Cells()});
        for (const auto& sheet : m_sheets)
            if (!sheet->Lost().IsEmpty()) {
                error = sheet->Lost();
                return false;
            }
        if (!COXXlsxWriter::Write(work, sheets, error))
            return false;
    }
    if (::rename(workPath.c_str(), ToFsPath(target).c_str()) != 0) {
        error = L"the work file cannot replace the workbook: " + ErrnoText(errno);
        std::filesystem::remove(workPath, code);
        return false;
    }
    return true;
}

void CAdoExcelFile::DeleteSheets() {
    while (!m_sheets.empty()) {  // last to first
        m_sheets.back()->Detach();
        m_sheets.pop_back();
    }
}

int CAdoExcelFile::Close(int) {
    if (m_fileName.IsEmpty() || !m_open)
        return 0;
    bool ok = true;
    const bool writable = (m_flags & 2) != 0, visible = (m_flags & 4) != 0;
    if (writable && (!visible || m_createdNew)) {
        CString error;
        ok = WriteWorkbook(m_fileName, true, error);
        if (!ok)
            g_AppLogger.LogError(L"Excel workbook %s not saved: %s\n", m_fileName.GetString(),
                                 error.GetString());
    }
    DeleteSheets();
    m_open = 0;
    return ok ? 1 : 0;
}

int CAdoExcelFile::SaveAs(const wchar_t* fileName, int fileFormat, int) {
    const CString file(fileName ? fileName : L"");
    if (!m_open || file.IsEmpty())
        return 0;
    if (fileFormat != 51 && fileFormat != 16) {
        g_AppLogger.LogError(L"Excel workbook %s: workbook format %d cannot be written here\n",
                             file.GetString(), fileFormat);
        return 0;
    }
    CString error;
    if (!WriteWorkbook(file, false, error)) {
        g_AppLogger.LogError(L"Excel workbook %s not saved: %s\n", file.GetString(), error.GetString());
        return 0;
    }
    return 1;
}
