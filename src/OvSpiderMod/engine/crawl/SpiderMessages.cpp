/*
 * Posts the spider's messages and frees their heap payloads by message number. The typed overloads
 * hand their pointer to one template, which gives ReleaseSpiderMessage to the post, so a message
 * that is never delivered can still free what it carries. The overload for plain numbers posts
 * without a release function.
 */
#include "OvSpiderMod/engine/crawl/SpiderMessages.h"

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/MessageTarget.h"
#include "OvSpiderMod/engine/download/OvWebDownloader.h"

// The message number alone decides the type lParam is cast back to, so a message posted with
// another payload type would be deleted as the wrong class. Messages whose lParam is a count reach
// the default and free nothing.
void ReleaseSpiderMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!lParam)
        return;
    switch (msg) {
        case WM_SPIDER_RUNSTATUS:
        case WM_SPIDER_SITEEVENT:
        case WM_SPIDER_SHEETCHANGE:
        case WM_SPIDER_RUNCOUNTS:
            delete reinterpret_cast<COXObject*>(lParam);
            break;
        case WM_SPIDER_STATUSTEXT:
        case WM_SPIDER_NEWRECORD:
            delete reinterpret_cast<CString*>(lParam);
            break;
        case WM_SPIDER_URLLOG:
            delete reinterpret_cast<SPIDERURLLOGINFO*>(lParam);
            break;
        case WM_SPIDER_DOWNLOADLOG:
            ReleaseDownloadLogPayload(msg, wParam, lParam);
            break;
        default:
            break;
    }
}

namespace {

template <class Payload>
int PostOwned(HWND window, UINT msg, WPARAM wParam, Payload* payload) {
    if (window && PostMessage(window, msg, wParam, reinterpret_cast<LPARAM>(payload), ReleaseSpiderMessage))
        return 1;
    delete payload;
    return 0;
}

}  // namespace

int PostSpiderMessage(HWND window, UINT msg, WPARAM wParam, COXObject* payload) {
    return PostOwned(window, msg, wParam, payload);
}

int PostSpiderMessage(HWND window, UINT msg, WPARAM wParam, CString* payload) {
    return PostOwned(window, msg, wParam, payload);
}

int PostSpiderMessage(HWND window, UINT msg, WPARAM wParam, SPIDERURLLOGINFO* payload) {
    return PostOwned(window, msg, wParam, payload);
}

int PostSpiderMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    return window && PostMessage(window, msg, wParam, lParam) ? 1 : 0;
}
