// ILanguagePackage: the language package (user-visible texts by section and id), registered under
// "GUID_LANGUAGEPACKAGE" and found by GetLanguagePackage.
// The providing class derives from CObject and this interface, and registers its CObject face.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/String.h"

class ILanguagePackage {
public:
    virtual ~ILanguagePackage();

    // The text of the id in the section; defaultText when the package has none.
    virtual CString GetLanguageString(const wchar_t* id, const wchar_t* defaultText,
                                      const wchar_t* section) = 0;
};
