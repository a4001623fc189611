// The re-query dialog's values ("QUERYSPIDER"): how a field's value is fetched again from a second
// address, the Requery keys of one field rule. The model copies every Requery key when it is made;
// Cancel puts the copy back, so a test (which must store the settings, the engine reads them from
// the rule) leaves nothing behind. The test page is held by the model as an extraction context of
// its own. Headless; GUI thread, except Test (see there).
#pragma once

#include <memory>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

class CURLItem;
class IOXSpiderSite;
class ISpiderSiteField;
namespace SpiderObjects {
class COXExtractContext;
}

namespace SpiderRuleCfg {

// A text of section "SPIDERCLIENT_QUERYSPIDER" ("ID_QUERYSPIDER_<key>").
CString QuerySpiderText(const wchar_t* key, const wchar_t* defaultText);

enum { REQUERY_BYKIND = 0, REQUERY_BYREGEXPR = 1, REQUERY_BYMARKS = 2 };

class CRequeryDlgModel {
public:
    enum { kKindCount = 13, kTemplateCount = 9, kTagKind = 13 };

    // field: the rule edited (not owned; null: Load, Store and Cancel do nothing).
    explicit CRequeryDlgModel(ISpiderSiteField* field);
    ~CRequeryDlgModel();
    CRequeryDlgModel(const CRequeryDlgModel&) = delete;
    CRequeryDlgModel& operator=(const CRequeryDlgModel&) = delete;

    // The built-in value kinds: list texts and their stored values, in list order.
    static const CStringArray& KindNames();
    static int KindValue(int index);
    // The list index of a stored kind; -1 when it is not listed.
    static int KindIndex(int value);
    // The expression templates: list texts and patterns, in list order (0 is "自定义", empty).
    static const CStringArray& TemplateNames();
    static const CStringArray& TemplatePatterns();

    // Reads the Requery keys into the values.
    void Load();
    // Writes the values into the Requery keys; a kind or template not listed keeps the stored
    // first parameter.
    void Store();
    // Puts back every Requery key as it was when the model was made.
    void Cancel();
    // The template's pattern into the expression (the custom entry empties it).
    void ChooseTemplate(int index);
    // Whether the kind parameter box is shown (the smart-tag kind).
    BOOL KindParamShown() const { return KindValue(kindIndex) == kTagKind; }

    // The test page the second request is made from (address, title, text, headers).
    void SetTestPage(const CString& url, const CString& title, const CString& html, const CString& headers);
    // The engine's second request on value with the stored keys; the value it answers. Any one
    // thread at a time: reads the site and the field, writes only the model's context.
    CString Test(IOXSpiderSite* site, const CString& value);
    // What view source shows: the second page of the last test, else the test page.
    CString SourceText() const;

    CString url, request, postData;
    int method = REQUERY_BYKIND;
    int kindIndex = 0;  // -1: the stored kind is not listed
    CString kindParam;
    int templateIndex = 0;  // -1: the stored template is not listed
    CString regExpr;
    CString preFix, subFix, backupPreFix, backupSubFix;
    int incPreFix = 0, incSubFix = 0, backupIncPreFix = 0, backupIncSubFix = 0;

private:
    ISpiderSiteField* m_field;
    COXObject m_saved;  // the Requery keys as they were
    CString m_html, m_headers;
    std::unique_ptr<CURLItem> m_item;
    std::unique_ptr<SpiderObjects::COXExtractContext> m_context;
    COXObject m_record;
};

}  // namespace SpiderRuleCfg
