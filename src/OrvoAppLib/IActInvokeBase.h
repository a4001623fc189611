// IActInvokeBase: the one operation of every invokable service object (a module's action object,
// the main frame): runs the named function with the parameter document and answers a text, an
// answer document or empty text. A name the object does not serve answers empty text.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/String.h"

class IActInvokeBase {
public:
    virtual ~IActInvokeBase();

    virtual CString ActInvoke(const wchar_t* function, const wchar_t* paramsXml) = 0;
};
