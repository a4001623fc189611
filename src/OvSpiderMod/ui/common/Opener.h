// SpiderUi::IOpener: the one seam through which the spider windows open something "with the shell
// verb open". OpenAddress opens http and https addresses only; OpenFile opens only a file this
// process has just written (NoteWrittenFile). Anything else is refused with one WARN line. The
// GUI half installs the desktop opener; tests install a recording one.
#pragma once

#include "OrvoPlatform/core/String.h"

namespace SpiderUi {

class IOpener {
public:
    virtual ~IOpener();
    virtual void OpenAddress(const CString& url) = 0;
    virtual void OpenFile(const CString& path) = 0;
};

// Installs the opener that the checks hand on to (null: none); answers the previous one. The
// caller keeps it alive while it is installed.
IOpener* InstallOpener(IOpener* opener);

// True for an address whose scheme is http or https (case ignored) with something after it.
bool IsWebAddress(const CString& url);
// Remembers a file this process has just written, so that OpenFile may open it (once).
void NoteWrittenFile(const CString& path);

// The checked operations: 1 when handed to the opener, 0 when refused (one WARN line) or when
// no opener is installed.
int OpenAddress(const CString& url);
int OpenFile(const CString& path);

}  // namespace SpiderUi
