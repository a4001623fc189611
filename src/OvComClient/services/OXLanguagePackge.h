// COXLanguagePackge: the language package (ILanguagePackage). The module keeps one instance,
// registered under "GUID_LANGUAGEPACKAGE"; tests may make their own.
//
// Languages are the files "<application folder>/applan/<application name>_*.ini" (names matched
// without letter case, taken in file-name order) whose section LANGUAGEDESC names them with
// LANGUAGENAME. A text missing from the current language's file is written there with its
// default, so that a complete file for translators builds up. Line breaks are stored as the pairs
// "\r" and "\n". Hash-guarded texts keep "<ID>_TEXT" and "<ID>_HASH" (the SHA-1 of the text): an
// edited text counts when its hash matches, or when edited texts are accepted.
// Every text read is cached until the language changes; the key joins the upper-cased section
// and id with U+0001, which no section or id holds.
// The boxes go through the application's GUI host with the caption "<title> - <word>".
//
// Thread safety: any thread may call it; one lock guards the language state and the text cache
// and is held across a lookup's file reads and writes, another guards the title.
#pragma once

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/Object.h"
#include "OrvoPlatform/core/Sync.h"
#include "OrvoPlatform/core/ThreadSafety.h"
#include "OvComClient/services/ILanguagePackage.h"

class COXLanguagePackge : public ILanguagePackage, public CObject {
public:
    COXLanguagePackge() = default;
    ~COXLanguagePackge() override;
    COXLanguagePackge(const COXLanguagePackge&) = delete;
    COXLanguagePackge& operator=(const COXLanguagePackge&) = delete;

    // "APPTITLE" (default: the application name), translated; kept for the process.
    CString GetAppTitle() override;
    CString GetFieldTypeName(int fieldType) override;
    // A new language empties the text cache and applies its LANGUAGECTX parameters to the
    // run-time parameters when they hold ENABLELANGCTX true.
    int SetCurLanguage(const wchar_t* name) override;
    CString GetCurLanguage() override;
    int GetLanguageList(CStringArray& names) override;
    CString GetLanguageString(const wchar_t* id, const wchar_t* defaultText, const wchar_t* section) override;
    CString GetLanguageTextByHash(const wchar_t* id, const wchar_t* defaultText,
                                  const wchar_t* section) override;
    // Needs windows: nothing until the GUI layer.
    void TranslateDialog(HWND dialog, const wchar_t* name, const wchar_t* prefix) override;
    int IsLanguageEnabled() override;
    // Finds the language files again; the package stays disabled when enable is 0 or none is
    // found.
    void InitLanguagePackage(int enable, int acceptEdited) override;
    // An empty text shows nothing except for a question, which always asks.
    int ShowBox(int kind, HWND parent, const wchar_t* text) override;

private:
    // The file of the current language; empty without one.
    CString CurrentFile() const REQUIRES(m_lock);
    // The common start of both lookups: the answer when it is settled (disabled, empty default,
    // cached, no file), else empty file and key filled.
    bool Settled(const wchar_t* id, const wchar_t* defaultText, const wchar_t* section, CString& answer,
                 CString& key, CString& file, CString& sectionKey, CString& idKey) REQUIRES(m_lock);

    mutable CMutex m_lock;
    CCriticalSection m_titleLock;
    CString m_strTitle GUARDED_BY(m_titleLock);
    int m_enabled GUARDED_BY(m_lock) = 0;
    int m_acceptEdited GUARDED_BY(m_lock) = 1;
    CString m_strAppFileName GUARDED_BY(m_lock);
    CString m_strCurLanguage GUARDED_BY(m_lock);
    // Language name -> file.
    COXObject m_languageFiles GUARDED_BY(m_lock);
    COXObject m_textCache GUARDED_BY(m_lock);
    CStringArray m_languages GUARDED_BY(m_lock);
};
