#include "OrvoCmnDll/markup/OXParserEntity.h"

#include <iterator>

#include "OrvoPlatform/core/AsciiCase.h"

COXParserEntity glbParserEntity;

namespace {

struct EntityEntry {
    const wchar_t* name;
    wchar_t value;
};

// The entities replaced in text, in the order they are stored. Every other HTML 4 name and
// every other numeric name stays as written. bull, euro and trade give the characters the
// names stand for (not the Windows-1252 byte values U+0095, U+0088, U+0099).
constexpr EntityEntry kEntities[] = {
    {L"quot", 0x0022},   {L"amp", 0x0026},   {L"lt", 0x003C},    {L"gt", 0x003E},     {L"nbsp", 0x0020},
    {L"iexcl", 0x0020},  {L"cent", 0xFFE0},  {L"pound", 0x00A3}, {L"curren", 0x00A4}, {L"yen", 0xFFE5},
    {L"brvbar", 0x007C}, {L"sect", 0x00A7},  {L"uml", 0x00A8},   {L"copy", 0x00A9},   {L"ordf", 0x0020},
    {L"laquo", 0x300A},  {L"reg", 0x00AE},   {L"para", 0x00B6},  {L"raquo", 0x300B},  {L"iquest", 0x00BF},
    {L"ndash", 0x002D},  {L"mdash", 0x2014}, {L"lsquo", 0x2018}, {L"rsquo", 0x2019},  {L"sbquo", 0x3001},
    {L"ldquo", 0x201C},  {L"rdquo", 0x201D}, {L"bull", 0x2022},  {L"hellip", 0x2026}, {L"euro", 0x20AC},
    {L"trade", 0x2122},  {L"#183", 0x00B7},  {L"#8212", 0x2014},
};

// Longer than any name in the table.
constexpr size_t kMaxNameLength = 15;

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
    for (const EntityEntry& e : kEntities)
        SetEntity(e.name, CString(e.value));
}

void COXParserEntity::SetEntity(const CString& name, const CString& value) {
    if (!name.IsEmpty() && !value.IsEmpty())
        SetAt(LowerName(name).GetString(), value.GetString());
}

int COXParserEntity::GetEntity(const CString& name, CString& value) const {
    if (name.IsEmpty())
        return 0;
    value.Empty();
    const CString* found = FindEntity(name.view());
    if (!found)
        return 0;
    value = *found;
    return 1;
}

const CString* COXParserEntity::FindEntity(std::wstring_view name) const {
    if (name.empty() || name.size() > kMaxNameLength)
        return nullptr;
    wchar_t lower[kMaxNameLength + 1];
    for (size_t i = 0; i < name.size(); ++i)
        lower[i] = AsciiLower(name[i]);
    lower[name.size()] = 0;
    return PLookup<const wchar_t*>(lower);
}

const wchar_t* COXParserEntity::NameOfChar(wchar_t c) {
    for (const EntityEntry& e : kEntities)
        if (e.value == c)
            return e.name;
    return nullptr;
}
