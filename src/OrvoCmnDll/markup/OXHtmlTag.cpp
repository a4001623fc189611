/*
 * Builds a table of HTML tag descriptors and finds them by name without regard to ASCII case. The
 * constructor copies the constant rows into heap descriptors owned by m_list, and m_map and
 * m_slots hold plain pointers to them. GetTagDescriptor lower-cases the name, hashes it and probes
 * m_slots linearly until it meets a match or an empty slot. Its inline hash must therefore give
 * the same slot as Hash, which placed the entries.
 */
#include "OrvoCmnDll/markup/OXHtmlTag.h"

#include "OrvoPlatform/core/AsciiCase.h"

COXHtmlTag glbHtmlTagTable;

namespace {

struct TagRow {
    const wchar_t* name;
    // OR of the OX_TAG_ bits: BR's 0x706 is SAME_TO_PREV 0x400, TEXT_LINE 0x200, HTML_LINE 0x100,
    // EMPTY 0x004 and OPTIONAL_END 0x002.
    DWORD flags;
    DWORD mask;
};

// Name, class flags and text-modifier mask, in load order.
constexpr TagRow kTags[] = {
    {L"HTML", 0x10B, 0},      {L"HEAD", 0x10B, 0},     {L"TITLE", 0x21, 0},    {L"BASE", 0xA7, 0},
    {L"LINK", 0x426, 0},      {L"META", 0x527, 0},     {L"SCRIPT", 0x5A1, 0},  {L"STYLE", 0x163, 0},
    {L"BODY", 0x10B, 0},      {L"FRAMESET", 0x441, 0}, {L"A", 0x482, 0},       {L"ABBR", 0, 0},
    {L"ACRONYM", 0, 0},       {L"ADDRESS", 0x11, 0},   {L"APPLET", 0x51, 0},   {L"AREA", 0x586, 0},
    {L"B", 0, 0x2},           {L"BASEFONT", 0x5, 0},   {L"BDO", 0, 0},         {L"BIG", 0, 0x1},
    {L"BLOCKQUOTE", 0x11, 0}, {L"BR", 0x706, 0},       {L"BUTTON", 0x11, 0},   {L"CAPTION", 0x11, 0},
    {L"CENTER", 0x1, 0x4},    {L"CITE", 0, 0x8},       {L"CODE", 0, 0x10},     {L"COL", 0x5, 0},
    {L"COLGROUP", 0x3, 0},    {L"DD", 0x3, 0},         {L"DEL", 0, 0x20},      {L"DFN", 0, 0},
    {L"DIR", 0x1, 0},         {L"DIV", 0x311, 0},      {L"DL", 0x1, 0},        {L"DT", 0x3, 0},
    {L"EM", 0, 0x40},         {L"EMBED", 0x2, 0},      {L"FIELDSET", 0x11, 0}, {L"FONT", 0, 0x1000000},
    {L"FORM", 0x51, 0},       {L"FRAME", 0x95, 0},     {L"H1", 0x711, 0},      {L"H2", 0x711, 0},
    {L"H3", 0x711, 0},        {L"H4", 0x711, 0},       {L"H5", 0x711, 0},      {L"H6", 0x711, 0},
    {L"HR", 0x707, 0},        {L"I", 0, 0x100},        {L"IFRAME", 0x411, 0},  {L"IMG", 0x496, 0},
    {L"INPUT", 0x455, 0},     {L"INS", 0, 0},          {L"ISINDEX", 0x44, 0},  {L"KBD", 0, 0x200},
    {L"LABEL", 0x11, 0},      {L"LEGEND", 0x11, 0},    {L"LI", 0x503, 0},      {L"MAP", 0x411, 0},
    {L"MENU", 0x411, 0},      {L"NOFRAMES", 0x1, 0},   {L"NOSCRIPT", 0x1, 0},  {L"OBJECT", 0x511, 0},
    {L"OL", 0x11, 0},         {L"OPTGROUP", 0, 0},     {L"OPTION", 0x502, 0},  {L"P", 0x713, 0},
    {L"PARAM", 0x406, 0},     {L"PRE", 0, 0x80},       {L"Q", 0x11, 0},        {L"S", 0, 0x2000},
    {L"SAMP", 0, 0x800},      {L"SELECT", 0x100, 0},   {L"SMALL", 0, 0x1000},  {L"SPAN", 0x3, 0},
    {L"STRIKE", 0, 0x2000},   {L"STRONG", 0, 0x4000},  {L"SUB", 0, 0x8000},    {L"SUP", 0, 0x10000},
    {L"TABLE", 0x711, 0},     {L"TBODY", 0x103, 0},    {L"TD", 0x503, 0},      {L"TEXTAREA", 0x440, 0},
    {L"TFOOT", 0x102, 0},     {L"TH", 0x102, 0},       {L"THEAD", 0x102, 0},   {L"TR", 0x703, 0},
    {L"TT", 0, 0x20000},      {L"U", 0x300, 0x40000},  {L"UL", 0x11, 0},       {L"VAR", 0, 0x80000},
};

// Longer than any name in the table.
constexpr size_t kMaxNameLength = 15;

}  // namespace

COXHtmlTag::COXHtmlTag() {
    LoadHtmlTagDescriptor();
}

COXHtmlTag::~COXHtmlTag() {
    ReleaseHtmlTagDescriptor();
}

void COXHtmlTag::LoadHtmlTagDescriptor() {
    for (const TagRow& row : kTags)
        AddHtmlTagDescriptor(row.name, row.flags, row.mask);
}

void COXHtmlTag::AddHtmlTagDescriptor(const wchar_t* name, DWORD flags, DWORD mask) {
    // Each descriptor has its own allocation, so its address stays valid when the vector grows.
    // Only the name pointer is stored, so the text must outlive the table, as the literals in
    // kTags do.
    m_list.push_back(std::make_unique<_tagTagDescriptor>(_tagTagDescriptor{name, flags, mask}));
    CString key(name);
    for (wchar_t& c : key.str())
        c = AsciiLower(c);
    m_map.SetAt(key.GetString(), m_list.back().get());
    size_t slot = Hash(key.GetString(), static_cast<size_t>(key.GetLength()));
    // Stops at a free slot or at the same name, so a repeated name replaces its earlier slot entry
    // instead of taking a second one.
    while (m_slots[slot] && CString(m_slots[slot]->name).CompareNoCase(name) != 0)
        slot = (slot + 1) % kSlots;
    m_slots[slot] = m_list.back().get();
}

// Expects text already lower-cased. "br" gives 2, then 2*31+98=160, then 160*31+114=5074, which is
// slot 210 of 256.
size_t COXHtmlTag::Hash(const wchar_t* lower, size_t length) {
    size_t hash = length;
    for (size_t i = 0; i < length; ++i)
        hash = hash * 31 + static_cast<size_t>(lower[i]);
    return hash % kSlots;
}

// The raw pointers go first, then the list that owns the descriptors. Pointers handed out earlier
// dangle after this.
void COXHtmlTag::ReleaseHtmlTagDescriptor() {
    m_map.RemoveAll();
    m_slots.fill(nullptr);
    m_list.clear();
}

const COXHtmlTag::_tagTagDescriptor* COXHtmlTag::GetTagDescriptor(const wchar_t* name) const {
    if (!name)
        return nullptr;
    wchar_t key[kMaxNameLength + 1];
    // Hash(key, n) in the same pass: n * 31^n plus the characters' own part, in the same
    // wrapping arithmetic.
    size_t n = 0, own = 0, power = 1;
    for (; name[n]; ++n) {
        // Tested before the write, so key keeps room for 15 characters and the terminator.
        if (n == kMaxNameLength)
            return nullptr;
        key[n] = AsciiLower(name[n]);
        own = own * 31 + static_cast<size_t>(key[n]);
        power *= 31;
    }
    key[n] = 0;
    // For "br", 2*961+3152=5074, the same slot 210 as Hash. An unknown name ends the loop only at
    // an empty slot, so the table must never fill all kSlots.
    for (size_t slot = (n * power + own) % kSlots;; slot = (slot + 1) % kSlots) {
        const _tagTagDescriptor* tag = m_slots[slot];
        if (!tag)
            return nullptr;
        size_t i = 0;
        while (i < n && AsciiLower(tag->name[i]) == key[i])
            ++i;
        // Both lengths must agree: without the terminator test, "b" would also match BR. It also
        // makes an empty name match no row.
        if (i == n && tag->name[n] == 0)
            return tag;
    }
}
