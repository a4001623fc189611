// The cookie store that every HTTP client of the process shares: one libcurl share handle with
// its locks, made on first use (libcurl's global start included) and never destroyed, since easy
// handles of late threads may still hold it at exit. Internal to the HTTP client; thread-safe.
#pragma once

#include <curl/curl.h>

#include <string_view>

namespace HttpCookieStore {

// The share handle to set on every easy handle, or null when libcurl cannot make one.
CURLSH* Share();
// Forgets every cookie of the store.
void Clear();
// Adds Netscape cookie lines (CHttpClient::AddSharedCookies); false when a line was left out.
bool Add(std::string_view lines);

}  // namespace HttpCookieStore
