// ISysResLink: one SYSRESLINK row, a link from a resource template's field to a field of another
// template; owned by its template.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/String.h"
#include "OvComClient/metadata/IComObjBase.h"

class ISysResLink : public IComObjBase {
public:
    ~ISysResLink() override;

    // The linked template.
    virtual int GetLinkResID() = 0;
    // The field of the owning template and the field of the linked one.
    virtual CString GetSysResField() = 0;
    virtual CString GetLinkResField() = 0;
    virtual int GetResLinkType() = 0;
};
