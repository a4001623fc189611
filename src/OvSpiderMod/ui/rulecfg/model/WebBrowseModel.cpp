/*
 * Turns what the embedded browser's dialogs need into plain values and script text. For a
 * submitted form, FormCaptureScript yields the script whose JSON message CapturedForm::Parse reads
 * back, and PostData then builds a request body from the parsed fields. For the log-on,
 * IsLogonPageAddress recognises the page, FillFormScript builds the script for it, and
 * ReadFillResult and FillErrorText turn the answer into an outcome and an error line. Both scripts
 * take their variable parts through JsonQuote. Cookies become text lines, and the check-code
 * picture is the one thing written to disk.
 */
#include "OvSpiderMod/ui/rulecfg/model/WebBrowseModel.h"

#include <filesystem>
#include <memory>
#include <set>
#include <tuple>

#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXJsonParser.h"
#include "OrvoCmnDll/foundation/OXStringEncoder.h"
#include "OrvoNetLib/HttpClient.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"

namespace SpiderRuleCfg {

namespace {

// Bounds the loop in CapturedForm::Parse, since the message comes from a web page: of 1200
// reported fields the first 1000 are kept and the rest dropped without an error.
constexpr int kMaxFormFields = 1000;

// GetString hands over a char array that the caller has to free, hence the unique_ptr with the
// array form of delete; a null result becomes an empty string.
CString JsonText(COXJsonParser& reader, int index) {
    std::unique_ptr<char[]> text(reader.GetString(index));
    return text ? CString::FromUtf8(text.get()) : CString();
}

CString JsonText(COXJsonParser& reader, const char* name) {
    std::unique_ptr<char[]> text(reader.GetString(name));
    return text ? CString::FromUtf8(text.get()) : CString();
}

// Tabs separate the columns of a cookie line and line breaks separate the lines, so a field
// holding either would shift columns or start a second line.
bool HasLineBreakOrTab(const CString& text) {
    return text.FindOneOf(L"\t\r\n") >= 0;
}

}  // namespace

CString WebDialogText(const wchar_t* word, const wchar_t* key, const wchar_t* defaultText) {
    CString id;
    id.Format(L"ID_%s_%s", word, key);
    CString section;
    section.Format(L"SPIDERCLIENT_%s", word);
    return LookupLanguageText(id, defaultText, section);
}

BrowseOptions BrowseOptions::ForExecuteHtml(const CString& address, const CString& closeText) {
    BrowseOptions options;
    options.address = address;
    options.closeText = closeText;
    // Without a close text the defaults stay: ClosesAt then answers false for every address, the
    // size of -1 is not applied and no timer runs.
    if (!closeText.IsEmpty()) {
        options.closeOnAddress = 1;
        options.width = 1;
        options.height = 1;
        options.closeSeconds = 8;
    }
    return options;
}

bool BrowseOptions::ClosesAt(const CString& completedAddress) const {
    return closeOnAddress == 1 && (closeText.IsEmpty() || completedAddress.Find(closeText) >= 0);
}

// A message that is no JSON leaves the members as they were, while one with an empty action has
// already overwritten them when false is returned. Use the values only after true.
bool CapturedForm::Parse(const CString& message) {
    COXJsonParser reader;
    if (!reader.Parse(message.ToUtf8().GetString()))
        return false;
    COXJsonParser list = reader.GetChild("fields");
    action = JsonText(reader, "action");
    method = JsonText(reader, "method");
    method.MakeLower();
    charset = JsonText(reader, "charset");
    // Cleared so that parsing a second message into the same object does not append to the first
    // one's fields.
    fields.clear();
    for (int index = 0; index < kMaxFormFields; ++index) {
        COXJsonParser pair = list.GetChild(index);
        // The list's length is not asked for; the first index without a usable child ends it.
        if (!pair.IsReadyOnly())
            break;
        fields.emplace_back(JsonText(pair, 0), JsonText(pair, 1));
    }
    return !action.IsEmpty();
}

CString CapturedForm::PostData() const {
    CString text;
    for (const auto& [name, value] : fields) {
        // Testing the text is enough to spot the first pair, because each pair adds at least its
        // "=": an empty name and value followed by a=1 give "=&a=1".
        if (!text.IsEmpty())
            text += L"&";
        text += COXStringEncoder::URLEncode(name, 0, charset);
        text += L"=";
        text += COXStringEncoder::URLEncode(value, 0, charset);
    }
    return text;
}

// Two hooks are needed because form.submit() called from page code raises no submit event. The
// listener runs in the capture phase, so it reports before handlers on the form itself. The flag
// on window keeps a second injection into the same page from reporting everything twice, and the
// outer try keeps a failed report from disturbing the page's own submission.
CString FormCaptureScript(const wchar_t* handlerName) {
    // The clicked button's pair belongs to the submission. Where FormData rejects or ignores the
    // submitter argument, the pair is appended by hand, unless the data already has that name. A
    // file entry is reported by its file name, not its content.
    CString script(
        L"(function (handler) {\n"
        L"  if (window.__formCaptureHooked) return;\n"
        L"  window.__formCaptureHooked = true;\n"
        L"  function send(message) {\n"
        L"    var sink = (window.webkit && window.webkit.messageHandlers &&\n"
        L"                window.webkit.messageHandlers[handler]) || window[handler];\n"
        L"    if (sink) sink.postMessage(message);\n"
        L"  }\n"
        L"  function report(form, submitter) {\n"
        L"    try {\n"
        L"      var data;\n"
        L"      try { data = submitter ? new FormData(form, submitter) : new FormData(form); }\n"
        L"      catch (e) { data = new FormData(form); }\n"
        L"      var fields = [];\n"
        L"      data.forEach(function (value, name) {\n"
        L"        fields.push([String(name), typeof value === 'string' ? value : (value && value.name) || "
        L"'']);\n"
        L"      });\n"
        L"      if (submitter && submitter.name && !submitter.disabled && !data.has(submitter.name))\n"
        L"        fields.push([String(submitter.name), String(submitter.value || '')]);\n"
        L"      send(JSON.stringify({action: String(form.action || document.URL),\n"
        L"                           method: String(form.method || 'get'),\n"
        L"                           charset: String(document.characterSet || ''), fields: fields}));\n"
        L"    } catch (e) {}\n"
        L"  }\n"
        L"  document.addEventListener('submit', function (event) {\n"
        L"    report(event.target, event.submitter);\n"
        L"  }, true);\n"
        L"  var submit = HTMLFormElement.prototype.submit;\n"
        L"  HTMLFormElement.prototype.submit = function () {\n"
        L"    report(this, null);\n"
        L"    return submit.apply(this, arguments);\n"
        L"  };\n"
        L"})(");
    // Closes the call begun by the script text, with the handler's name as its argument; a null
    // name is passed as an empty string.
    script += JsonQuote(handlerName ? handlerName : L"");
    script += L");";
    return script;
}

bool IsLogonPageAddress(const CString& documentAddress, const CString& logonAddress) {
    // Without this test an empty document address would compare equal to an unset log-on address.
    if (logonAddress.IsEmpty())
        return false;
    if (documentAddress.CompareNoCase(logonAddress) == 0)
        return true;
    // Either side may carry the extra "/", so the two are ordered by length first. With equal
    // lengths the length test below fails, which is right because equality was already ruled out.
    CString longer = documentAddress.GetLength() > logonAddress.GetLength() ? documentAddress : logonAddress;
    const CString shorter =
        documentAddress.GetLength() > logonAddress.GetLength() ? logonAddress : documentAddress;
    if (longer.GetLength() != shorter.GetLength() + 1 || longer.Right(1) != L"/")
        return false;
    // Only the bare host gets a "/": "http://host" and "http://host/".
    const int scheme = shorter.Find(L"://");
    return scheme > 0 && shorter.Find(L'/', scheme + 3) < 0 &&
           longer.Left(shorter.GetLength()).CompareNoCase(shorter) == 0;
}

// Input names are compared without case, submitName with case. Empty field names are skipped, as
// they would otherwise match every input without a name. Filling comes before the search for the
// submit element, so outcome 4 can leave a filled form that was not clicked. The returned numbers
// have to stay equal to the FillResult values.
CString FillFormScript(const CString& userField, const CString& passwordField, const CString& submitName,
                       const CString& user, const CString& password) {
    CString script(
        L"(function (userField, passwordField, submitName, user, password) {\n"
        L"  var doc = window.document;\n"
        L"  if (!doc) return 1;\n"
        L"  if (!doc.forms) return 2;\n"
        L"  var all = doc.getElementsByTagName('*');\n"
        L"  if (!all) return 3;\n"
        L"  try {\n"
        L"    var lower = function (s) { return String(s || '').toLowerCase(); };\n"
        L"    for (var i = 0; i < all.length; ++i) {\n"
        L"      var element = all[i];\n"
        L"      if (element.tagName !== 'INPUT') continue;\n"
        L"      var name = lower(element.name);\n"
        L"      if (userField !== '' && name === lower(userField)) element.value = user;\n"
        L"      if (passwordField !== '' && element.type === 'password' && name === lower(passwordField))\n"
        L"        element.value = password;\n"
        L"    }\n"
        L"    var found = [];\n"
        L"    for (var j = 0; submitName !== '' && j < all.length; ++j)\n"
        L"      if (all[j].getAttribute('name') === submitName || all[j].id === submitName) "
        L"found.push(all[j]);\n"
        L"    if (found.length !== 1) return 4;\n"
        L"    found[0].click();\n"
        L"    return 0;\n"
        L"  } catch (e) {\n"
        L"    return 4;\n"
        L"  }\n"
        L"})(");
    // The order must follow the script's parameter list; all five are strings, so a swap would go
    // unnoticed by the compiler.
    script += JsonQuote(userField) + L", " + JsonQuote(passwordField) + L", " + JsonQuote(submitName) +
              L", " + JsonQuote(user) + L", " + JsonQuote(password) + L")";
    return script;
}

// Some answers arrive as a quoted string, so blanks are trimmed first and quotes after them: "0"
// with its quotes gives kFillSubmitted, while 5, 12 or an empty answer give kFillNoDocument. A new
// FillResult value needs the upper bound raised here.
FillResult ReadFillResult(const CString& answer) {
    CString text = answer;
    text.Trim();
    text.Trim(L"\"");
    if (text.GetLength() != 1 || text[0] < L'0' || text[0] > L'4')
        return kFillNoDocument;
    return static_cast<FillResult>(text[0] - L'0');
}

CString FillErrorText(FillResult result) {
    switch (result) {
        case kFillNoDocument:
            return L"登录填表时无法读取HTML表单";
        case kFillNoForms:
            return L"登录填表时无法读取HTML表单元素";
        case kFillNoElements:
            return L"登录填表时无法读取HTML表单元素列表";
        // A value added to FillResult without a case of its own also lands here and shows no error
        // line.
        default:
            return CString();
    }
}

CString JsonQuote(const CString& text) {
    CString quoted(L"\"");
    for (wchar_t ch : text.view()) {
        switch (ch) {
            case L'"':
                quoted += L"\\\"";
                break;
            case L'\\':
                quoted += L"\\\\";
                break;
            default:
                if (ch < 0x20 || ch == 0x2028 || ch == 0x2029 || ch == L'<' || ch == L'>' || ch == L'&' ||
                    ch == 0x7F) {
                    CString escape;
                    escape.Format(L"\\u%04X", static_cast<unsigned>(ch));
                    quoted += escape;
                } else {
                    quoted += ch;
                }
                break;
        }
    }
    quoted += L"\"";
    return quoted;
}

CStringA NetscapeCookieLine(const BrowserCookie& cookie) {
    if (cookie.domain.IsEmpty() || cookie.name.IsEmpty())
        return CStringA();
    for (const CString* field : {&cookie.domain, &cookie.path, &cookie.name, &cookie.value})
        if (HasLineBreakOrTab(*field))
            return CStringA();
    CString line;
    // The seven columns are domain, subdomain flag, path, secure flag, expiry, name and value. The
    // "#HttpOnly_" prefix is the form libcurl reads. A plain cookie a=1 for ".host" without a path
    // gives .host, TRUE, /, FALSE, 0, a, 1; a negative expiry is written as 0, a session cookie.
    line.Format(L"%s%s\t%s\t%s\t%s\t%I64d\t%s\t%s", cookie.httpOnly ? L"#HttpOnly_" : L"",
                cookie.domain.GetString(), cookie.domain.Left(1) == L"." ? L"TRUE" : L"FALSE",
                cookie.path.IsEmpty() ? L"/" : cookie.path.GetString(), cookie.secure ? L"TRUE" : L"FALSE",
                static_cast<long long>(cookie.expires > 0 ? cookie.expires : 0), cookie.name.GetString(),
                cookie.value.GetString());
    return line.ToUtf8();
}

CStringA NetscapeCookieLines(const std::vector<BrowserCookie>& cookies) {
    std::set<std::tuple<std::wstring, std::wstring, std::wstring>> seen;
    CStringA lines;
    for (const BrowserCookie& cookie : cookies) {
        CStringA line = NetscapeCookieLine(cookie);
        // The first cookie of a key wins. The empty-line test has to come first: a cookie that
        // cannot be written then does not claim its key, and a later usable one with the same key
        // still gets in. Keys are compared with case, and ".host" and "host" count as different
        // domains.
        if (line.IsEmpty() || !seen.emplace(cookie.domain.str(), cookie.path.str(), cookie.name.str()).second)
            continue;
        if (!lines.IsEmpty())
            lines += "\n";
        lines += line;
    }
    return lines;
}

CString DownloadCheckCodePicture(const CString& address, const CString& headers, const CString& postData,
                                 IOXSpiderSite* site) {
    if (address.IsEmpty())
        return CString();
    const CString folder = COXAppUtility::GetAppFilePath() + L"/apptmp";
    std::error_code ignored;
    // An error is not reported here; the function's result depends on the download alone.
    std::filesystem::create_directories(std::filesystem::path(folder.ToUtf8().GetString()), ignored);
    // The name is fixed, so each download goes to the same path; use the picture before starting
    // the next one.
    CString path = folder + L"/checkcode.bmp";
    CString url = address;
    CString lines = headers;
    CHttpClient client;
    if (site) {
        COvSpiderHelper::AddSiteHeaderLines(lines, COvSpiderHelper::SiteHeaderLines(site));
        COvSpiderHelper::ReadPagesAsSite(client, site);
    }
    return client.GetFileFromUrl(url, path, lines, postData) > 0 ? path : CString();
}

}  // namespace SpiderRuleCfg
