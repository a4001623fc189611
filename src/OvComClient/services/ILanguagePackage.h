// ILanguagePackage: the language package (user-visible texts by section and id), registered under
// "GUID_LANGUAGEPACKAGE" and found by GetLanguagePackage.
// The providing class derives from CObject and this interface, and registers its CObject face.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

class ILanguagePackage {
public:
    virtual ~ILanguagePackage();
};
