// The process-wide cookie store.
#include "OrvoNetLib/HttpCookieStore.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>

#include "OrvoNetLib/HttpClient.h"

namespace {

// Keeps one libcurl share handle for the process and lets callers empty it or load cookies into
// it. CookieStore builds the handle on first use and supplies the mutexes libcurl locks around it.
// Clear and Add reach the cookies through a short-lived easy handle attached to the share, and the
// two CHttpClient methods forward to them. Without a share or an easy handle, Clear does nothing
// and Add returns false.
class CookieStore {
public:
    static CookieStore& Instance() {
        static CookieStore* store = new CookieStore();
        return *store;
    }
    CURLSH* share() const { return m_share; }

private:
    CookieStore() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        m_share = curl_share_init();
        if (m_share) {
            curl_share_setopt(m_share, CURLSHOPT_LOCKFUNC, &CookieStore::Lock);
            curl_share_setopt(m_share, CURLSHOPT_UNLOCKFUNC, &CookieStore::Unlock);
            // libcurl hands this pointer back as user in Lock and Unlock, which are static and
            // have no other way to the mutexes.
            curl_share_setopt(m_share, CURLSHOPT_USERDATA, this);
            curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        }
    }
    // Each kind of data has its own mutex, so libcurl may hold two kinds at once. The access
    // argument is ignored: readers exclude each other too.
    static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
        static_cast<CookieStore*>(user)->m_locks[Index(data)].lock();
    }
    static void Unlock(CURL*, curl_lock_data data, void* user) {
        static_cast<CookieStore*>(user)->m_locks[Index(data)].unlock();
    }
    // An unknown kind falls back to mutex 0, in Lock and Unlock alike, so the pair still matches.
    static size_t Index(curl_lock_data data) {
        size_t index = static_cast<size_t>(data);
        return index < CURL_LOCK_DATA_LAST ? index : 0;
    }

    CURLSH* m_share = nullptr;
    std::mutex m_locks[CURL_LOCK_DATA_LAST];
};

}  // namespace

namespace HttpCookieStore {

CURLSH* Share() {
    return CookieStore::Instance().share();
}

void Clear() {
    CURLSH* share = Share();
    CURL* handle = share ? curl_easy_init() : nullptr;
    if (!handle)
        return;
    // An easy handle on the share reaches the shared cookies.
    curl_easy_setopt(handle, CURLOPT_SHARE, share);
    curl_easy_setopt(handle, CURLOPT_COOKIELIST, "ALL");
    // Frees only the easy handle; the share stays for the other clients.
    curl_easy_cleanup(handle);
}

// Lines are taken one by one: a refused line makes the result false, but the good lines before and
// after it stay in the store.
bool Add(std::string_view lines) {
    CURLSH* share = Share();
    CURL* handle = share ? curl_easy_init() : nullptr;
    if (!handle)
        return false;
    curl_easy_setopt(handle, CURLOPT_SHARE, share);
    bool all = true;
    while (!lines.empty()) {
        size_t end = lines.find('\n');
        std::string line(lines.substr(0, end));
        // For "a\nb" end is 1, so two characters go and "b" remains; the last line has no line
        // feed and takes all the rest.
        lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        // Seven fields, no control character but the six tabs: anything else would be read by
        // libcurl as another line form (a header, a command) or dropped without a word.
        const bool plain = std::none_of(line.begin(), line.end(), [](char c) {
            // Without the cast a byte from 0x80 up could be negative and count as a control
            // character.
            return c != '\t' && static_cast<unsigned char>(c) < 0x20;
        });
        if (!plain || std::count(line.begin(), line.end(), '\t') != 6 ||
            curl_easy_setopt(handle, CURLOPT_COOKIELIST, line.c_str()) != CURLE_OK)
            all = false;
    }
    curl_easy_cleanup(handle);
    return all;
}

}  // namespace HttpCookieStore

void CHttpClient::ClearSharedCookies() {
    HttpCookieStore::Clear();
}

// Gives 1 for empty text or blank lines too, provided a handle could be made.
int CHttpClient::AddSharedCookies(const CStringA& netscapeLines) {
    return HttpCookieStore::Add(netscapeLines.view()) ? 1 : 0;
}
