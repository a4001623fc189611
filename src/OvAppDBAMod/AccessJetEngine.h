// CAccessJetEngine: the Access engine of class id 1041. Linux has no Jet engine, and mdbtools
// reads .mdb files but neither creates nor compacts them: both operations answer 0 with the
// module's text, write their log line and touch no file. An engine added later creates into a
// temporary name beside the file and renames it over the file, so that a failure loses nothing.
#pragma once

#include "OrvoPlatform/core/Object.h"
#include "OvAppDBAMod/IAccessJetEngine.h"

class CAccessJetEngine : public IAccessJetEngine, public CObject {
public:
    CAccessJetEngine() = default;
    ~CAccessJetEngine() override = default;

    void Release() override;
    int CompactDatabase(const wchar_t* source, const wchar_t* destination, CString* error) override;
    int CreateDatabase(const wchar_t* file, CString* error) override;
};
