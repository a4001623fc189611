// Keys of property bags and rows as XML tag names, and back. A key that can stand as a tag name
// is written as it is. Any other character is written as "_xHHHH_" (its code, four or more
// upper-case hexadecimal digits): white space, one of <>=\/?!"'&, and a first character that
// cannot begin a tag name. An "_" that would read as the start of such a form is written as
// "_x005F_", so every key reads back as itself. A form of the code 0 or beyond U+10FFFF reads
// back as written. XmlCharsOnly keeps of a text what an XML 1.0 document can hold.
#pragma once

#include "OrvoPlatform/core/String.h"

CString KeyToTagName(const CString& key);
// True when the key stands as a tag name as it is (KeyToTagName gives it back unchanged).
bool IsPlainTagName(const CString& key);
CString TagNameToKey(const CString& tag);
// The text without the characters XML 1.0 cannot hold: the controls other than tab, line feed
// and carriage return, surrogates, U+FFFE, U+FFFF and codes beyond U+10FFFF.
CString XmlCharsOnly(const CString& text);
