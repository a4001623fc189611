// The field trimming page's values (key 15 of the site-rule wizard) for one field rule at a time:
// the find/replace items, the kept tags and attributes, the strip texts, the cut, prefix and
// suffix, and the encoding conversion. The fields listed are the sheet's gathered fields that
// have a rule in the site; another field is chosen only after the shown one is stored. Headless;
// GUI thread only.
#pragma once

#include <vector>

#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

class IOXSpiderSite;
class IResObject;
class ISpiderSiteField;

namespace SpiderRuleCfg {

// A text of section "SPIDERCLIENT_SITEFIELDTRIM" ("ID_SITEFIELDTRIM_<key>").
CString SiteFieldTrimText(const wchar_t* key, const wchar_t* defaultText);

struct TrimFieldEntry {
    CString caption;  // the sheet field's "FieldChnName"
    ISpiderSiteField* rule = nullptr;
};

struct FindReplaceRow {
    CString find;
    CString replace;
    int regExpr = 0;
};

struct KeptTag {
    CString name;
    bool checked = false;
};

struct EncodeEntry {
    int data;
    CString text;
};

class CWebSiteFldTrimPageModel {
public:
    enum { kCutLeft = 0, kCutMiddle = 1, kCutRight = 2 };

    CWebSiteFldTrimPageModel();

    // The thirteen tags always listed first, in list order.
    static const std::vector<const wchar_t*>& DefaultTags();
    // The attributes kept when a field keeps none.
    static const wchar_t* DefaultAttributes();
    // The ten conversions (stored 1-10) in list order.
    static const std::vector<EncodeEntry>& EncodeEntries();
    // The number in text, FALSE (value untouched) for anything but an integer.
    static BOOL ParseCount(const CString& text, int& value);

    // The record sheet the fields come from (not owned; may be null).
    void SetResObject(IResObject* sheet) { m_sheet = sheet; }
    // Keeps the site (not owned; null is ignored), lists its fields afresh and shows the first.
    void Load(IOXSpiderSite* site);
    // Stores the shown field; 0 without a site or a shown field.
    int Save();
    BOOL IsComplete() const { return TRUE; }
    // Stores the shown field, then shows the listed field at index (none outside the list).
    void SelectField(int index);
    // Forgets the listed fields and the shown one (the site's field rules were removed).
    void ResetFieldRules();
    ISpiderSiteField* GetField() const { return m_field; }

    // Appends the new item (newFind, newReplace, newRegExpr) and empties it; FALSE (errorText)
    // for an empty find text.
    BOOL AddFindReplace();
    void DeleteFindReplace(int row);
    // Unticking the replacement deletes the items.
    void SetTrimValue(int on);
    // Checks the tags named in text ("(\w+)" matches), appending the unlisted ones; the number
    // of matches.
    int CheckTags(const CString& text);
    // The checked tags, each followed by ";".
    CString CheckedTags() const;

    std::vector<TrimFieldEntry> fields;
    int fieldIndex = -1;
    CString fieldInfo;

    int trimValue = 0;
    std::vector<FindReplaceRow> items;
    CString newFind;
    CString newReplace;
    int newRegExpr = 0;
    int keepHtml = 0;
    std::vector<KeptTag> tags;
    CString attributes;
    CString trimLeft;
    CString trimRight;
    int specialTrim = 0;
    int cutMode = kCutLeft;
    int leftCount = 0;
    int middleStart = 0;
    int middleCount = 0;
    int rightCount = 0;
    int preFix = 0;
    CString preFixText;
    int subFix = 0;
    CString subFixText;
    int fieldEncode = 0;
    int encodeIndex = 0;

    CString errorText;

private:
    void LoadField(ISpiderSiteField* rule);

    IOXSpiderSite* m_site = nullptr;
    IResObject* m_sheet = nullptr;
    ISpiderSiteField* m_field = nullptr;
};

}  // namespace SpiderRuleCfg
