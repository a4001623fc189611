// The texts a site rule's items take from stored rules and records, on any input: an attachment
// array's record-set text, preset values, keyword expressions and the attachment extension list.
// The input is UTF-8 text (zero units made spaces). What an array takes in comes back unchanged through its
// text form.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>
#include <vector>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/CodePage.h"
#include "OvSpiderMod/siterule/ISpiderAttachment.h"
#include "OvSpiderMod/siterule/SysAttachmentArray.h"
#include "OvSpiderMod/siterule/WebSpiderSiteInfo.h"
#include "OvSpiderMod/siterule/WebSpiderURLFilter.h"

#include "FuzzSupport.h"

namespace {

std::vector<CString> Urls(SpiderObjects::CSysAttachmentArray& array) {
    std::vector<CString> urls;
    std::set<CString> keys;
    for (ISpiderAttachment* attachment : array) {
        CString url = attachment->GetFileURL();
        Check(!url.IsEmpty() && keys.insert(COXObject::MakeKey(url)).second);
        urls.push_back(url);
    }
    return urls;
}

bool Blank(const CString& word) {
    return word.IsEmpty() || word.Find(L' ') >= 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 16384)
        return 0;
    CString text(Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), size)));
    text.Replace(L'\0', L' ');  // text never holds a terminator

    SpiderObjects::CSysAttachmentArray array;
    if (array.AttachmentsFromXML(text)) {
        std::vector<CString> urls = Urls(array);
        SpiderObjects::CSysAttachmentArray back;
        back.AttachmentsFromXML(array.AttachmentsToXML());
        Check(Urls(back) == urls);
    } else {
        Check(array.GetSize() == 0);
    }

    SpiderObjects::CWebSpiderSiteInfo site;
    if (!site.LoadPresetValues(text))
        Check(site.GetPresetValues()->GetCount() == 0);
    COXObject row;
    row.SetAt(L"ExtractAttFileParam", text);
    site.InitProps(&row);
    for (const CString& extension : site.GetAttFileExtList())
        Check(!extension.IsEmpty() && extension.Find(L',') < 0);

    SpiderObjects::CWebSpiderURLFilter filter;
    COXObject filterRow;
    filterRow.SetAt(L"FilterKeywords", text);
    filter.InitProps(&filterRow);
    Check(filter.GetFilterKeywords() == text);
    for (const CString& word : filter.GetKeywordList())
        Check(!Blank(word) && word.Find(L',') < 0 && word.FindOneOf(L"ABCDEFGHIJKLMNOPQRSTUVWXYZ") < 0);
    for (const CStringArray* group : filter.GetKeywordGroups())
        for (const CString& word : *group)
            Check(!Blank(word) && word.Find(L',') < 0);
    return 0;
}
