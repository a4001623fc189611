// COXRowReader: the part the row readers share (COXXMLReader, COXDbReader): the end flag,
// Release, no copies, and the typed values read from GetStringValue: the leading decimal number
// of the text (saturating), 0 for a missing field or at the end.
#pragma once

#include "OrvoCmnDll/markup/IReader.h"
#include "OrvoPlatform/core/Number.h"
#include "OrvoPlatform/core/Object.h"

template <class Interface>
class COXRowReader : public Interface, public CObject {
public:
    COXRowReader(const COXRowReader&) = delete;
    COXRowReader& operator=(const COXRowReader&) = delete;

    int End() override { return m_bEnd; }
    // Destroys this object.
    void Release() override { delete this; }
    int GetBoolValue(const wchar_t* field) override { return GetIntValue(field); }
    int GetIntValue(const wchar_t* field) override {
        return TextToInt(this->GetStringValue(field).GetString());
    }
    double GetDoubleValue(const wchar_t* field) override {
        return TextToDouble(this->GetStringValue(field).GetString());
    }
    float GetFloatValue(const wchar_t* field) override { return static_cast<float>(GetDoubleValue(field)); }

protected:
    COXRowReader() = default;

    int m_bEnd = 1;  // 1 when no row is current
};
