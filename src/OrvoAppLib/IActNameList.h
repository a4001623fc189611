// IActNameList: the action names an invokable service object answers, as its name map spells
// them (dispatch ignores letter case). The configuration check asks every registered object for
// them; an object without this interface cannot be checked.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/Collections.h"

class IActNameList {
public:
    virtual ~IActNameList();

    // Appends every served name to names (entries already there are kept).
    virtual void GetActionNames(CStringArray& names) = 0;
};
