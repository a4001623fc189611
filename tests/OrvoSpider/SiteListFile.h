// SiteListFile: the bytes of a site-list file (".dat") for the restore tests.
#pragma once

#include <cstdint>
#include <string>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/String.h"

// A site-list file: the count, then four texts per entry (GB18030 bytes behind int32 lengths).
class SiteListFile {
public:
    explicit SiteListFile(std::int32_t count) { Int(count); }
    SiteListFile& Entry(const CString& url, const CString& name, const CString& item) {
        COXObject site;
        site.SetAt(L"fldSiteUrl", url);
        site.SetAt(L"fldSiteName", name);
        site.SetAt(L"fldDefaultAuthor", L"作者");
        site.SetAt(L"fldDefaultSource", L"来源");
        COXObject channel;
        channel.SetAt(L"fldItemName", item);
        Text(site.ToXML());
        Text(L"second");
        Text(channel.ToXML());
        Text(L"fourth");
        return *this;
    }
    SiteListFile& Int(std::int32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>((static_cast<std::uint32_t>(value) >> (8 * i)) & 0xff);
        return *this;
    }
    SiteListFile& Text(const CString& text) {
        CStringA ansi = text.ToAnsi();
        Int(ansi.GetLength());
        bytes.append(ansi.GetString(), static_cast<size_t>(ansi.GetLength()));
        return *this;
    }
    std::string bytes;
};
