/*
 * Keeps a column description entirely in the inherited property bag: each setter writes one named
 * entry and its getter reads under the same literal, so a key changed on one side alone would cut
 * the getter off from the stored value.
 */
#include "OrvoCmnDll/foundation/OXField.h"

COXField::COXField() = default;
// The class adds no data members, so copying the base copies the whole description.
COXField::COXField(const COXField& other) = default;
COXField& COXField::operator=(const COXField& other) = default;
COXField::~COXField() = default;

void COXField::SetFieldName(CString name) {
    SetParamValue(L"FieldName", name);
}
const wchar_t* COXField::GetFieldName() {
    return GetStringValue(L"FieldName", CString());
}
void COXField::SetFieldType(int type) {
    SetParamValue(L"FieldType", type);
}
int COXField::GetFieldType() {
    return GetIntValue(L"FieldType", 0);
}
void COXField::SetFieldSize(int size) {
    SetParamValue(L"FieldSize", size);
}
int COXField::GetFieldSize() {
    return GetIntValue(L"FieldSize", 0);
}
// The integer is passed on as given, not reduced to 0 or 1.
void COXField::SetNotNullFlag(int flag) {
    SetParamValue(L"NotNullFlag", flag);
}
int COXField::GetNotNullFlag() {
    return GetIntValue(L"NotNullFlag", 0);
}
void COXField::SetPrimaryFlag(int flag) {
    SetParamValue(L"PrimaryFlag", flag);
}
int COXField::GetPrimaryFlag() {
    return GetIntValue(L"PrimaryFlag", 0);
}
void COXField::SetDefault(CString value) {
    SetParamValue(L"Default", value);
}
const wchar_t* COXField::GetDefault() {
    return GetStringValue(L"Default", CString());
}
