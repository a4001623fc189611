// ISysResLink: one SYSRESLINK row, a link from a resource template's field to a field of another
// template; owned by its template. Getters answer text, or an integer (0 when empty), in the
// interface's fixed order.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/String.h"
#include "OvComClient/metadata/IComObjBase.h"

class ISysResLink : public IComObjBase {
public:
    ~ISysResLink() override;

    virtual int GetResLinkID() = 0;
    // The owning template.
    virtual int GetSysResID() = 0;
    // The linked template.
    virtual int GetLinkResID() = 0;
    virtual CString GetResLinkCode() = 0;
    virtual CString GetResLinkName() = 0;
    virtual int GetResLinkType() = 0;
    // The field of the owning template and the field of the linked one.
    virtual CString GetSysResField() = 0;
    virtual CString GetLinkResField() = 0;
};
