/*
 * Translates entity names into characters and characters back into names. A lookup tries the names
 * set at run time first and then passes the name to the COXHtmlEntity reader, so a set name takes
 * precedence over a listed one. GetEntity adds only the emptying of value to FindEntity. The way
 * back uses a small table of its own and does not see names that were set.
 */
#include "OrvoCmnDll/markup/OXParserEntity.h"

#include <string>

#include "OrvoCmnDll/markup/OXHtmlEntity.h"
#include "OrvoPlatform/core/AsciiCase.h"

COXParserEntity glbParserEntity;

namespace {

struct EntityEntry {
    const wchar_t* name;
    wchar_t value;
};

// The names GetCharEntity writes, in the order they are preferred; the blank is written as
// nbsp, as the references read it.
constexpr EntityEntry kWrittenNames[] = {
    {L"quot", 0x0022},   {L"amp", 0x0026},    {L"lt", 0x003C},    {L"gt", 0x003E},     {L"nbsp", 0x0020},
    {L"iexcl", 0x00A1},  {L"cent", 0x00A2},   {L"pound", 0x00A3}, {L"curren", 0x00A4}, {L"yen", 0x00A5},
    {L"brvbar", 0x00A6}, {L"sect", 0x00A7},   {L"uml", 0x00A8},   {L"copy", 0x00A9},   {L"ordf", 0x00AA},
    {L"laquo", 0x00AB},  {L"reg", 0x00AE},    {L"para", 0x00B6},  {L"raquo", 0x00BB},  {L"iquest", 0x00BF},
    {L"ndash", 0x2013},  {L"mdash", 0x2014},  {L"lsquo", 0x2018}, {L"rsquo", 0x2019},  {L"sbquo", 0x201A},
    {L"ldquo", 0x201C},  {L"rdquo", 0x201D},  {L"bull", 0x2022},  {L"hellip", 0x2026}, {L"euro", 0x20AC},
    {L"trade", 0x2122},  {L"middot", 0x00B7},
};

// Folds ASCII letters only. SetEntity and FindEntity both build their keys here, so they must keep
// sharing it or set names would no longer be found.
CString LowerName(const CString& name) {
    CString lower(name);
    for (wchar_t& c : lower.str())
        c = AsciiLower(c);
    return lower;
}

}  // namespace

COXParserEntity::COXParserEntity() {
    LoadParserEntity();
}

COXParserEntity::~COXParserEntity() = default;

void COXParserEntity::LoadParserEntity() {
    // The list of HTML is compiled in (COXHtmlEntity); the map holds only names set later.
}

void COXParserEntity::SetEntity(const CString& name, const CString& value) {
    if (!name.IsEmpty() && !value.IsEmpty())
        SetAt(LowerName(name).GetString(), value.GetString());
}

int COXParserEntity::GetEntity(const CString& name, CString& value) const {
    if (name.IsEmpty())
        return 0;
    value.Empty();
    return FindEntity(name.view(), &value) ? 1 : 0;
}

bool COXParserEntity::FindEntity(std::wstring_view name, CString* value) const {
    if (name.empty())
        return false;
    // With no names set, the lower-cased copy of the name is not built.
    if (GetCount() > 0) {
        if (const CString* set = PLookup<const wchar_t*>(LowerName(CString(name)).GetString())) {
            if (value)
                *value = *set;
            return true;
        }
    }
    // The name as a whole reference: "name;" or "#number;".
    std::wstring reference(name);
    reference += L';';
    std::wstring chars;
    // The reader has to consume the whole string: "amp" becomes "amp;", and any result other than
    // 4 means the name is not a complete reference.
    if (COXHtmlEntity::ReadReference(reference, 0, chars) != reference.size())
        return false;
    if (value)
        *value = CString(std::move(chars));
    return true;
}

// The first entry with the character wins, so table order matters if a value is listed twice.
const wchar_t* COXParserEntity::NameOfChar(wchar_t c) {
    for (const EntityEntry& e : kWrittenNames)
        if (e.value == c)
            return e.name;
    return nullptr;
}
