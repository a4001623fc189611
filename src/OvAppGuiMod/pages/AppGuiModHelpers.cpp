/*
 * Turns metadata objects into what the module's windows show or pass on: icon indexes, translated
 * texts and the XML of a call context. The text helpers look a key up in a language section and
 * hand over a text to fall back on. Only the module texts are kept here, in one map shared under a
 * mutex; the icon cache belongs to the caller.
 */
#include "OvAppGuiMod/pages/AppGuiModHelpers.h"

#include <mutex>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvAppGuiMod/pages/ImageSink.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysActInst.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvComClient/metadata/ISysDBGrid.h"
#include "OvComClient/metadata/ISysLegend.h"
#include "OvComClient/metadata/ISysTabPage.h"
#include "OvComClient/services/ILanguagePackage.h"

namespace {

std::mutex g_textLock;
COXObject g_texts;

}  // namespace

// The cache must go with this one sink, because the indexes it holds are positions in that sink.
// With replace set, a known legend keeps its index and only the picture behind it changes.
int AddLegendImageToList(int legendId, IImageSink* images, std::unordered_map<int, int>& cache, int width,
                         int height, int replace) {
    if (legendId <= 0 || !images)
        return -1;
    auto found = cache.find(legendId);
    if (found != cache.end() && found->second >= 0 && !replace)
        return found->second;
    IComClientObject* metadata = GetClientObject();
    ISysLegend* legend = metadata ? metadata->GetSysLegend(legendId) : nullptr;
    const COXLegendImage* icon = legend ? legend->GetLegendIcon(width, height) : nullptr;
    if (!icon)
        return -1;
    if (replace && found != cache.end() && found->second >= 0) {
        images->Replace(found->second, icon);
        return found->second;
    }
    // A negative index is not cached, so the next call for this legend tries again.
    int index = images->Add(icon);
    if (index >= 0)
        cache[legendId] = index;
    return index;
}

CString GetAppGuiModuleText(const wchar_t* id, const wchar_t* defaultText) {
    {
        // The lock ends with this block, so the language lookup below runs without it and other
        // threads are not held up. Two threads may then look up the same id, and each stores its
        // result. An empty cached text counts as a miss.
        std::lock_guard<std::mutex> guard(g_textLock);
        CString cached;
        if (g_texts.Lookup(id, cached) && !cached.IsEmpty())
            return cached;
    }
    CString text = GetLanguageText(id, defaultText, L"APPGUIMODULE");
    std::lock_guard<std::mutex> guard(g_textLock);
    g_texts.SetAt(id, text);
    return text;
}

void ClearAppGuiModuleTexts() {
    std::lock_guard<std::mutex> guard(g_textLock);
    g_texts.ClearAll();
}

CString TabPageLabelText(ISysTabPage* page) {
    if (!page)
        return CString();
    CString label = page->GetTabPageLabel();
    CString code = page->GetTabPageCode();
    if (code.IsEmpty() || label.IsEmpty())
        return label;
    return GetLanguageText(code.GetString(), label.GetString(), L"APPGUIMPAGE");
}

CString GridTitleText(ISysDBGrid* grid) {
    if (!grid)
        return CString();
    // The untranslated name is the answer whenever a translation cannot be looked up.
    CString name = grid->GetGridName();
    ILanguagePackage* language = GetLanguagePackage();
    IOXWinApp* app = GetAppInterface();
    if (name.IsEmpty() || !language || !app)
        return name;
    CString tag;
    // Id 7 gives DBGRIDLIST007 and id 12 gives DBGRIDLIST012.
    tag.Format(grid->GetDBGridID() < 10 ? L"DBGRIDLIST00%d" : L"DBGRIDLIST0%d", grid->GetDBGridID());
    CString section = app->GetAppFileName() + L"_" + tag;
    section.MakeUpper();
    return language->GetLanguageString((L"ID_" + tag + L"_TITLE").GetString(), name.GetString(),
                                       section.GetString());
}

CString BuildModuleContext(COXObject* values, ISysActInst* actInst) {
    ISysActInstContext* context = actInst ? actInst->NewContext(0) : nullptr;
    if (!context)
        return CString();
    IOXWinApp* app = GetAppInterface();
    HWND main = app ? app->GetMainWindow() : nullptr;
    context->SetActInst(actInst);
    context->SetContextName(L"CTX_APPGUIMODULE");
    context->SetParentWnd(main);
    context->SetTopWnd(main);
    context->SetCurWnd(main);
    COXObject params;
    actInst->GetParams(&params);
    COXObject* runTime = app ? app->GetAppRunTimeParams() : nullptr;
    POSITION pos = params.GetStartPosition();
    while (pos) {
        CString key, value;
        params.GetNextAssoc(pos, key, value);
        // Extra values, then "RUNTIME." names and run-time parameters; others stay.
        COXStringHelper::ReplaceParam(value, values, CString(), runTime);
        context->SetArg(key, value);
    }
    // Set after the stored parameters, so for a key in both the caller's value is the last one
    // passed to SetArg.
    if (values) {
        pos = values->GetStartPosition();
        while (pos) {
            CString key, value;
            values->GetNextAssoc(pos, key, value);
            context->SetArg(key, value);
        }
    }
    CString xml;
    context->BuildCallerContextsXML(xml);
    // The XML is already copied into a local string, so the context can be released before
    // returning.
    context->Release();
    return xml;
}

// "ab12c345" gives "2-3" = "12" and "5-7" = "345"; the second number is the index of the last
// digit, not one past it. Entries already in runs are not cleared.
void ExtractDigitRuns(const CString& text, CMapStringToString& runs) {
    int length = text.GetLength();
    int at = 0;
    while (at < length) {
        if (text[at] < L'0' || text[at] > L'9') {
            ++at;
            continue;
        }
        int first = at;
        while (at < length && text[at] >= L'0' && text[at] <= L'9')
            ++at;
        CString key;
        key.Format(L"%d-%d", first, at - 1);
        runs.SetAt(key, text.Mid(first, at - first));
    }
}
