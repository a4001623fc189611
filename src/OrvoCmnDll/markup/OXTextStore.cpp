// COXTextStore of OXTextStore.h.
#include "OrvoCmnDll/markup/OXTextStore.h"

#include <algorithm>
#include <array>

#include "OrvoPlatform/core/Sanitizer.h"

namespace {

// Sanitizer builds keep no block, so that a view kept past its tree is caught.
constexpr bool kKept = !kAddressSanitized;
// What one thread keeps at most: the short texts of a large page.
constexpr std::size_t kKeptBlocks = 32;

// A thread's kept blocks: plain data, so that reaching them costs no guard.
struct KeptBlocks {
    enum State { kUnused, kActive, kGone };
    std::array<wchar_t*, kKeptBlocks> blocks;
    std::size_t count;
    State state;
};

[[gnu::tls_model("initial-exec")]] thread_local KeptBlocks t_kept;

// Frees the thread's kept blocks when it ends; blocks freed after that go to the heap.
struct KeptOwner {
    bool armed = false;
    ~KeptOwner() {
        t_kept.state = KeptBlocks::kGone;
        for (std::size_t i = 0; i < t_kept.count; ++i)
            delete[] t_kept.blocks[i];
        t_kept.count = 0;
    }
};

[[gnu::tls_model("initial-exec")]] thread_local KeptOwner t_keptOwner;

KeptBlocks* Kept() {
    KeptBlocks& kept = t_kept;
    if (!kKept || kept.state == KeptBlocks::kGone)
        return nullptr;
    if (kept.state == KeptBlocks::kUnused) {
        t_keptOwner.armed = true;
        kept.state = KeptBlocks::kActive;
    }
    return &kept;
}

void FreeBlock(wchar_t* block) noexcept {
    KeptBlocks* kept = Kept();
    if (kept && kept->count < kKeptBlocks)
        kept->blocks[kept->count++] = block;
    else
        delete[] block;
}

}  // namespace

COXTextStore::~COXTextStore() {
    for (wchar_t* block : m_blocks)
        FreeBlock(block);
}

void COXTextStore::NewBlock() {
    // Room for the block first, so that it is never lost.
    if (m_blocks.size() == m_blocks.capacity())
        m_blocks.reserve(std::max<std::size_t>(8, 2 * m_blocks.size()));
    KeptBlocks* kept = Kept();
    wchar_t* block = kept && kept->count ? kept->blocks[--kept->count] : new wchar_t[kBlock];
    m_blocks.push_back(block);
    m_pNext = block;
    m_nLeft = kBlock;
}

void COXTextStore::Clear() {
    // Sanitizer builds free every block, so that a view kept past its tree is caught.
    if (m_blocks.empty() || kAddressSanitized) {
        for (wchar_t* block : m_blocks)
            FreeBlock(block);
        m_blocks.clear();
        m_pNext = nullptr;
        m_nLeft = 0;
        return;
    }
    for (std::size_t i = 1; i < m_blocks.size(); ++i)
        FreeBlock(m_blocks[i]);
    m_blocks.resize(1);
    m_pNext = m_blocks.front();
    m_nLeft = kBlock;
}
