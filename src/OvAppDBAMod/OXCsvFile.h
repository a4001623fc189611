// COXCsvFile: a comma-separated text file read record by record (class id 1039, IAdoCvsFile).
// Lines end in LF or CR LF and are read by the object itself, buffered. The encoding is the one
// SetCharset names, else the byte-order mark's (UTF-8, UTF-16LE, UTF-16BE), else UTF-8 when the
// whole file is valid UTF-8 and ANSI (GB18030) otherwise: a short ANSI line whose bytes happen to
// be valid UTF-8 is read as ANSI like the rest of its file. White space is ICU's (the ideographic space
// included). A record is bounded at 64 Mi characters (status 7). Used by one thread at a time.
#pragma once

#include <cstddef>
#include <string>

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/Object.h"
#include "OrvoPlatform/core/RuntimeClass.h"
#include "OvAppDBAMod/IAdoCvsFile.h"

// One column slot: the value of the current record.
class COXColumnData {
public:
    CString m_strValue;
};

using COXDataArray = CArray<COXColumnData>;

class COXCsvFile : public IAdoCvsFile, public CObject {
    DECLARE_DYNCREATE(COXCsvFile)

public:
    static constexpr size_t kDefaultRecordLimit = size_t(64) << 20;

    COXCsvFile();
    ~COXCsvFile() override;
    COXCsvFile(const COXCsvFile&) = delete;
    COXCsvFile& operator=(const COXCsvFile&) = delete;

    void Release() override;
    int Open(const wchar_t* fileName, unsigned int openFlags, CString* error) override;
    int ReadRecord() override;
    int SeekToBegin() override;
    int IsSingleField() override;
    int GetColumnCount() override;
    int GetField(int index, CString& value) override;
    void SetColumnCount(int count) override;
    int GetStatus() override;
    int SetCharset(const wchar_t* name) override;

    // Keep the blanks around an unquoted field as the file wrote them (the blanks around a
    // quoted stretch are still dropped); by default they are trimmed.
    void SetKeepBlanks(bool keep) { m_keepBlanks = keep; }

    // The bound of one record in characters (tests set it low).
    void SetRecordLimit(size_t characters) { m_recordLimit = characters; }

private:
    enum class Encoding { undecided, ansi, utf8, mostlyUtf8, utf16le, utf16be, named };
    void CloseFile();
    // The next line without its end into m_line, with "\n" appended; false at the end of the
    // file. A line over the bound sets tooLong and is skipped to its end.
    bool NextLine(bool& tooLong);
    bool FillBuffer();
    // Whether the file from the buffer's position to its end is UTF-8 apart from a few faults.
    bool FileIsMostlyUtf8();
    void Decode(std::string_view bytes);
    void EndField(int& c, bool open);

    int m_fd = -1;
    unsigned int m_openFlags = 0;
    std::string m_buffer;
    size_t m_bufferPos = 0;
    bool m_eof = false;
    bool m_bomChecked = false;
    Encoding m_encoding = Encoding::undecided;
    std::string m_charset;
    bool m_charsetFixed = false;

    std::string m_rawLine;
    std::wstring m_line;
    std::wstring m_field;
    std::wstring m_blanks;

    int m_columnCount = 0;
    COXDataArray m_values;
    int m_status = 0;
    int m_singleField = 0;
    wchar_t m_delimiter = L',';
    wchar_t m_quote = L'"';
    size_t m_recordLimit = kDefaultRecordLimit;
    bool m_keepBlanks = false;
    bool m_quotedField = false;
};
