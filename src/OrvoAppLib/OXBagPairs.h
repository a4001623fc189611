// Internal to the library: calls store(name, value) for every pair of a property bag, in the
// bag's order.
#pragma once

#include "OrvoCmnDll/foundation/OXObject.h"

template <class Store>
void ForEachPair(const COXObject& bag, Store store) {
    POSITION pos = bag.GetStartPosition();
    while (pos) {
        CString name, value;
        bag.GetNextAssoc(pos, name, value);
        store(name, value);
    }
}
