// Response decoding on any input: a header block and body bytes to page text, then the META
// refresh check, the Location and status helpers on the results. The input is the header
// block (ANSI bytes) up to the first blank line, and the body after it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "OrvoNetLib/HttpBodyDecoder.h"
#include "OrvoNetLib/HttpClient.h"
#include "OrvoPlatform/core/CodePage.h"

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t blank = input.find("\r\n\r\n");
    std::string_view head = input.substr(0, blank == std::string_view::npos ? input.size() : blank + 4);
    std::string body(blank == std::string_view::npos ? std::string_view() : input.substr(blank + 4));
    CString headers(AnsiToWide(head));

    constexpr long long kLimit = 1 << 20;
    CString text;
    if (CHttpBodyDecoder::DecodeResponse(headers, body, kLimit, text))
        Check(text.GetLength() <= static_cast<int>(kLimit));
    else
        Check(text.IsEmpty());

    CHttpClient client;
    CHttpClient::VisitedMap visited;
    visited.SetAt(L"http://127.0.0.1/page", 1);
    CString target;
    if (client.CheckHtmlIsRefresh(L"http://127.0.0.1/page", text, headers, CString(), target, visited))
        Check(!target.IsEmpty());
    CString location = client.GetLocationUrl(headers), url = L"http://127.0.0.1/dir/page";
    client.IsUrlLocation(location, url);
    Check(client.GetResponseCode(headers.SpanExcluding(L"\r\n")) >= 0);
    CString lines = headers;
    client.GetRequestHeaderLine(lines, L"Referer");
    Check(lines.GetLength() <= headers.GetLength());
    return 0;
}
