// The process-wide cookie store.
#include "OrvoNetLib/HttpCookieStore.h"

#include <mutex>

#include "OrvoNetLib/HttpClient.h"

namespace {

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
            curl_share_setopt(m_share, CURLSHOPT_USERDATA, this);
            curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        }
    }
    static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
        static_cast<CookieStore*>(user)->m_locks[Index(data)].lock();
    }
    static void Unlock(CURL*, curl_lock_data data, void* user) {
        static_cast<CookieStore*>(user)->m_locks[Index(data)].unlock();
    }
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
    curl_easy_cleanup(handle);
}

}  // namespace HttpCookieStore

void CHttpClient::ClearSharedCookies() {
    HttpCookieStore::Clear();
}
