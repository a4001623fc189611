/*
 * Adjusts a page's text before display with case-insensitive patterns, either renaming the
 * declared charset or inserting a style; text outside the matches is copied unchanged.
 */
#include "OvAppGuiMod/pages/HtmlPageCharset.h"

#include <regex>
#include <string>

namespace HtmlReadView {

CString SetPageCharsetUtf8(const CString& html) {
    static const std::wregex meta(LR"(<meta\b[^>]*>)", std::regex::icase);
    static const std::wregex charset(LR"(charset\s*=\s*(["']?)[A-Za-z0-9_.:-]+)", std::regex::icase);
    const std::wstring& text = html.str();
    std::wstring out;
    out.reserve(text.size());
    auto last = text.cbegin();
    for (auto it = std::wsregex_iterator(text.begin(), text.end(), meta); it != std::wsregex_iterator();
         ++it) {
        out.append(last, (*it)[0].first);
        // $1 puts back the opening quote, if there was one; the closing quote lies outside the
        // match and stays. charset="gb2312" becomes charset="UTF-8".
        out += std::regex_replace((*it)[0].str(), charset, L"charset=$1UTF-8");
        last = (*it)[0].second;
    }
    out.append(last, text.cend());
    return CString(out);
}

CString FitPageToView(const CString& html) {
    static const wchar_t kStyle[] =
        L"<style type=\"text/css\">img{max-width:100%;height:auto}td,th{overflow-wrap:anywhere}</style>";
    static const std::wregex head(LR"(<head\b[^>]*>)", std::regex::icase);
    const std::wstring& text = html.str();
    std::wsmatch found;
    // The word boundary keeps <header> from matching. A page without a head gets the style in
    // front of everything.
    if (!std::regex_search(text, found, head))
        return CString(kStyle) + html;
    std::wstring out(text.cbegin(), found[0].second);
    out += kStyle;
    out.append(found[0].second, text.cend());
    return CString(out);
}

}  // namespace HtmlReadView
