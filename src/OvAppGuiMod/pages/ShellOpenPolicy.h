// What "CallShellExecute" may open: an "http://", "https://" or "mailto:" address, or an existing
// regular file that is neither executable nor a ".desktop" file, inside the application folder or
// one of the folders of the system parameter "SHELLOPENFOLDERS" (";" between them, relative ones
// taken under the application folder; default "appdat;apptmp").
#pragma once

#include "OrvoPlatform/core/String.h"

// The target to open (an address, or the file's absolute path) or empty with reason set.
CString CheckShellOpenTarget(const CString& pathOrAddress, const CString& appFolder, const CString& folders,
                             CString& reason);
