// COXTextStore of OXTextStore.h.
#include "OrvoCmnDll/markup/OXTextStore.h"

#include "OrvoPlatform/core/Sanitizer.h"

void COXTextStore::NewBlock() {
    m_blocks.push_back(std::make_unique_for_overwrite<wchar_t[]>(kBlock));
    m_pNext = m_blocks.back().get();
    m_nLeft = kBlock;
}

void COXTextStore::Clear() {
    // Sanitizer builds free every block, so that a view kept past its tree is caught.
    if (m_blocks.empty() || kAddressSanitized) {
        m_blocks.clear();
        m_pNext = nullptr;
        m_nLeft = 0;
        return;
    }
    m_blocks.resize(1);
    m_pNext = m_blocks.front().get();
    m_nLeft = kBlock;
}
