// COXParser of OXParser.h: writers, files, error reports and character references.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <string>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXStringEncoder.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXParser.h"
#include "OrvoCmnDll/markup/OXParserEntity.h"
#include "OrvoPlatform/core/CodePage.h"
#include "OrvoPlatform/core/Path.h"

namespace {

constexpr wchar_t kCRLF[] = L"\r\n";
// Only Report cuts messages to this length; FormatErrorLine takes its message whole.
constexpr int kMaxMessageLength = 511;

// Hands the format and arguments of DefErrorHandler's report line to emit and returns its result.
template <class Emit>
auto WithErrorLine(unsigned int code, const wchar_t* message, int line, int column, Emit&& emit) {
    // A null message becomes an empty one here, so that no format below gets a null pointer for
    // its %s.
    message = message ? message : L"";
    if (code >= 101 && code <= 111)
        return emit(L"COXParser: Error (%d) at line %d, col %d: %s\n", code, line, column, message);
    if (code == 201)
        return emit(L"COXParser: Warning (%d) at line %d, col %d: %s\n", code, line, column, message);
    // This form passes one argument fewer, so emit has to take a varying argument list. It must
    // also return the same type for each form, as the three returns share one deduced type.
    return emit(L"COXParser: line %d, col %d: %s\n", line, column, message);
}

}  // namespace

// ---- Writers

void COXParser::AppendQuoted(CString& out, const CString& value) {
    out += L'"';
    for (wchar_t c : value.view()) {
        // A quote inside the value would end the attribute early: a"b is written as "a&quot;b".
        if (c == L'"')
            out += L"&quot;";
        else
            out += c;
    }
    out += L'"';
}

// Appends the indent string once per level; a count of 0 or less appends nothing.
int COXParser::WriteTabs(CString& out, int count) {
    for (int i = 0; i < count; ++i)
        out += m_pszIndent;
    return 1;
}

// Replaces what out held, while the writers called from here only append. A node that WriteObject
// answers with 0 does not stop the rest, and a tree without nodes gives an empty text and still 1.
int COXParser::WriteString(CString& out) {
    out.Empty();
    for (int i = 0; i < m_root.NumObjects(); ++i)
        WriteObject(out, m_root.Object(i));
    return 1;
}

int COXParser::WriteObject(CString& out, COXParserObject* node) {
    if (!node)
        return 0;
    switch (node->GetType()) {
        case COXParserObject::OX_CDATA:
            return WriteCData(out, node);
        case COXParserObject::OX_COMMENT:
            return WriteComment(out, node);
        case COXParserObject::OX_ELEMENT:
            // The cast is unchecked and rests on the type alone, so a node whose type is set to
            // OX_ELEMENT must really be a COXParserElement.
            return WriteElement(out, static_cast<COXParserElement*>(node));
        case COXParserObject::OX_MARKUP:
            return WriteMarkup(out, node);
        case COXParserObject::OX_TEXT:
        case COXParserObject::OX_RAWTEXT:
            return WriteText(out, node);
        case COXParserObject::OX_PROCINSTR:
            return WriteProcessingInstruction(out, node);
        default:
            return 0;
    }
}

int COXParser::WriteText(CString& out, COXParserObject* node) {
    if (!node ||
        (node->GetType() != COXParserObject::OX_TEXT && node->GetType() != COXParserObject::OX_RAWTEXT))
        return 0;
    // The indent and the line break are added by the writer and are not part of the node's text;
    // the indent depends on the level stored in the node.
    WriteTabs(out, node->GetLevel());
    // GetText gives a viewed text a string of the node's own, so writing a tree can take memory
    // for its nodes though their content stays the same.
    out += node->GetText();
    out += kCRLF;
    return 1;
}

int COXParser::WriteComment(CString& out, COXParserObject* node) {
    if (!node || node->GetType() != COXParserObject::OX_COMMENT)
        return 0;
    WriteTabs(out, node->GetLevel());
    out += L"<!--";
    out += node->GetText();
    out += L"-->\r\n";
    return 1;
}

int COXParser::WriteCData(CString& out, COXParserObject* node) {
    if (!node || node->GetType() != COXParserObject::OX_CDATA)
        return 0;
    WriteTabs(out, node->GetLevel());
    out += L"<![CDATA[";
    out += node->GetText();
    out += L"]]>\r\n";
    return 1;
}

int COXParser::WriteMarkup(CString& out, COXParserObject* node) {
    if (!node || node->GetType() != COXParserObject::OX_MARKUP)
        return 0;
    WriteTabs(out, node->GetLevel());
    // The node holds only what stands between the delimiters: the text "DOCTYPE html" is written
    // as "<!DOCTYPE html>".
    out += L"<!";
    out += node->GetText();
    out += L">\r\n";
    return 1;
}

int COXParser::WriteProcessingInstruction(CString& out, COXParserObject* node) {
    if (!node || node->GetType() != COXParserObject::OX_PROCINSTR)
        return 0;
    WriteTabs(out, node->GetLevel());
    out += L"<?";
    out += node->GetText();
    out += L"?>\r\n";
    return 1;
}

int COXParser::WriteElement(CString& out, COXParserElement* element) {
    if (!element || element->GetType() != COXParserObject::OX_ELEMENT)
        return 0;
    WriteTabs(out, element->GetLevel());
    out += L'<';
    out += element->GetName();
    if (!WriteAttributes(out, element))
        return 0;
    // An element without children is closed in its start tag: name a with the integer attribute n
    // of 5 gives "<a n=5/>" and a line break, with no end tag.
    if (element->NumObjects() == 0) {
        out += L"/>\r\n";
        return 1;
    }
    out += L">\r\n";
    // Children go through WriteObject, which comes back here for nested elements, so the call
    // depth grows with the depth of the tree. Each child is indented by its own stored level, not
    // by this depth.
    for (int i = 0; i < element->NumObjects(); ++i)
        WriteObject(out, element->Object(i));
    WriteTabs(out, element->GetLevel());
    out += L"</";
    out += element->GetName();
    out += L">\r\n";
    return 1;
}

int COXParser::WriteAttributes(CString& out, COXParserElement* element) {
    for (int i = 0; i < element->NumAttributes(); ++i) {
        COXAttribute* attribute = element->Attribute(i);
        out += L' ';
        out += attribute->GetName();
        out += L'=';
        // The value kind decides the form: the integer 5 is written as n=5, the text 5 as n="5".
        switch (attribute->GetAttributeType()) {
            case COXAttribute::OX_VALUE_INT:
                out += attribute->GetStringValue();
                break;
            case COXAttribute::OX_VALUE_TEXT:
                AppendQuoted(out, attribute->GetStringValue());
                break;
            // An attribute without a value still gets an empty pair of quotes, so that a value
            // follows the equals sign.
            default:
                out += L"\"\"";
                break;
        }
    }
    return 1;
}

// ---- Files

wchar_t* COXParser::LoadFile(const wchar_t* path) {
    if (!path)
        return nullptr;
    try {
        std::filesystem::path file = ToFsPath(path);
        std::error_code error;
        // With the error code argument a failed lookup gives false instead of an exception; a
        // missing path and a directory both end here.
        if (!std::filesystem::is_regular_file(file, error))
            return nullptr;
        std::ifstream in(file, std::ios::binary);
        if (!in)
            return nullptr;
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad())
            return nullptr;
        std::wstring text = AnsiToWide(bytes);
        // The caller owns the buffer and frees it with delete[]. An empty file gives a buffer
        // holding just the terminator, which differs from the null of a failure.
        auto* buffer = new wchar_t[text.size() + 1];
        text.copy(buffer, text.size());
        // wstring::copy writes no terminator, and the parser needs one to find the end.
        buffer[text.size()] = L'\0';
        return buffer;
    } catch (const std::exception&) {
        // Running out of memory or a failed path conversion ends as null too, so the caller cannot
        // tell the causes apart.
        return nullptr;
    }
}

int COXParser::ParseFile(const wchar_t* path) {
    std::unique_ptr<wchar_t[]> text(LoadFile(path));
    if (!text)
        return 0;
    // The buffer is freed when this method returns, so the tree must not keep views into it. The 1
    // below says only that the file was loaded and handed to Parse.
    Parse(text.get());
    return 1;
}

int COXParser::WriteFile(const wchar_t* path) {
    // An empty tree is refused before the file is opened, which leaves an existing file as it was.
    if (!path || m_root.NumObjects() == 0)
        return 0;
    CString text;
    WriteString(text);
    CStringA bytes = COXStringEncoder::CStringToMbcs(text, CString());
    // Opening empties an existing file, so the text is built and converted first. Binary mode
    // keeps the written CR LF from becoming CR CR LF on Windows.
    std::ofstream file(ToFsPath(path), std::ios::binary | std::ios::trunc);
    if (!file)
        return 0;
    file.write(bytes.GetString(), bytes.GetLength());
    file.close();
    // Checked after close, because buffered bytes may reach the disk only then and a failure there
    // sets the stream's error state.
    return file ? 1 : 0;
}

// ---- Errors

int COXParser::Report(unsigned int code, CString message) {
    message.Truncate(kMaxMessageLength);
    // A handler set by the caller replaces the default one entirely, and its result becomes
    // Report's result.
    if (m_pfnErrorRpt)
        return m_pfnErrorRpt(code, message, m_nLine, m_nColumn, m_nErrorRptData);
    return DefErrorHandler(code, message, m_nLine, m_nColumn, m_nErrorRptData);
}

int COXParser::DefErrorHandler(unsigned int code, const wchar_t* message, int line, int column, DWORD) {
    // The trace level writes nothing, so the line is not formatted here.
    WithErrorLine(code, message, line, column,
                  [](const wchar_t* format, const auto&... args) { g_AppLogger.LogTrace(format, args...); });
    // This is what Report returns when no handler is set.
    return 0;
}

// Builds the same line that DefErrorHandler logs, with its closing line feed, but returns it to
// the caller.
CString COXParser::FormatErrorLine(unsigned int code, const wchar_t* message, int line, int column) {
    return WithErrorLine(code, message, line, column, [](const wchar_t* format, const auto&... args) {
        return CString(FormatText(format, args...));
    });
}

CString COXParser::TranslateErrorCode(int code) {
    switch (code) {
        case 101:
            return L"NULL buffer passed in";
        case 102:
            return L"Unexpected end of buffer";
        case 103:
            return L"Out of memory";
        case 104:
            return L"Unable to retrieve a token";
        case 105:
            return L"Illegal characters encountered in token";
        case 106:
            return L"Unexpected token type";
        case 107:
            return L"Missing end tag";
        case 108:
            return L"Bad entity string";
        case 109:
            return L"Bad integer value";
        case 110:
            return L"Missing end bracket in tag";
        case 201:
            return L"Unexpected end tag";
        default:
            return L"Unknown Error";
    }
}

// ---- Character references

int COXParser::GetLiteralString(const wchar_t* text, CString& out) {
    if (!text)
        return 0;
    // The first character picks the lookup: "#65;" goes to FindEntity, while "amp;" and an empty
    // text go to GetEntity.
    if (*text != L'#')
        return glbParserEntity.GetEntity(text, out);
    return glbParserEntity.FindEntity(text, &out) ? 1 : 0;
}

CString COXParser::GetCharEntity(wchar_t c) {
    // A character with the name lt becomes "&lt;"; one without a name is returned as it is.
    if (const wchar_t* name = COXParserEntity::NameOfChar(c))
        return CString(L"&") + name + L";";
    return CString(c);
}

CString COXParser::EncodeText(const wchar_t* text) {
    CString out;
    // Null gives an empty result. Characters are looked up one by one, without regard to an "&"
    // that already begins a reference, so the input should be plain text that has not been encoded
    // yet.
    for (const wchar_t* p = text; p && *p; ++p)
        out += GetCharEntity(*p);
    return out;
}
