// OXKnownNames of OXKnownNames.h: an open-addressing table over a fixed list.
#include "OrvoCmnDll/markup/OXKnownNames.h"

#include <array>
#include <cstdint>
#include <cwchar>
#include <deque>
#include <span>

namespace {

// Lower case, as pages write them nearly always; the short names also in upper case, as older
// pages write them (a node's string of its own is a block even for a short name).
constexpr const wchar_t* kElementNames[] = {
    L"a",           L"b",        L"i",        L"p",
    L"q",           L"s",        L"u",        L"br",
    L"dd",          L"dl",       L"dt",       L"em",
    L"h1",          L"h2",       L"h3",       L"h4",
    L"h5",          L"h6",       L"hr",       L"li",
    L"ol",          L"rp",       L"rt",       L"td",
    L"th",          L"tr",       L"tt",       L"ul",
    L"bdi",         L"bdo",      L"big",      L"col",
    L"del",         L"dfn",      L"dir",      L"div",
    L"img",         L"ins",      L"kbd",      L"map",
    L"nav",         L"pre",      L"sub",      L"sup",
    L"svg",         L"var",      L"wbr",      L"xmp",
    L"g",           L"use",      L"A",        L"B",
    L"I",           L"P",        L"U",        L"BR",
    L"DD",          L"DL",       L"DT",       L"EM",
    L"H1",          L"H2",       L"H3",       L"H4",
    L"H5",          L"H6",       L"HR",       L"LI",
    L"OL",          L"TD",       L"TH",       L"TR",
    L"UL",          L"DIV",      L"IMG",      L"PRE",
    L"SUB",         L"SUP",      L"abbr",     L"acronym",
    L"address",     L"applet",   L"area",     L"article",
    L"aside",       L"audio",    L"base",     L"basefont",
    L"blockquote",  L"body",     L"button",   L"canvas",
    L"caption",     L"center",   L"cite",     L"code",
    L"colgroup",    L"data",     L"datalist", L"details",
    L"dialog",      L"embed",    L"fieldset", L"figcaption",
    L"figure",      L"font",     L"footer",   L"form",
    L"frame",       L"frameset", L"head",     L"header",
    L"hgroup",      L"html",     L"iframe",   L"input",
    L"isindex",     L"label",    L"legend",   L"link",
    L"main",        L"mark",     L"menu",     L"meta",
    L"meter",       L"noframes", L"noscript", L"object",
    L"optgroup",    L"option",   L"output",   L"param",
    L"path",        L"picture",  L"progress", L"samp",
    L"script",      L"section",  L"select",   L"slot",
    L"small",       L"source",   L"span",     L"strike",
    L"strong",      L"style",    L"summary",  L"table",
    L"tbody",       L"template", L"textarea", L"tfoot",
    L"thead",       L"time",     L"title",    L"track",
    L"video",       L"circle",   L"defs",     L"symbol",
    L"rect",        L"polygon",  L"clippath", L"lineargradient",
    L"stop",        L"item",     L"channel",  L"link",
    L"description", L"pubdate",  L"guid",     L"category",
};
// These names share one table with the element names, so "style" and "title", which are both, are
// found although they stand only in the list above. Lookup minds case, which is why "viewbox" and
// "viewBox" each have an entry.
constexpr const wchar_t* kAttributeNames[] = {
    L"alt",
    L"cx",
    L"cy",
    L"d",
    L"dx",
    L"dy",
    L"for",
    L"id",
    L"max",
    L"min",
    L"r",
    L"rel",
    L"rx",
    L"ry",
    L"src",
    L"x",
    L"x1",
    L"x2",
    L"y",
    L"y1",
    L"y2",
    L"accept",
    L"action",
    L"align",
    L"allow",
    L"allowfullscreen",
    L"aria-controls",
    L"aria-describedby",
    L"aria-expanded",
    L"aria-haspopup",
    L"aria-hidden",
    L"aria-label",
    L"aria-labelledby",
    L"aria-live",
    L"async",
    L"autocomplete",
    L"bgcolor",
    L"border",
    L"cellpadding",
    L"cellspacing",
    L"charset",
    L"checked",
    L"class",
    L"clip-rule",
    L"color",
    L"cols",
    L"colspan",
    L"content",
    L"crossorigin",
    L"data-id",
    L"data-src",
    L"data-srcset",
    L"data-type",
    L"datetime",
    L"decoding",
    L"defer",
    L"disabled",
    L"download",
    L"draggable",
    L"enctype",
    L"face",
    L"fetchpriority",
    L"fill",
    L"fill-rule",
    L"focusable",
    L"frameborder",
    L"headers",
    L"height",
    L"hidden",
    L"href",
    L"hreflang",
    L"http-equiv",
    L"integrity",
    L"itemid",
    L"itemprop",
    L"itemscope",
    L"itemtype",
    L"lang",
    L"loading",
    L"media",
    L"method",
    L"name",
    L"nonce",
    L"onclick",
    L"onerror",
    L"onload",
    L"placeholder",
    L"poster",
    L"preload",
    L"property",
    L"readonly",
    L"referrerpolicy",
    L"role",
    L"rows",
    L"rowspan",
    L"sandbox",
    L"scope",
    L"scrolling",
    L"selected",
    L"size",
    L"sizes",
    L"srcset",
    L"stroke",
    L"stroke-width",
    L"tabindex",
    L"target",
    L"type",
    L"valign",
    L"value",
    L"version",
    L"viewbox",
    L"viewBox",
    L"width",
    L"xmlns",
    L"xmlns:xlink",
    L"xlink:href",
    L"xml:lang",
};

// Holds the strings in m_names and finds them through m_slots, an array of pointers probed one
// slot after another. It is filled by the constructor alone, and Find changes nothing, so a built
// table can be read by several threads at once.
class NameTable {
public:
    // The member initialisers have already set the slots to null when this body runs, which
    // matters because Add probes them from the first name on.
    NameTable() {
        for (const auto& names : {std::span<const wchar_t* const>(kElementNames),
                                  std::span<const wchar_t* const>(kAttributeNames)}) {
            for (const wchar_t* name : names)
                Add(name);
        }
    }

    const CString* Find(std::wstring_view name) const {
        // Turns away empty and overlong names before the work of hashing them.
        if (name.size() < kShortest || name.size() > kLongest)
            return nullptr;
        // Starts at the slot the hash picks and steps on, wrapping from 511 to 0, until the name
        // or an empty slot turns up. An empty slot proves the name absent, because Add would have
        // filled it. The loop therefore needs at least one slot to stay empty.
        for (size_t slot = Hash(name) & (kSlots - 1);; slot = (slot + 1) & (kSlots - 1)) {
            const CString* known = m_slots[slot];
            if (!known)
                return nullptr;
            // The length is compared first, so that the memory comparison stays within both
            // strings and "col" does not match "cols". The view need not end in a null character.
            if (static_cast<size_t>(known->GetLength()) == name.size() &&
                std::wmemcmp(known->GetString(), name.data(), name.size()) == 0)
                return known;
        }
    }

private:
    void Add(const wchar_t* name) {
        const std::wstring_view view(name);
        // A name listed twice, as "link" is among the elements, is stored once; a second copy
        // would take a slot that no lookup reaches.
        if (Find(view))
            return;
        m_names.emplace_back(view);
        size_t slot = Hash(view) & (kSlots - 1);
        while (m_slots[slot])
            slot = (slot + 1) & (kSlots - 1);
        // The slot keeps the address of the deque's own string, which is the pointer Find hands
        // out.
        m_slots[slot] = &m_names.back();
    }

    // Must be a power of two, since the mask kSlots - 1 replaces a division, and must stay above
    // the number of names. The two lists hold fewer than 300, so probes end soon; raise this
    // before the lists come near it, or a lookup of an absent name would not end.
    static constexpr size_t kSlots = 512;
    static constexpr size_t kShortest = 1;
    // At least the length of the longest listed name. A longer one could still be added, but Find
    // would turn it away by length and nodes would not share it.
    static constexpr size_t kLongest = 20;

    // Mixes in one character at a time with unsigned arithmetic that wraps by definition. The last
    // shift folds high bits into the low ones, because only the low nine bits choose among the 512
    // slots.
    static size_t Hash(std::wstring_view name) {
        std::uint32_t hash = 2166136261u;
        for (const wchar_t c : name)
            hash = (hash ^ static_cast<std::uint32_t>(c)) * 16777619u;
        return hash ^ (hash >> 15);
    }

    // A deque, so that the strings never move.
    std::deque<CString> m_names;
    std::array<const CString*, kSlots> m_slots{};
};

}  // namespace

namespace OXKnownNames {

const CString* Find(std::wstring_view name) {
    // Built on the first call; the language makes other threads that arrive meanwhile wait until
    // the constructor is done. After that a lookup takes no lock of its own on the table.
    static const NameTable table;
    return table.Find(name);
}

}  // namespace OXKnownNames
