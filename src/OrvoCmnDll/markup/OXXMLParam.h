// COXXMLParam: the parameter document that carries the arguments of every call between
// components: a root element "ROOT" with one child element per parameter, in the order set, one
// element per line with CR LF after each. A value is escaped text, or an empty-element tag when
// empty; an array is an element holding one "ELE" child per entry.
//
// A document is either built (the setters) or loaded (InitFromXML) and then read (the getters);
// the getters look only at a loaded document. Not copyable; one thread at a time.
#pragma once

#include <memory>

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"

class COXMarkup;

class COXXMLParam {
public:
    // An empty "ROOT", positioned inside it.
    COXXMLParam();
    COXXMLParam(const COXXMLParam&) = delete;
    COXXMLParam& operator=(const COXXMLParam&) = delete;
    virtual ~COXXMLParam();

    // Each appends one parameter element after the last one set. Returns 1, or 0 when the name
    // cannot stand as a tag name (nothing is written then).
    int SetStringParam(const wchar_t* name, const wchar_t* value);
    int SetIntParam(const wchar_t* name, int value);  // "%d"
    int SetBoolParam(const wchar_t* name, int value);
    int SetDoubleParam(const wchar_t* name, double value);  // "%f"
    // One "ELE" child per entry in order; a null array writes an empty element.
    int SetStringArrayParam(const wchar_t* name, const CStringArray* values);
    // Each entry in decimal as a signed int.
    int SetIntArrayParam(const wchar_t* name, const CUIntArray* values);

    // Loads a received text; 1 when it is well-formed, else 0 (what could be read stays readable).
    int InitFromXML(const wchar_t* xml);
    int FromXML(const wchar_t* xml) { return InitFromXML(xml); }

    // The first parameter element of that name under the root of a loaded document; lookups
    // do not depend on order. Missing: empty text, 0 or 0.0.
    CString GetStringParam(const wchar_t* name);
    int GetIntParam(const wchar_t* name);  // leading decimal number, saturating
    int GetBoolParam(const wchar_t* name);
    double GetDoubleParam(const wchar_t* name);
    // Appends the data of every child of the parameter element (whatever its name), in order;
    // the array is not cleared first, and is left alone when the parameter is missing.
    void GetStringArrayParam(const wchar_t* name, CStringArray* values);
    void GetIntArrayParam(const wchar_t* name, CUIntArray* values);

    // The document text.
    CString GetXML() const;
    void OutPutXML(CString& out) const;

private:
    // The element of a parameter as the child position; false when missing.
    bool FindParam(const wchar_t* name);

    std::unique_ptr<COXMarkup> m_pXML;
};
