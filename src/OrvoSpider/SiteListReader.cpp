// The site-list file's entries from its bytes.
#include "OrvoSpider/SiteListReader.h"

#include <cstdint>
#include <string_view>

namespace SpiderClient {

namespace {

class ByteCursor {
public:
    explicit ByteCursor(std::string_view bytes) : m_bytes(bytes) {}
    // The next int32 (little-endian); false at the end.
    bool ReadInt(std::int32_t& value) {
        if (m_bytes.size() - m_at < 4)
            return false;
        std::uint32_t raw = 0;
        for (int i = 3; i >= 0; --i)
            raw = (raw << 8) | static_cast<unsigned char>(m_bytes[m_at + static_cast<size_t>(i)]);
        value = static_cast<std::int32_t>(raw);
        m_at += 4;
        return true;
    }
    // The next text, decoded from the ANSI code page; false when its length is negative or runs
    // past the end.
    bool ReadText(CString& text) {
        std::int32_t length = 0;
        if (!ReadInt(length) || length < 0 || static_cast<size_t>(length) > m_bytes.size() - m_at)
            return false;
        text = CString::FromAnsi(m_bytes.substr(m_at, static_cast<size_t>(length)));
        m_at += static_cast<size_t>(length);
        return true;
    }

private:
    std::string_view m_bytes;
    size_t m_at = 0;
};

}  // namespace

int CSiteListReader::Read(const CStringA& bytes, CArray<SITELISTENTRY>& entries) {
    entries.RemoveAll();
    ByteCursor cursor(std::string_view(bytes.GetString(), static_cast<size_t>(bytes.GetLength())));
    std::int32_t count = 0;
    if (!cursor.ReadInt(count) || count < 0)
        return 0;
    for (std::int32_t i = 0; i < count; ++i) {
        SITELISTENTRY entry;
        CString skipped;
        const bool whole = cursor.ReadText(entry.strSite) && cursor.ReadText(skipped) &&
                           cursor.ReadText(entry.strItem) && cursor.ReadText(skipped);
        if (!entry.strSite.IsEmpty() || !entry.strItem.IsEmpty())
            entries.Add(entry);
        if (!whole)
            break;
    }
    return count;
}

}  // namespace SpiderClient
