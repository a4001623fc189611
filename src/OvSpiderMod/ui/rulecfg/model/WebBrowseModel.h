// The rules of the embedded browser's dialogs, without a browser: the browse dialog's options and
// when an address closes it, the form a page script reports when it is posted and the post data
// made of it, the auto log-on's page test and its form-filling script, the check-code dialog's
// picture download, and the cookie lines handed to the HTTP client's shared store. Headless;
// the functions work on their arguments only (the download writes "apptmp/checkcode.bmp").
#pragma once

#include <ctime>
#include <vector>

#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

class IOXSpiderSite;

namespace SpiderRuleCfg {

// A text of section "SPIDERCLIENT_<word>" ("ID_<word>_<key>").
CString WebDialogText(const wchar_t* word, const wchar_t* key, const wchar_t* defaultText);

// ---- The browse dialog.
struct BrowseOptions {
    CString address;
    CString closeText;
    int closeOnAddress = 0;
    int width = -1;  // applied when both are above 0
    int height = -1;
    int closeSeconds = 0;  // above 0: the dialog ends with OK after that many seconds

    // The options of "ExecuteHtml": a close text that is not empty also closes on the address,
    // in a 1 x 1 dialog, after 8 seconds at the latest.
    static BrowseOptions ForExecuteHtml(const CString& address, const CString& closeText);
    // Whether a completed or failed navigation to address ends the dialog: only when closing on
    // the address, and then when the close text is empty or occurs in it (case-sensitive).
    bool ClosesAt(const CString& completedAddress) const;
};

// ---- The form a page reports when it is submitted (the injected capture script's message).
struct CapturedForm {
    CString action;   // the absolute address the form posts to
    CString method;   // lower case
    CString charset;  // the page's character set
    std::vector<std::pair<CString, CString>> fields;

    // Reads the script's message (JSON: action, method, charset, fields as [name, value] pairs,
    // at most 1000); false for text that is no such message.
    bool Parse(const CString& message);
    bool IsPost() const { return method == L"post"; }
    // "name=value" pairs joined by "&", each name and value percent-encoded in the page's
    // character set (COXStringEncoder::URLEncode), in the form's order, duplicates kept.
    CString PostData() const;
};

// The capture script: reports every form submission (the submit event and form.submit()) to the
// script message handler of that name.
CString FormCaptureScript(const wchar_t* handlerName);

// ---- The auto log-on.
// Whether a completed document is the log-on page (address equal without case; an address that
// differs by the trailing "/" a browser adds to a bare host is the same page).
bool IsLogonPageAddress(const CString& documentAddress, const CString& logonAddress);

// The outcome of the form-filling script.
enum FillResult {
    kFillSubmitted = 0,
    kFillNoDocument = 1,
    kFillNoForms = 2,
    kFillNoElements = 3,
    kFillNoSubmit = 4,
};
// The form-filling script: a fixed text of the program whose last expression is the outcome's
// number as text; the names and values are passed as JSON strings. The user name goes into every
// input of that name, the password only into an input of type "password" of that name; the
// element named or identified by submitName is clicked when it is the only one.
CString FillFormScript(const CString& userField, const CString& passwordField, const CString& submitName,
                       const CString& user, const CString& password);
// The outcome of the script's answer; kFillNoDocument for an answer that is no outcome.
FillResult ReadFillResult(const CString& answer);
// The error line of a failed fill; empty for kFillSubmitted and kFillNoSubmit (no line).
CString FillErrorText(FillResult result);

// Text as a JSON string literal (quotes included); every character that could end the literal or
// the script around it is escaped.
CString JsonQuote(const CString& text);

// ---- Cookies of the browser for the HTTP client.
struct BrowserCookie {
    CString domain;  // a leading "." takes the subdomains as well
    CString path;
    CString name;
    CString value;
    bool secure = false;
    bool httpOnly = false;
    std::time_t expires = 0;  // 0: a session cookie
};
// One Netscape cookie-file line (no line end); empty for a cookie no line can carry (no domain
// or name, or a tab or line break in a field).
CStringA NetscapeCookieLine(const BrowserCookie& cookie);
// The lines of the cookies joined by LF, each cookie once (domain, path and name).
CStringA NetscapeCookieLines(const std::vector<BrowserCookie>& cookies);

// ---- The check-code dialog.
// Downloads the picture at address with the headers and post data to "apptmp/checkcode.bmp" of
// the application folder through the shared cookie store, with a site as it reads its pages (its
// proxies, its header lines after the headers); the file's path, empty when nothing came. A
// worker-thread call.
CString DownloadCheckCodePicture(const CString& address, const CString& headers, const CString& postData,
                                 IOXSpiderSite* site = nullptr);

}  // namespace SpiderRuleCfg
