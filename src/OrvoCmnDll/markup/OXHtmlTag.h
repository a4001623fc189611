// COXHtmlTag: the fixed table of HTML tags with their class flags and text-modifier masks, from
// which the HTML parser and the text writers decide what enters a tree, which end tags may be
// missing and where lines break. The one instance glbHtmlTagTable is built when the library
// loads and only read afterwards, so any number of threads may read it at once.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/WinTypes.h"

class COXHtmlTag {
public:
    struct _tagTagDescriptor {
        const wchar_t* name;  // upper case, constant
        DWORD flags;
        DWORD mask;  // text-modifier mask; non-zero for tags that style the text inside them
    };

    // Class flags.
    enum : DWORD {
        OX_TAG_BLOCK = 0x001,
        OX_TAG_OPTIONAL_END = 0x002,
        OX_TAG_EMPTY = 0x004,
        OX_TAG_SECTION = 0x008,
        OX_TAG_CAN_CENTER = 0x010,
        OX_TAG_HEAD = 0x020,
        OX_TAG_IGNORE = 0x040,
        OX_TAG_URL_LINK = 0x080,
        OX_TAG_HTML_LINE = 0x100,
        OX_TAG_TEXT_LINE = 0x200,
        OX_TAG_SAME_TO_PREV = 0x400,
    };

    // The table, loaded.
    COXHtmlTag();
    ~COXHtmlTag();
    COXHtmlTag(const COXHtmlTag&) = delete;
    COXHtmlTag& operator=(const COXHtmlTag&) = delete;

    // The descriptor of a tag name in any case; null for a name not in the table. Valid while
    // the table lives.
    const _tagTagDescriptor* GetTagDescriptor(const wchar_t* name) const;

    // 1 when the flag is set; 0 for a null descriptor.
    static int IsEmptyTag(const _tagTagDescriptor* tag) { return Has(tag, OX_TAG_EMPTY, 0); }
    static int IsOptionalEndTag(const _tagTagDescriptor* tag) { return Has(tag, OX_TAG_OPTIONAL_END, 0); }
    static int IsSectionTag(const _tagTagDescriptor* tag) { return Has(tag, OX_TAG_SECTION, 0); }
    static int IsBlockTag(const _tagTagDescriptor* tag) { return Has(tag, OX_TAG_BLOCK, 0); }
    static int IsHeadTag(const _tagTagDescriptor* tag) { return Has(tag, OX_TAG_HEAD, 0); }
    static int CanCenter(const _tagTagDescriptor* tag) { return Has(tag, OX_TAG_CAN_CENTER, 0); }
    static int IsTagCanSameToPrev(const _tagTagDescriptor* tag) { return Has(tag, OX_TAG_SAME_TO_PREV, 0); }
    // 1 when the flag is set; 1 for a null descriptor too (an unknown tag is left out, counts
    // as a link tag and breaks lines in both writers).
    static int CanIgnoreTag(const _tagTagDescriptor* tag) { return Has(tag, OX_TAG_IGNORE, 1); }
    static int IsUrlLinkTag(const _tagTagDescriptor* tag) { return Has(tag, OX_TAG_URL_LINK, 1); }
    static int IsHtmlLineTag(const _tagTagDescriptor* tag) { return Has(tag, OX_TAG_HTML_LINE, 1); }
    static int IsTextLineTag(const _tagTagDescriptor* tag) { return Has(tag, OX_TAG_TEXT_LINE, 1); }
    // 1 when the mask is non-zero; 0 for a null descriptor.
    static int IsTextModifier(const _tagTagDescriptor* tag) { return tag && tag->mask ? 1 : 0; }

    // The same predicates on GetTagDescriptor(name).
    int IsEmptyTag(const wchar_t* name) const { return IsEmptyTag(GetTagDescriptor(name)); }
    int IsOptionalEndTag(const wchar_t* name) const { return IsOptionalEndTag(GetTagDescriptor(name)); }
    int IsSectionTag(const wchar_t* name) const { return IsSectionTag(GetTagDescriptor(name)); }
    int IsBlockTag(const wchar_t* name) const { return IsBlockTag(GetTagDescriptor(name)); }
    int IsHeadTag(const wchar_t* name) const { return IsHeadTag(GetTagDescriptor(name)); }
    int CanCenter(const wchar_t* name) const { return CanCenter(GetTagDescriptor(name)); }
    int IsTagCanSameToPrev(const wchar_t* name) const { return IsTagCanSameToPrev(GetTagDescriptor(name)); }
    int IsIgnoreParseTag(const wchar_t* name) const { return CanIgnoreTag(GetTagDescriptor(name)); }
    int IsUrlLinkTag(const wchar_t* name) const { return IsUrlLinkTag(GetTagDescriptor(name)); }
    int IsHtmlLineTag(const wchar_t* name) const { return IsHtmlLineTag(GetTagDescriptor(name)); }
    int IsTextLineTag(const wchar_t* name) const { return IsTextLineTag(GetTagDescriptor(name)); }
    int IsTextModifier(const wchar_t* name) const { return IsTextModifier(GetTagDescriptor(name)); }

protected:
    // Adds the table's rows in order.
    void LoadHtmlTagDescriptor();
    // A new descriptor appended to the list and stored under the lower-cased name.
    void AddHtmlTagDescriptor(const wchar_t* name, DWORD flags, DWORD mask);
    // Deletes every descriptor and empties the map.
    void ReleaseHtmlTagDescriptor();

private:
    static int Has(const _tagTagDescriptor* tag, DWORD flag, int ifNull) {
        return tag ? ((tag->flags & flag) ? 1 : 0) : ifNull;
    }

    // Open addressing over a hash of the lower-cased name: the lookup of every tag the parsers
    // read, kept free of allocation.
    static constexpr size_t kSlots = 256;
    static size_t Hash(const wchar_t* lower, size_t length);

    CMapStringToPtr m_map;
    std::vector<std::unique_ptr<_tagTagDescriptor>> m_list;
    std::array<const _tagTagDescriptor*, kSlots> m_slots{};
};

extern COXHtmlTag glbHtmlTagTable;
