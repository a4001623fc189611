/*
 * Looks up interface texts by section and id in the INI file of the current language and falls
 * back to the caller's default, which it writes into the file when the entry is missing.
 * InitLanguagePackage finds the files and forgets earlier choices, SetCurLanguage then picks one,
 * and until that is done lookups give the defaults. Both lookups hold m_lock, first ask Settled
 * and share one cache, which is emptied when the language or the set of files changes. Dialogs,
 * field type names and the application title are translated through these two lookups.
 */
#include "OvComClient/services/OXLanguagePackge.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "OrvoAppLib/IGuiHost.h"
#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXBoxCaption.h"
#include "OrvoCmnDll/foundation/OXDataEncrypt.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/core/IniFile.h"
#include "OrvoPlatform/core/Path.h"

namespace {

// Texts are read into a buffer of this many characters (up to 1023 of text).
constexpr DWORD kTextBuffer = 1024;
constexpr DWORD kNameBuffer = 250;

CString Text(const wchar_t* text) {
    return CString(text ? text : L"");
}

CString Upper(const wchar_t* text) {
    CString upper = Text(text);
    upper.MakeUpper();
    return upper;
}

// The value of the key; empty when it is missing or empty.
CString ReadValue(const CString& file, const CString& section, const CString& key, DWORD size = kTextBuffer) {
    std::vector<wchar_t> buffer(size, L'\0');
    DWORD count = GetPrivateProfileString(section.GetString(), key.GetString(), L"", buffer.data(), size,
                                          file.GetString());
    return CString(std::wstring(buffer.data(), count).c_str());
}

// An INI value is one line, so a line break is stored as a backslash and a letter and turned back
// here; Encode does the reverse before a write.
CString Decode(CString text) {
    text.Replace(L"\\r", L"\r");
    text.Replace(L"\\n", L"\n");
    return text;
}

CString Encode(CString text) {
    text.Replace(L"\r", L"\\r");
    text.Replace(L"\n", L"\\n");
    return text;
}

// The write's result is not looked at: a file that cannot be written keeps what it has.
void WriteValue(const CString& file, const CString& section, const CString& key, const CString& value) {
    WritePrivateProfileString(section.GetString(), key.GetString(), value.GetString(), file.GetString());
}

// Callers pass the text with real line breaks, not the encoded form, so a hash made from a default
// can match the text read back later.
CString Hash(const CString& text) {
    return DataEncrypt::COXDataEncrypt::MakeStringHash(text);
}

}  // namespace

COXLanguagePackge::~COXLanguagePackge() = default;

// Takes no lock itself, so m_lock has to be held. Empty when no language is chosen or no file has
// that name.
CString COXLanguagePackge::CurrentFile() const {
    CString file;
    if (m_strCurLanguage.IsEmpty() || !m_languageFiles.Lookup(m_strCurLanguage.GetString(), file))
        return CString();
    return file;
}

// True when answer is final without reading a file; false leaves key, file, sectionKey and idKey
// filled for the caller's own lookup. Called with m_lock held.
bool COXLanguagePackge::Settled(const wchar_t* id, const wchar_t* defaultText, const wchar_t* section,
                                CString& answer, CString& key, CString& file, CString& sectionKey,
                                CString& idKey) {
    answer = Text(defaultText);
    // Without an id there is nothing to look up: every such text would share one cache entry.
    if (!m_enabled || answer.IsEmpty() || Text(id).IsEmpty())
        return true;
    sectionKey = Upper(section);
    idKey = Upper(id);
    // The separator keeps section AB with id C apart from section A with id BC.
    key = sectionKey + L"\x01" + idKey;
    if (m_textCache.Lookup(key.GetString(), answer))
        return true;
    file = CurrentFile();
    if (file.IsEmpty()) {
        m_textCache.SetAt(key.GetString(), answer.GetString());
        return true;
    }
    return false;
}

CString COXLanguagePackge::GetLanguageString(const wchar_t* id, const wchar_t* defaultText,
                                             const wchar_t* section) {
    ScopedLock<CMutex> lock(m_lock);
    CString answer, key, file, sectionKey, idKey;
    if (Settled(id, defaultText, section, answer, key, file, sectionKey, idKey))
        return answer;
    CString value = ReadValue(file, sectionKey, idKey);
    if (!value.IsEmpty())
        answer = Decode(value);
    else
        WriteValue(file, sectionKey, idKey, Encode(answer));
    m_textCache.SetAt(key.GetString(), answer.GetString());
    return answer;
}

// Keeps a hash beside each text to tell whether the text was changed since. Say the default is
// "Save" and the file holds "Store" with the hash of "Save": with m_acceptEdited set the hash is
// renewed and "Store" is returned, without it "Save" is. A text that matches its hash is returned
// under both settings.
CString COXLanguagePackge::GetLanguageTextByHash(const wchar_t* id, const wchar_t* defaultText,
                                                 const wchar_t* section) {
    ScopedLock<CMutex> lock(m_lock);
    CString answer, key, file, sectionKey, idKey;
    if (Settled(id, defaultText, section, answer, key, file, sectionKey, idKey))
        return answer;
    CString textKey = idKey + L"_TEXT";
    CString hashKey = idKey + L"_HASH";
    CString text = Decode(ReadValue(file, sectionKey, textKey));
    if (text.IsEmpty()) {
        WriteValue(file, sectionKey, textKey, Encode(answer));
        WriteValue(file, sectionKey, hashKey, Hash(answer));
    } else {
        CString stored = ReadValue(file, sectionKey, hashKey);
        if (stored.IsEmpty()) {
            if (m_acceptEdited)
                WriteValue(file, sectionKey, hashKey, Hash(answer));
        } else {
            CString hash = Hash(text);
            if (hash == stored) {
                answer = text;
            } else if (m_acceptEdited) {
                WriteValue(file, sectionKey, hashKey, hash);
                answer = text;
            }
        }
    }
    m_textCache.SetAt(key.GetString(), answer.GetString());
    return answer;
}

CString COXLanguagePackge::GetAppTitle() {
    {
        // Let go before the application and the lookup are called, so this lock is not held
        // together with m_lock. Two threads may both work the title out; the later result stays.
        ScopedLock<CCriticalSection> lock(m_titleLock);
        if (!m_strTitle.IsEmpty())
            return m_strTitle;
    }
    IOXWinApp* app = GetAppInterface();
    CString name = app ? app->GetAppFileName() : CString();
    CString title = app ? app->GetAppSysParam(L"APPTITLE", name.GetString()) : name;
    title = GetLanguageTextByHash(L"ID_APPTITLE", title.GetString(), name.GetString());
    ScopedLock<CCriticalSection> lock(m_titleLock);
    m_strTitle = title;
    return title;
}

CString COXLanguagePackge::GetFieldTypeName(int fieldType) {
    static const wchar_t* const kNames[][2] = {
        {L"ID_DBFIELDTYPE_VARCHAR", L"字符型"},  {L"ID_DBFIELDTYPE_DATETIME", L"日期时间型"},
        {L"ID_DBFIELDTYPE_INTEGER", L"整型"},    {L"ID_DBFIELDTYPE_DOUBLE", L"双精度"},
        {L"ID_DBFIELDTYPE_LONGTEXT", L"备注型"}, {L"ID_DBFIELDTYPE_BLOBIMAGE", L"图片"},
    };
    // The rows are in the order of the type numbers; a number outside 0 to 5, such as 7, takes row
    // 0.
    int index = fieldType >= 0 && fieldType <= 5 ? fieldType : 0;
    return GetLanguageString(kNames[index][0], kNames[index][1], L"DBFIELDTYPE");
}

int COXLanguagePackge::SetCurLanguage(const wchar_t* name) {
    {
        ScopedLock<CMutex> lock(m_lock);
        if (m_strCurLanguage == Text(name))
            return 1;
        // The name is not checked against the list: with an unknown one CurrentFile gives nothing
        // and the texts stay the defaults.
        m_strCurLanguage = Text(name);
        // The cache keys carry no language, so the old language's texts would otherwise still be
        // returned.
        m_textCache.ClearAll();
    }
    CString context =
        GetLanguageTextByHash(L"LANGUAGECTX", L"<ENABLELANGCTX>1</ENABLELANGCTX>", L"LANGUAGEDESC");
    if (!context.IsEmpty()) {
        COXObject values;
        // The entry is a row of tags without a common root, hence the ROOT put around it for the
        // parser.
        CString document = L"<ROOT>" + context + L"</ROOT>";
        COXStringHelper::ParseProperty(document.GetString(), &values, 1);
        IOXWinApp* app = GetAppInterface();
        if (app && COXStringHelper::ParseBOOL(values.GetValue(L"ENABLELANGCTX").GetString()))
            app->GetAppRunTimeParams()->Append(values);
    }
    return 1;
}

CString COXLanguagePackge::GetCurLanguage() {
    ScopedLock<CMutex> lock(m_lock);
    return m_strCurLanguage;
}

int COXLanguagePackge::GetLanguageList(CStringArray& names) {
    ScopedLock<CMutex> lock(m_lock);
    names.RemoveAll();
    names.Append(m_languages);
    return 1;
}

void COXLanguagePackge::TranslateDialog(HWND dialog, const wchar_t* name, const wchar_t* prefix) {
    IOXWinApp* app = GetAppInterface();
    if (!dialog || !app || !IsLanguageEnabled())
        return;
    CString dialogName(name ? name : L"");
    CString section(FormatText(L"%s_%s", CString(prefix ? prefix : L""), dialogName));
    CString titleId(FormatText(L"ID_%s_TITLE", dialogName));
    // Control 0 stands for the window's title. For name Login, prefix APP and control 1001 the id
    // is ID_Login_1001 in section APP_Login, upper-cased by the lookup, with the window's present
    // text as the default. The function refers to local variables, so it must not be called after
    // TranslateWindow returns.
    app->GetGuiHost()->TranslateWindow(dialog, [&](int controlId, const CString& text) {
        if (controlId == 0)
            return GetLanguageString(titleId.GetString(), text.GetString(), section.GetString());
        // Controls without an id and empty texts stay as they are, and nothing is written.
        if (controlId < 0 || text.IsEmpty())
            return text;
        CString id(FormatText(L"ID_%s_%d", dialogName, controlId));
        return GetLanguageString(id.GetString(), text.GetString(), section.GetString());
    });
}

int COXLanguagePackge::IsLanguageEnabled() {
    ScopedLock<CMutex> lock(m_lock);
    return m_enabled;
}

// Gathers the files before taking m_lock, so lookups do not wait for the directory walk, and then
// replaces the whole state under one lock.
void COXLanguagePackge::InitLanguagePackage(int enable, int acceptEdited) {
    IOXWinApp* app = GetAppInterface();
    CString appName = app ? app->GetAppFileName() : CString();
    CString folder = app ? PathCombine(app->GetAppFilePath(), L"applan") : CString();
    std::vector<CString> files;
    if (enable && !folder.IsEmpty()) {
        CString prefix = appName + L"_";
        prefix.MakeUpper();
        std::error_code error;
        for (std::filesystem::directory_iterator it(ToFsPath(folder), error), end; !error && it != end;
             it.increment(error)) {
            CString file = FromFsPath(it->path().filename());
            CString upper = file;
            upper.MakeUpper();
            // For the application Demo the file Demo_en.ini passes and Demo.ini does not; case is
            // ignored.
            if (it->is_directory(error) || upper.Find(prefix.GetString()) != 0 ||
                upper.GetLength() < prefix.GetLength() + 4 || upper.Right(4) != L".INI")
                continue;
            files.push_back(PathCombine(folder, file));
        }
        // Directory order is not fixed; the sort gives the language list a steady order and
        // decides which file wins when two carry the same language name.
        std::sort(files.begin(), files.end(),
                  [](const CString& a, const CString& b) { return a.Compare(b.GetString()) < 0; });
    }
    ScopedLock<CMutex> lock(m_lock);
    m_enabled = enable;
    m_acceptEdited = acceptEdited;
    m_strAppFileName = appName;
    m_strCurLanguage.Empty();
    m_languageFiles.ClearAll();
    m_languages.RemoveAll();
    m_textCache.ClearAll();
    if (!enable)
        return;
    for (const CString& file : files) {
        CString name = ReadValue(file, L"LANGUAGEDESC", L"LANGUAGENAME", kNameBuffer);
        name.Trim();
        CString known;
        if (name.IsEmpty() || m_languageFiles.Lookup(name.GetString(), known))
            continue;
        m_languageFiles.SetAt(name.GetString(), file.GetString());
        m_languages.Add(name);
    }
    // With no named language file the package turns itself off although enable was asked for, and
    // lookups return the defaults at once.
    if (m_languages.IsEmpty())
        m_enabled = 0;
}

int COXLanguagePackge::ShowBox(int kind, HWND parent, const wchar_t* text) {
    static const UINT kStyles[] = {MB_OK | MB_ICONERROR, MB_OK | MB_ICONWARNING, MB_OK | MB_ICONINFORMATION,
                                   MB_YESNO | MB_ICONQUESTION};
    if (kind < kErrorBox || kind > kQuestionBox)
        return 0;
    CString body = Text(text);
    // A message with an empty text is not shown and gives 0; a question is shown even then.
    if (body.IsEmpty() && kind != kQuestionBox)
        return 0;
    IOXWinApp* app = GetAppInterface();
    if (!app)
        return 0;
    const CString caption = OXBoxCaption(*this, kStyles[kind]);
    HWND owner = parent ? parent : app->GetMainWindow();
    return app->GetGuiHost()->MessageBox(owner, body.GetString(), caption.GetString(), kStyles[kind]);
}
