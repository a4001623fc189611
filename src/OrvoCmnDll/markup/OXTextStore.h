// COXTextStore: the short texts of one parse tree (raw start tags, attribute values, texts)
// copied into large blocks one after the other and freed together, so that a node views its
// text instead of holding a string of its own. The tree's nodes view it until they are freed;
// a node taken out of the tree copies its texts first (COXParserObject::OwnTexts). Blocks freed
// are kept on their thread (up to a bound) for the next tree's store.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

class COXTextStore {
public:
    // The longest text kept here; a longer one is a string of its node's own, so a long text
    // is never held twice (in a block and taken out of the tree).
    static constexpr std::size_t kLongest = 1024;

    // A copy of text (at most kLongest characters) that lives until Clear.
    std::wstring_view Keep(std::wstring_view text) {
        if (text.size() > m_nLeft)
            NewBlock();
        wchar_t* to = m_pNext;
        text.copy(to, text.size());
        m_pNext += text.size();
        m_nLeft -= text.size();
        return {to, text.size()};
    }
    COXTextStore() = default;
    COXTextStore(const COXTextStore&) = delete;
    COXTextStore& operator=(const COXTextStore&) = delete;
    ~COXTextStore();

    // Frees every copy; the first block stays for the next tree.
    void Clear();

private:
    static constexpr std::size_t kBlock = 8192;

    void NewBlock();

    std::vector<wchar_t*> m_blocks;
    wchar_t* m_pNext = nullptr;
    std::size_t m_nLeft = 0;
};
