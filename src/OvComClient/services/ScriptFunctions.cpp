// The 52 global functions of a script state, registered in this order. Each reads its arguments
// through ScriptCall (texts from the ANSI code page, numbers truncated) and answers texts and
// numbers only; platform objects never cross.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "OrvoAppLib/IGuiHost.h"
#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXDataEncrypt.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringEncoder.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXExtractValue.h"
#include "OrvoCmnDll/markup/OXRegExpression.h"
#include "OrvoCmnDll/markup/OXURL.h"
#include "OrvoCmnDll/markup/OXXMLResult.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoNetLib/HttpClient.h"
#include "OrvoPlatform/core/OleDateTime.h"
#include "OrvoPlatform/core/Path.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysActInst.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvComClient/services/FileTransIo.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvComClient/services/OXScriptParser.h"
#include "OvComClient/services/ScriptBinding.h"
#include "OvComClient/services/ScriptFiles.h"
#include "OvComClient/services/ScriptFunctions.h"

namespace lua_tinker {

namespace {

using DataEncrypt::COXDataEncrypt;

// Used by GetDateTimeValue when the script passes no format, both for writing the current time and
// for the answer.
constexpr wchar_t kDateTimeFormat[] = L"%Y-%m-%d %H:%M:%S";
// RandomString makes at most this many characters.
constexpr int kMaxRandomLength = 1 << 20;

// ---- User interface, acts and language texts.

void MessageBox(ScriptCall& call) {
    CString text = call.Text(1);
    IOXWinApp* app = GetAppInterface();
    if (!app)
        return;
    CString section;
    // The section is built from the application's file name: "Demo" gives "DEMO_MESSAGEBOXES".
    // Without a language package the title part of the caption below stays empty.
    section.Format(L"%s_MESSAGEBOXES", app->GetAppFileName().GetString());
    section.MakeUpper();
    ILanguagePackage* language = GetLanguagePackage();
    CString captionText = GetLanguageText(L"ID_MESSAGEBOXES_MESSAGECAPTION", L"提示", section);
    CString caption;
    caption.Format(L"%s - %s", language ? language->GetAppTitle().GetString() : L"", captionText.GetString());
    app->GetGuiHost()->MessageBox(app->GetMainWindow(), text, caption, MB_OK | MB_ICONINFORMATION);
}

// Lets unique_ptr give the context back through Release instead of delete.
struct ContextRelease {
    void operator()(ISysActInstContext* context) const { context->Release(); }
};

// Runs an act with arguments taken from a property text. The act's own parameters are filled in
// from the script's, both sets go into a new context, and the context's XML is handed to the
// application. The script gets the application's answer, or empty text when the act or the
// application is not there.
void ActInvoke(ScriptCall& call) {
    int actInstId = call.Int(1);
    CString document = call.Text(2);
    COXObject params;
    COXStringHelper::ParseProperty(document, &params, 0);
    IComClientObject* metadata = GetClientObject();
    ISysActInst* actInst = metadata ? metadata->GetSysActInst(actInstId) : nullptr;
    IOXWinApp* app = GetAppInterface();
    if (!actInst || !app) {
        call.Return(CString());
        return;
    }
    std::unique_ptr<ISysActInstContext, ContextRelease> context(actInst->NewContext(0));
    CString contextXml;
    // Without a context the act is still invoked, with empty XML.
    if (context) {
        HWND mainWindow = app->GetMainWindow();
        context->SetActInst(actInst);
        context->SetContextName(L"CTX_Script");
        context->SetParentWnd(mainWindow);
        context->SetTopWnd(mainWindow);
        context->SetCurWnd(mainWindow);
        COXObject own;
        actInst->GetParams(&own);
        CString name, value;
        for (POSITION pos = own.GetStartPosition(); pos;) {
            own.GetNextAssoc(pos, name, value);
            // Each of the act's own values goes through ReplaceParam with the script's parameters
            // before it is set, so an own value can be completed from what the script passed.
            COXStringHelper::ReplaceParam(value, &params, CString());
            context->SetArg(name, value);
        }
        // The script's parameters are set after the act's own, so for a name in both sets the
        // script's value is the last one given to SetArg.
        for (POSITION pos = params.GetStartPosition(); pos;) {
            params.GetNextAssoc(pos, name, value);
            context->SetArg(name, value);
        }
        // Has to follow all the SetArg calls, since the XML is the only thing passed on from the
        // context, which is released when this function ends.
        context->BuildCallerContextsXML(contextXml);
    }
    call.Return(app->ActInvoke(actInstId, contextXml));
}

void ShowPopupMesage(ScriptCall& call) {
    CString text = call.Text(1);
    if (IOXWinApp* app = GetAppInterface())
        app->ShowPopupMesage(text);
}

void GetLanguageString(ScriptCall& call) {
    CString id = call.Text(1);
    CString defaultText = call.Text(2);
    // The section is fixed, so scripts look up texts of "APPCOMCLIENT" only; the second argument
    // is the default text.
    call.Return(GetLanguageText(id, defaultText, L"APPCOMCLIENT"));
}

// ---- Application, parameters and time.

void GetAppFilePath(ScriptCall& call) {
    call.Return(COXAppUtility::GetAppFilePath());
}

void GetAppRunTimeParam(ScriptCall& call) {
    call.Return(GetRunTimeParam(call.Text(1), L""));
}

void SetAppRunTimeParam(ScriptCall& call) {
    CString name = call.Text(1);
    CString value = call.Text(2);
    SetAppUserParam(name, value);
}

// Moves a date by an amount of one unit and formats it. With "2024-01-31 23:00:00", direction 1,
// amount 2, unit 1 and no format, the span is two hours and the answer is "2024-02-01 01:00:00".
void GetDateTimeValue(ScriptCall& call) {
    CString date = call.Text(1);
    int direction = call.Int(2);
    int amount = call.Int(3);
    int unit = call.Int(4);
    CString format = call.Text(5);
    if (format.IsEmpty())
        format = kDateTimeFormat;
    // The current time is written in the asked format and parsed again below, so parts the format
    // leaves out do not enter the calculation.
    if (date.IsEmpty())
        date = COXStringHelper::GetCurrentDateTime(format);
    COleDateTime time;
    // A date that cannot be read is given back as it is, without an error, so a script sees its
    // own text again.
    if (!time.ParseDateTime(date) || time.GetStatus() != COleDateTime::valid) {
        call.Return(date);
        return;
    }
    COleDateTimeSpan span;
    // Units are 0 days, 1 hours, 2 minutes and 3 seconds. Any other unit leaves the span as
    // constructed and the amount unused.
    switch (unit) {
        case 0:
            span = COleDateTimeSpan(amount, 0, 0, 0);
            break;
        case 1:
            span = COleDateTimeSpan(0, amount, 0, 0);
            break;
        case 2:
            span = COleDateTimeSpan(0, 0, amount, 0);
            break;
        case 3:
            span = COleDateTimeSpan(0, 0, 0, amount);
            break;
        default:
            break;
    }
    // Direction 0 subtracts and any other value adds. A negative amount turns this round:
    // direction 0 with amount -3 moves forward.
    time = direction ? time + span : time - span;
    call.Return(time.Format(format));
}

void MakeSequenceCode(ScriptCall& call) {
    call.Return(COXStringHelper::MakeDateTimeSequenceCode());
}

// ---- Files, kept inside their folders.

void CreateDirectory(ScriptCall& call) {
    // Judged as a write, so directories can be made inside the script folders only; a refused or
    // empty path answers 0.
    CString path = ScriptFilePath(L"CreateDirectory", call.Text(1), ScriptFileAccess::Write);
    call.Return(path.IsEmpty() ? 0 : COXAppUtility::CreateDerectory(path));
}

// Empties the open file and writes the bytes; false on an error.
bool ReplaceContent(int fd, const char* bytes, size_t length) {
    // Emptying comes first because a shorter text would otherwise leave the old tail: 3 bytes
    // written over 10 would keep the last 7. Writing starts at the descriptor's current position,
    // so it expects a freshly opened file.
    return ::ftruncate(fd, 0) == 0 &&
           OvFileTrans::WriteAll(fd, reinterpret_cast<const unsigned char*>(bytes), length);
}

void WriteToFile(ScriptCall& call) {
    CString target = call.Text(1);
    CString text = call.Text(2);
    // The ANSI bytes up to the first zero byte, as COXAppUtility::WriteToFile writes them.
    CStringA bytes = COXStringEncoder::CStringToMbcs(text, CString());
    // A refused target leaves a negative descriptor here, which skips the write and answers 0. An
    // existing file is not emptied until OpenScriptWriteFile has accepted it.
    OvFileTrans::FileDescriptor file(OpenScriptWriteFile(L"WriteToFile", target));
    bool written =
        file.get() >= 0 && ReplaceContent(file.get(), bytes.GetString(), std::strlen(bytes.GetString()));
    call.Return(written ? 1 : 0);
}

void ReadFromFile(ScriptCall& call) {
    CString path = ScriptFilePath(L"ReadFromFile", call.Text(1), ScriptFileAccess::Read);
    CString text;
    // Whatever a failed read left in the text is dropped. The script gets empty text for a refused
    // path, a failed read and an empty file alike.
    if (path.IsEmpty() || !COXAppUtility::ReadFromFile(path, text))
        text.Empty();
    call.Return(text);
}

void DeleteFile(ScriptCall& call) {
    // The path comes back with its links followed, so the test and the removal below act on the
    // file a link leads to, not on the link.
    CString path = ScriptFilePath(L"DeleteFile", call.Text(1), ScriptFileAccess::Write);
    std::error_code ec;
    // Directories are ruled out first because std::filesystem::remove would also delete an empty
    // one. A file that does not exist makes remove return false, so the answer is 0.
    bool removed = !path.IsEmpty() && !std::filesystem::is_directory(ToFsPath(path), ec) &&
                   std::filesystem::remove(ToFsPath(path), ec);
    call.Return(removed ? 1 : 0);
}

void CopyFile(ScriptCall& call) {
    CString source = call.Text(1);
    CString target = call.Text(2);
    // Checked before any path is judged or file opened, so an empty argument answers 0 without
    // touching the target.
    if (source.IsEmpty() || target.IsEmpty()) {
        call.Return(0);
        return;
    }
    // The source is judged as a read, so a file of the application folder can be copied into a
    // script folder but not the other way round.
    source = ScriptFilePath(L"CopyFile", source, ScriptFileAccess::Read);
    if (source.IsEmpty()) {
        call.Return(0);
        return;
    }
    // The source is opened and checked before the target, so a missing source does not leave a new
    // empty target behind. O_NONBLOCK keeps the open from waiting when the name is a pipe, which
    // the S_ISREG test then refuses.
    OvFileTrans::FileDescriptor in(::open(ToFsPath(source).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat from;
    if (in.get() < 0 || ::fstat(in.get(), &from) != 0 || !S_ISREG(from.st_mode)) {
        call.Return(0);
        return;
    }
    OvFileTrans::FileDescriptor out(OpenScriptWriteFile(L"CopyFile", target));
    // Device and inode together identify a file, so a second hard link to the source is recognised
    // too, which comparing the paths would miss. The ftruncate has to stay last in the condition,
    // so that it runs only once the two files are known to differ.
    struct stat to;
    // A file copied onto itself would be emptied first.
    if (out.get() < 0 || ::fstat(out.get(), &to) != 0 ||
        (to.st_dev == from.st_dev && to.st_ino == from.st_ino) || ::ftruncate(out.get(), 0) != 0) {
        call.Return(0);
        return;
    }
    std::vector<unsigned char> buffer(64 * 1024);
    for (;;) {
        ssize_t got = OvFileTrans::ReadSome(in.get(), buffer.data(), buffer.size());
        // An error part of the way through answers 0 but leaves the target with the blocks written
        // so far; the old content is already gone.
        if (got < 0 ||
            (got > 0 && !OvFileTrans::WriteAll(out.get(), buffer.data(), static_cast<size_t>(got)))) {
            call.Return(0);
            return;
        }
        // A block that is not full is taken as the end. A file of 150000 bytes goes as 65536,
        // 65536 and 18928 bytes and stops there; one of exactly 65536 bytes needs a second read,
        // which returns 0.
        if (static_cast<size_t>(got) < buffer.size())
            break;
    }
    call.Return(1);
}

void GetFileNameFromURL(ScriptCall& call) {
    call.Return(COXAppUtility::GetFileNameFromFileUrl(call.Text(1)));
}

// ---- Texts, encodings and patterns.

void MakeHashCode(ScriptCall& call) {
    CString text = call.Text(1);
    // Empty text answers empty text, not the hash of an empty string.
    call.Return(text.IsEmpty() ? CString() : COXDataEncrypt::MakeStringHash(text));
}

void RandomString(ScriptCall& call) {
    int length = call.Int(1);
    int digitsOnly = call.Int(2);
    // The limit works from above only; zero and negative lengths go to GetRandomString as they
    // are.
    call.Return(COXStringHelper::GetRandomString(std::min(length, kMaxRandomLength), digitsOnly));
}

void EncodeString(ScriptCall& call) {
    // The raw bytes are kept beside the converted text, so that an unknown method can give back
    // exactly what came in.
    std::string_view bytes = call.Bytes(1);
    CString text = CString::FromAnsi(bytes);
    CString method = call.Text(2);
    // Method names match in any case. The UTF-8 result goes out through ReturnBytes because it is
    // no longer text of the ANSI code page; the other methods answer ordinary text.
    if (method.CompareNoCase(L"TO_UTF8") == 0)
        call.ReturnBytes(COXStringEncoder::CStringToUTF8(text).str());
    else if (method.CompareNoCase(L"TO_UTF8URL") == 0)
        call.Return(COXStringEncoder::UTF8URLEncode(text));
    else if (method.CompareNoCase(L"TO_UNICODE") == 0)
        call.Return(COXStringEncoder::CStringToUnicode(text));
    else if (method.CompareNoCase(L"TO_UNICODEURL") == 0)
        call.Return(COXStringEncoder::UnicodeURLEncode(text));
    else if (method.CompareNoCase(L"TO_URLENCODE") == 0)
        call.Return(COXStringEncoder::URLEncode(text, 0));
    else if (method.CompareNoCase(L"TO_BASE64") == 0)
        call.Return(COXDataEncrypt::EncryptStringByBase64(text));
    else if (method.CompareNoCase(L"TO_MD5") == 0)
        call.Return(COXDataEncrypt::EncryptStringByMd5(text));
    else if (method.CompareNoCase(L"TO_HASH") == 0)
        call.Return(COXDataEncrypt::MakeStringHash(text));
    else
        call.ReturnBytes(bytes);
}

void DecodeString(ScriptCall& call) {
    // Read as bytes, because UTF-8 input taken as ANSI text would be damaged before it is decoded.
    // The other methods convert from ANSI themselves.
    std::string_view bytes = call.Bytes(1);
    CString method = call.Text(2);
    // The length is passed along, so the copy does not depend on a closing zero byte, which a
    // string_view does not promise. An unknown method gives the bytes back unchanged.
    if (method.CompareNoCase(L"FROM_UTF8") == 0)
        call.Return(
            COXStringEncoder::UTF8ToCString(CStringA(bytes.data(), static_cast<int>(bytes.size())), 1));
    else if (method.CompareNoCase(L"FROM_UTF8URL") == 0)
        call.Return(COXStringEncoder::UTF8URLDecode(CString::FromAnsi(bytes)));
    else if (method.CompareNoCase(L"FROM_UNICODEURL") == 0)
        call.Return(COXStringEncoder::UnicodeURLDecode(CString::FromAnsi(bytes)));
    else if (method.CompareNoCase(L"FROM_BASE64") == 0)
        call.Return(COXDataEncrypt::DecryptStringByBase64(CString::FromAnsi(bytes)));
    else
        call.ReturnBytes(bytes);
}

void FindString(ScriptCall& call) {
    CString text = call.Text(1);
    CString part = call.Text(2);
    // A nonzero third argument ignores case by lowering both texts. The answer counts characters
    // from 0, not from 1 as Lua's own string functions do, and is -1 when nothing is found:
    // "Hello" and "L" give 2 with the flag and -1 without it.
    if (call.Int(3)) {
        text.MakeLower();
        part.MakeLower();
    }
    call.Return(text.Find(part));
}

void ReplaceString(ScriptCall& call) {
    CString text = call.Text(1);
    CString old = call.Text(2);
    CString replacement = call.Text(3);
    // With nothing to search for, the text is answered unchanged.
    if (!old.IsEmpty())
        text.Replace(old, replacement);
    call.Return(text);
}

// Looks up a name in a list such as "a=1;b=x=y". Names match in any case and the first match wins.
// The value runs from the first '=' to the next ';', so "B" gives "x=y"; a value cannot contain
// ';' itself.
void ReadParamValue(ScriptCall& call) {
    CString list = call.Text(1);
    CString name = call.Text(2);
    if (list.IsEmpty() || name.IsEmpty()) {
        call.Return(CString());
        return;
    }
    CStringArray pieces;
    COXStringHelper::Split(list, L";", pieces);
    for (const CString& piece : pieces) {
        int equals = piece.Find(L'=');
        // A piece without '=' is passed over, even when it equals the name.
        if (equals >= 0 && piece.Left(equals).CompareNoCase(name) == 0) {
            call.Return(piece.Mid(equals + 1));
            return;
        }
    }
    call.Return(CString());
}

// The text the two match functions search: each ideographic space as two blanks, line ends
// removed.
CString CleanForMatch(CString text) {
    // The pair "\r\n" has to go before the single "\n", or its '\r' would stay behind. A '\r'
    // standing alone is kept.
    text.Replace(L"\u3000", L"  ");
    text.Replace(L"\r\n", L"");
    text.Replace(L"\n", L"");
    return text;
}

void GetMatchExprString(ScriptCall& call) {
    CString text = CleanForMatch(call.Text(1));
    CString pattern = call.Text(2);
    CStringArray matches;
    CString match;
    // Only the first match is answered, trimmed. A failed or empty search leaves the text empty,
    // so a script cannot tell the two apart.
    if (COXRegExpression::ExtractMatchExpress(text, pattern, matches) && !matches.IsEmpty())
        match = matches.GetAt(0);
    call.Return(match.Trim());
}

void GetMatchExprValue(ScriptCall& call) {
    // Cleaned in the same way as for GetMatchExprString, so a pattern for either function must not
    // expect line ends.
    CString text = CleanForMatch(call.Text(1));
    CString pattern = call.Text(2);
    call.Return(COXRegExpression::GetFirstMatchValue(text, pattern).Trim());
}

void ReplaceMatchExprString(ScriptCall& call) {
    CString text = call.Text(1);
    CString pattern = call.Text(2);
    CString replacement = call.Text(3);
    // Changes the text in place. Unlike the two match functions, this one works on the text as
    // passed, line ends included, and trims only the result.
    COXRegExpression::ReplaceString(text, pattern, replacement);
    call.Return(text.Trim());
}

// The bytes lower-cased as characters of the ANSI code page, position for position; bytes that
// are no valid text are lower-cased as ASCII.
std::string LowerAnsi(std::string_view bytes) {
    // GetStringBetweenTag searches the lowered copy and cuts from the original at the same
    // offsets, so both must have the same length. The conversion to text and back can change the
    // length when bytes are not valid in the code page.
    CString text = CString::FromAnsi(bytes);
    text.MakeLower();
    std::string lower = text.ToAnsi().str();
    if (lower.size() == bytes.size())
        return lower;
    // The fallback changes only A to Z, one byte at a time, so the length stays that of the input.
    lower.assign(bytes);
    for (char& byte : lower)
        if (byte >= 'A' && byte <= 'Z')
            byte = static_cast<char>(byte - 'A' + 'a');
    return lower;
}

// Finds the first block from a start tag to the following end tag, ignoring case, and answers its
// position and the block with both tags. Positions are bytes counted from 0. For "x <b> hi </B>"
// with "<b>", "</b>" and start 0, the start tag is at 2 and the end tag at 9, so the length is 9 +
// 4 - 2 = 11 and the answers are 2 and "<b> hi </B>".
void GetStringBetweenTag(ScriptCall& call) {
    std::string text(call.Bytes(1));
    std::string startTag = LowerAnsi(call.Bytes(2));
    std::string endTag = LowerAnsi(call.Bytes(3));
    int start = call.Int(4);
    std::string lower = LowerAnsi(text);
    // A negative start finds nothing, and so does one beyond the end of the text.
    size_t found = start < 0 ? std::string::npos : lower.find(startTag, static_cast<size_t>(start));
    // The search for the end tag begins behind the start tag, so equal tags work too: in "|a|" the
    // second bar closes the first.
    size_t end = found == std::string::npos ? std::string::npos : lower.find(endTag, found + startTag.size());
    std::string_view block;
    if (end != std::string::npos) {
        // Cut from the original text, not the lowered copy, so the script gets the block in its
        // own case.
        block = std::string_view(text).substr(found, end + endTag.size() - found);
        const char* blanks = " \t\r\n\v\f";
        size_t first = block.find_first_not_of(blanks);
        block = first == std::string_view::npos ? std::string_view() : block.substr(first);
        // For a block that became empty, find_last_not_of gives npos, and npos + 1 wraps to 0, so
        // the block stays empty.
        block = block.substr(0, block.find_last_not_of(blanks) + 1);
    }
    // No match, a missing end tag and a block of blanks all answer -1 and empty text, so the
    // script gets two values in each case.
    if (block.empty()) {
        call.Return(-1);
        call.ReturnBytes("");
        return;
    }
    // The position is the one found before trimming: if the start tag itself begins with blanks,
    // the block starts later than the number says.
    call.Return(static_cast<int>(found));
    call.ReturnBytes(block);
}

void GetValueBetweenTag(ScriptCall& call) {
    CString text = call.Text(1);
    CString prefix = call.Text(2);
    CString suffix = call.Text(3);
    CString value = COXExtractValue::ExtractValueByPreSubFix(text, prefix, suffix, 0, 0);
    // Tags are removed from the value first, then "&nbsp;" becomes a blank: "<b>5&nbsp;kg</b>"
    // gives "5 kg". A '<' with no '>' after it is left in place.
    COXRegExpression::ReplaceString(value, L"<[^>]*>", L"");
    value.Replace(L"&nbsp;", L" ");
    call.Return(value);
}

void GetStringLength(ScriptCall& call) {
    // Counts characters after conversion from the ANSI code page, so a character of two bytes
    // counts once, while Lua's # operator would count 2.
    call.Return(call.Text(1).GetLength());
}

// ---- SQL through the SQL client.

void ExecuteSQL(ScriptCall& call) {
    CString sql = call.Text(1);
    int position = call.Int(2);
    ISQLClient* client = GetSQLClient();
    CString error;
    int affected = 0;
    // Without a client the script still gets its three values: 0, 0 and empty text. The order of
    // the Return calls below is the order in which the script receives them.
    int flag = client ? client->ExecuteSQL(sql, position, &error, &affected) : 0;
    call.Return(flag);
    call.Return(affected);
    call.Return(error);
}

void ReadQueryRecord(ScriptCall& call) {
    CString sql = call.Text(1);
    int position = call.Int(2);
    ISQLClient* client = GetSQLClient();
    COXObject record;
    CString error;
    int flag = client ? client->ReadQueryRecord(sql, &record, position, &error) : 0;
    call.Return(flag);
    // The second value depends on the flag: the record as XML when it is nonzero, otherwise the
    // error text, which is empty when there is no client.
    call.Return(flag ? record.ToXML() : error);
}

void ReadIntegerField(ScriptCall& call) {
    CString sql = call.Text(1);
    CString field = call.Text(2);
    int position = call.Int(3);
    ISQLClient* client = GetSQLClient();
    // Answers -1 without a client, which looks the same as a stored -1. The nullptr takes the
    // place of the error text, so the script hears of no reason.
    call.Return(client ? client->ReadIntegerField(sql, field, position, nullptr) : -1);
}

void ReadStringField(ScriptCall& call) {
    CString sql = call.Text(1);
    CString field = call.Text(2);
    int position = call.Int(3);
    ISQLClient* client = GetSQLClient();
    // As in ReadIntegerField no error text is asked for; a missing client answers empty text.
    call.Return(client ? client->ReadStringField(sql, field, position, nullptr) : CString());
}

void ReadQueryRecords(ScriptCall& call) {
    CString sql = call.Text(1);
    int position = call.Int(2);
    try {
        ISQLClient* client = GetSQLClient();
        COXRecordSet records;
        CString error;
        int flag = client ? client->ReadQueryRecords(sql, &records, position, &error, 0) : 0;
        call.Return(flag);
        call.Return(flag ? records.RecordsToXML() : error);
    } catch (...) {
        // Whatever is thrown inside the block, from the client or from building the XML, becomes
        // this one script error, and the original cause is lost.
        throw ScriptRaise{"scritp to ReadQueryRecords unknow error"};
    }
}

void ReadQueryPageRecords(ScriptCall& call) {
    CString sql = call.Text(1);
    int position = call.Int(2);
    int pageSize = call.Int(3);
    ISQLClient* client = GetSQLClient();
    COXRecordSet records;
    CString error;
    // These are the values the script sees when there is no client: page 1 with no pages and no
    // records. With a client they are passed by address, and the script gets what the call leaves
    // in them.
    int pageNo = 1, pageCount = 0, recordCount = 0;
    int flag = client ? client->ReadQueryPageRecords(sql, &records, position, &pageNo, pageSize, &pageCount,
                                                     &recordCount, &error, 0)
                      : 0;
    // Five values in a fixed order: flag, XML or error text, page number, page count and record
    // count.
    call.Return(flag);
    call.Return(flag ? records.RecordsToXML() : error);
    call.Return(pageNo);
    call.Return(pageCount);
    call.Return(recordCount);
}

void GetNextRecordID(ScriptCall& call) {
    CString table = call.Text(1);
    CString field = call.Text(2);
    int position = call.Int(3);
    ISQLClient* client = GetSQLClient();
    // Answers 0 without a client, so a script has to test for 0 before it uses the number as an
    // identifier.
    call.Return(client ? client->GetNextRecordID(table, field, position, nullptr, 0) : 0);
}

void ReturnScriptError(ScriptCall& call) {
    int success = call.Int(1);
    CString message = call.Text(2);
    // Any nonzero first argument gives a result document with PAM_RESULT set to 1, and the message
    // is ignored. Zero gives an error document that carries the message.
    if (success) {
        COXXMLResult result;
        result.AddRootParam(L"PAM_RESULT", L"1");
        call.Return(result.GetDoc());
    } else {
        COXXMLReturnError error(0, message);
        call.Return(error.GetDoc());
    }
}

void BuildSQLUpdate(ScriptCall& call) {
    call.Return(CString());
}

// ---- Table definitions through the SQL client.

void CreateDBTable(ScriptCall& call) {
    CString ddl = call.Text(1);
    int position = call.Int(2);
    // The lambda holds only the client call, while ReturnTableCall supplies the client and the
    // error text. It captures the locals by reference, so it must not be kept beyond this
    // function.
    ReturnTableCall(
        call, [&](ISQLClient& client, CString* error) { return client.CreateDBTable(ddl, position, error); });
}

void IsHasTable(ScriptCall& call) {
    CString table = call.Text(1);
    int position = call.Int(2);
    ReturnTableCall(
        call, [&](ISQLClient& client, CString* error) { return client.IsHasTable(table, position, error); });
}

// ---- Web, through the module's shared HTTP client.

void GetAbsoluteURL(ScriptCall& call) {
    CString base = call.Text(1);
    CString link = call.Text(2);
    COXURL url;
    url.SetURL(base, L"");
    // The link is both input and output: it goes in as the script gave it and is answered as the
    // call leaves it. The base has to be set before.
    url.GetAbsoluteURL(link);
    call.Return(link);
}

void GetHtmlFromURL(ScriptCall& call) {
    CString url = call.Text(1);
    CString headers = call.Text(2);
    // Taken as bytes with their length, so posted data is passed on without conversion from the
    // ANSI code page and may contain zero bytes.
    std::string_view post = call.Bytes(3);
    CString html;
    // The shared_ptr holds the client for the length of the request. Without a client the page
    // text stays empty and the script still gets both values.
    if (std::shared_ptr<CHttpClient> client = GetScriptHttpClient()) {
        CString responseHeaders, extra;
        // The call's result is not used, and the response headers and the extra text are dropped,
        // so the script sees only the address and the page text.
        client->GetHtmlFromURL(url, html, responseHeaders, extra, headers,
                               CStringA(post.data(), static_cast<int>(post.size())));
    }
    call.Return(url);
    call.Return(html);
}

void GetFileFromURL(ScriptCall& call) {
    CString url = call.Text(1);
    CString file = call.Text(2);
    CString headers = call.Text(3);
    CString post = call.Text(4);
    std::shared_ptr<CHttpClient> client = GetScriptHttpClient();
    // Judged only when there is a client, so no warning is logged for a download that could not
    // start anyway.
    CString path = client ? ScriptWritePath(L"GetFileFromURL", file) : CString();
    // A path that is not empty implies a client, so this test also guards the pointer. Only a
    // result above 0 counts as success.
    call.Return(!path.IsEmpty() && client->GetFileFromUrl(url, path, headers, post) > 0 ? 1 : 0);
}

// One entry of the registration list: the global name a script calls and the Lua entry point bound
// to it. The names are the interface to scripts, so an odd spelling such as "ShowPopupMesage"
// cannot be changed without breaking scripts that call it.
struct Function {
    const char* name;
    lua_CFunction function;
};

// The registration list, in its order.
const Function kFunctions[] = {
    {"MessageBox", Bound<MessageBox>},
    {"ActInvoke", Bound<ActInvoke>},
    {"ShowPopupMesage", Bound<ShowPopupMesage>},
    {"CreateDirectory", Bound<CreateDirectory>},
    {"GetAppFilePath", Bound<GetAppFilePath>},
    {"WriteToFile", Bound<WriteToFile>},
    {"ReadFromFile", Bound<ReadFromFile>},
    {"DeleteFile", Bound<DeleteFile>},
    {"CopyFile", Bound<CopyFile>},
    {"GetFileNameFromURL", Bound<GetFileNameFromURL>},
    {"MakeHashCode", Bound<MakeHashCode>},
    {"RandomString", Bound<RandomString>},
    {"EncodeString", Bound<EncodeString>},
    {"DecodeString", Bound<DecodeString>},
    {"FindString", Bound<FindString>},
    {"ReplaceString", Bound<ReplaceString>},
    {"ReadParamValue", Bound<ReadParamValue>},
    {"MakeSequenceCode", Bound<MakeSequenceCode>},
    {"GetMatchExprString", Bound<GetMatchExprString>},
    {"GetMatchExprValue", Bound<GetMatchExprValue>},
    {"ReplaceMatchExprString", Bound<ReplaceMatchExprString>},
    {"GetStringBetweenTag", Bound<GetStringBetweenTag>},
    {"GetValueBetweenTag", Bound<GetValueBetweenTag>},
    {"GetStringLength", Bound<GetStringLength>},
    {"ExecuteSQL", Bound<ExecuteSQL>},
    {"ReadQueryRecord", Bound<ReadQueryRecord>},
    {"ReadIntegerField", Bound<ReadIntegerField>},
    {"ReadStringField", Bound<ReadStringField>},
    {"ReadQueryRecords", Bound<ReadQueryRecords>},
    {"ReadQueryPageRecords", Bound<ReadQueryPageRecords>},
    {"AddNewTableRecord", Bound<ScriptAddNewTableRecord>},
    {"UpdateTableRecord", Bound<ScriptUpdateTableRecord>},
    {"BuildTableCreateDML", Bound<ScriptBuildTableCreateDML>},
    {"ReturnScriptError", Bound<ReturnScriptError>},
    {"BuildSQLUpdate", Bound<BuildSQLUpdate>},
    {"BuildSQLWhere", Bound<ScriptBuildSQLWhere>},
    {"BuildSQLFilter", Bound<ScriptBuildSQLFilter>},
    {"GetNextRecordID", Bound<GetNextRecordID>},
    {"CreateDBTable", Bound<CreateDBTable>},
    {"IsHasTable", Bound<IsHasTable>},
    {"IsTableHasField", Bound<ScriptIsTableHasField>},
    {"CreateTableField", Bound<ScriptCreateTableField>},
    {"RenameTableName", Bound<ScriptRenameTableName>},
    {"AlterTableField", Bound<ScriptAlterTableField>},
    {"DropTableField", Bound<ScriptDropTableField>},
    {"GetAppRunTimeParam", Bound<GetAppRunTimeParam>},
    {"SetAppRunTimeParam", Bound<SetAppRunTimeParam>},
    {"GetDateTimeValue", Bound<GetDateTimeValue>},
    {"GetLanguageString", Bound<GetLanguageString>},
    {"GetAbsoluteURL", Bound<GetAbsoluteURL>},
    {"GetHtmlFromURL", Bound<GetHtmlFromURL>},
    {"GetFileFromURL", Bound<GetFileFromURL>},
};
// Stops the build when an entry is added or dropped without changing this number.
static_assert(sizeof(kFunctions) / sizeof(kFunctions[0]) == 52);

}  // namespace

// lua_register sets a plain global, replacing one of the same name that the state already holds.
// The functions carry no upvalues, so several states can be given the same list.
void RegisterScriptGlobals(lua_State* L) {
    for (const Function& function : kFunctions)
        lua_register(L, function.name, function.function);
}

}  // namespace lua_tinker
