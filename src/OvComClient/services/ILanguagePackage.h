// ILanguagePackage: the language package (user-visible texts by section and id), registered under
// "GUID_LANGUAGEPACKAGE" and found by GetLanguagePackage.
// Every operation but GetLanguageString has a neutral body (the package implements them all), so
// a test double overrides only what it needs. The four boxes fill their format with FormatText
// and show the filled text through ShowBox; outside text (database, page) is always an argument
// of "%s", never the format.
// The providing class derives from CObject and this interface, and registers its CObject face.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/Format.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

class ILanguagePackage {
public:
    // The kinds of ShowBox.
    enum BoxKind { kErrorBox = 0, kWarningBox = 1, kInformationBox = 2, kQuestionBox = 3 };

    virtual ~ILanguagePackage();

    // The application title.
    virtual CString GetAppTitle() { return CString(); }
    // The display name of a field type (0 text ... 5 bytes).
    virtual CString GetFieldTypeName(int fieldType) {
        (void)fieldType;
        return CString();
    }
    // Makes the language current; 1.
    virtual int SetCurLanguage(const wchar_t* name) {
        (void)name;
        return 1;
    }
    virtual CString GetCurLanguage() { return CString(); }
    // Empties names and fills it with the languages found; 1.
    virtual int GetLanguageList(CStringArray& names) {
        names.RemoveAll();
        return 1;
    }
    // The text of the id in the section; defaultText when the package has none.
    virtual CString GetLanguageString(const wchar_t* id, const wchar_t* defaultText,
                                      const wchar_t* section) = 0;
    // The same for a text guarded by its hash.
    virtual CString GetLanguageTextByHash(const wchar_t* id, const wchar_t* defaultText,
                                          const wchar_t* section) {
        return GetLanguageString(id, defaultText, section);
    }
    // Translates a dialog's caption and texts; needs windows.
    virtual void TranslateDialog(HWND dialog, const wchar_t* name, const wchar_t* prefix) {
        (void)dialog, (void)name, (void)prefix;
    }
    virtual int IsLanguageEnabled() { return 0; }
    virtual void InitLanguagePackage(int enable, int acceptEdited) { (void)enable, (void)acceptEdited; }
    // Shows the filled text in a box of the kind; the button pressed (IDYES or IDNO for a
    // question, else IDOK), 0 when nothing was shown.
    virtual int ShowBox(int kind, HWND parent, const wchar_t* text) {
        (void)kind, (void)parent, (void)text;
        return 0;
    }

    template <class... Args>
    void ShowErrorBox(HWND parent, const wchar_t* format, const Args&... args) {
        ShowBox(kErrorBox, parent, FormatText(format, args...).c_str());
    }
    template <class... Args>
    void ShowWarningBox(HWND parent, const wchar_t* format, const Args&... args) {
        ShowBox(kWarningBox, parent, FormatText(format, args...).c_str());
    }
    template <class... Args>
    void ShowMessageBox(HWND parent, const wchar_t* format, const Args&... args) {
        ShowBox(kInformationBox, parent, FormatText(format, args...).c_str());
    }
    template <class... Args>
    int ShowQuestionBox(HWND parent, const wchar_t* format, const Args&... args) {
        return ShowBox(kQuestionBox, parent, FormatText(format, args...).c_str());
    }
};

// The registered package's text of id in section (GetLanguagePackage); defaultText (empty for
// null) when no package is registered. Defined in the common library.
CString GetLanguageText(const wchar_t* id, const wchar_t* defaultText, const wchar_t* section);
