// The text a gathered record's key is built from, and what stored record texts are compared by.
#pragma once

#include "OrvoPlatform/core/String.h"

// A run of line breaks read as its first one, and no blank before closing punctuation, as the
// page's text was written before it kept both ("a\r\n\r\nb" and "a , b" give "a\r\nb" and
// "a, b"): a text an older build stored and the same text read now give one key. Safe on any
// thread.
CString RecordKeyText(const CString& text);

// How every text whose RecordKeyText is key starts: key up to its first line break or closing
// punctuation, before which the reading alone drops characters. Safe on any thread.
CString RecordKeyLead(const CString& key);
