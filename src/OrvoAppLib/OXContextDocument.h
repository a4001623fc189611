// Internal to the library: filling an act context and writing its document.
#pragma once

#include "OrvoAppLib/OXBagPairs.h"
#include "OrvoPlatform/core/String.h"
#include "OvComClient/metadata/ISysActInstContext.h"

// The "CALLERCONTEXTS" document of a context once fill() has set it up; empty text when fill or
// the writing throws. Takes the context and releases it.
template <class Fill>
CString ContextDocument(ISysActInstContext* context, Fill fill) {
    CString xml;
    try {
        fill();
        context->BuildCallerContextsXML(xml);
    } catch (...) {
        xml.Empty();
    }
    context->Release();
    return xml;
}

// Sets every pair of the bag as an argument of the context, in the bag's order.
inline void SetContextArgs(ISysActInstContext* context, const COXObject& bag) {
    ForEachPair(bag, [&](const CString& name, const CString& value) {
        context->SetArg(name.GetString(), value.GetString());
    });
}
