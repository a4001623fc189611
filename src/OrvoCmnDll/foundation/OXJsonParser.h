// COXJsonParser: a small read-only facade over jsoncpp. It parses one JSON text (UTF-8) and reads
// strings, flags and numbers by member name or array index, handing out child readers for nested
// values. A reader is empty, the owner of a parsed document, or a view into another reader's
// document; a view stays valid only while the owner lives and keeps its document. Copying or
// assigning any reader gives a view: a copy never owns a tree. Moving a reader hands its document
// over and leaves the source empty, so owners can be returned and kept in containers. Name
// lookups add a missing member
// to the document as null, so a document is not to be read from two threads at once.
#pragma once

#include <string>

#include "OrvoPlatform/core/WinTypes.h"

namespace Json {
class Value;
}

class COXJsonParser {
public:
    // An empty reader.
    COXJsonParser();
    // A view of other's value (never an owner).
    COXJsonParser(const COXJsonParser& other);
    // Releases an owned document, then views other's value. Assigning a view into this reader's own
    // document keeps a private copy of that value instead, so the view does not dangle.
    COXJsonParser& operator=(const COXJsonParser& other);
    // Takes over other's value and ownership; other is left empty.
    COXJsonParser(COXJsonParser&& other) noexcept;
    // Releases an owned document, then takes over other's value and ownership; other is left empty.
    // Moving a view of this reader's own document in keeps that value as the new document.
    COXJsonParser& operator=(COXJsonParser&& other) noexcept;
    ~COXJsonParser();

    // Parses text with jsoncpp (comments allowed, not collected). False when text is null, the
    // reader is already ready (it parses once; views never parse) or the text is not JSON; the
    // reader is unchanged then. On success the reader owns the new document.
    bool Parse(const char* text);
    // True for an owner of a parsed document and for a view over a value.
    bool IsReadyOnly() const { return m_bReady; }

    // A view over the member name of the current value; a missing member of an object (or of a
    // null value, which becomes an empty object) is added as null. Empty when name is null or
    // empty, the reader is empty or the value is neither an object nor null.
    COXJsonParser GetChild(const char* name);
    // A view over element index of an array; empty when the value is no array or index is out of
    // range. Never changes the document.
    COXJsonParser GetChild(int index);

    // The value as text (jsoncpp's asString) in a new array that the caller frees with delete[];
    // null when there is no value (null or empty name, index out of range, empty reader).
    char* GetString(const char* name);
    char* GetString(int index);
    // The value by jsoncpp's conversions; false or 0 when there is no value. A value the
    // conversion refuses (GetUint of -1, a number from an object) throws Json::LogicError.
    bool GetBool(const char* name);
    bool GetBool(int index);
    int GetInt(const char* name);
    int GetInt(int index);
    unsigned int GetUint(const char* name);
    unsigned int GetUint(int index);
    // The value as a double (asDouble) truncated toward zero; held at the 64-bit range.
    LONGLONG GetUint64(const char* name);
    LONGLONG GetUint64(int index);

private:
    Json::Value* GetChildByName(std::string& name);
    Json::Value* GetChildByIndex(int index);
    Json::Value* Member(const char* name);
    static COXJsonParser GetReadOnlyReader(Json::Value* value);
    void Release();

    Json::Value* m_pValue;
    bool m_bReady;
    bool m_bOwner;
};
