// COXObjectRegistry: the process-wide table of property bags handed to other components by id, in
// place of the bag's address (a card's or an exchange dialog's run-time values). The owner
// registers its bag, passes the id as decimal text, and unregisters it before the bag goes; the
// bag stays the owner's. A reader uses a found bag only while its owner holds it: on the owner's
// thread, or within the act that the owner runs.
// Ids come from a counter: never 0, never reused, never derived from an address.
// Thread safety: one mutex guards the table; SetValue writes the bag under it.
#pragma once

#include "OrvoPlatform/core/String.h"

class COXObject;

class COXObjectRegistry {
public:
    // A new id for the bag; 0 for null.
    static int Register(COXObject* bag);
    // Removes the id; unknown ids change nothing.
    static void Unregister(int id);
    // The bag of an id the table holds; null for 0, an unknown or a removed id.
    static COXObject* Find(int id);
    // The same for the id as decimal text; null for text that is not a decimal id.
    static COXObject* Find(const wchar_t* idText);
    // Sets key = value in the bag of the id under the table's lock: 1, or 0 (nothing changed) for
    // an id the table does not hold.
    static int SetValue(int id, const wchar_t* key, const wchar_t* value);
    // The id of decimal text ("12"); 0 for anything else (signs, blanks, other characters,
    // values beyond int).
    static int ParseId(const wchar_t* idText);
};
