// IDocumentLauncher: opens a document or an address with the desktop's own application. The wx
// launcher uses wxLaunchDefaultApplication / wxLaunchDefaultBrowser; tests record the calls.
#pragma once

#include "OrvoPlatform/core/String.h"

class IDocumentLauncher {
public:
    virtual ~IDocumentLauncher() = default;
    // true when the desktop took it.
    virtual bool Open(const CString& target) = 0;
};
