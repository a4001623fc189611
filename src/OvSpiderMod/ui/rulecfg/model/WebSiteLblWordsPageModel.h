// The label words page's values (key 17 of the site-rule wizard, "RECORDLABEL"): the site's
// long-text fields with "SPIDERFLAG", the label words (class 6008) of the chosen field, changed at
// once by Add, Import, Delete and Edit, and the site key "LabelKeyWords". New words are red on
// olive ("255" and "32896", Windows colour values). Headless; GUI thread only.
#pragma once

#include <vector>

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

class IOXSpiderSite;
class IResObject;
class ISpiderLabelWord;
class ISpiderSiteField;
class ISysTableField;

namespace SpiderRuleCfg {

// A text of section "SPIDERCLIENT_RECORDLABEL" ("ID_RECORDLABEL_<key>").
CString RecordLabelText(const wchar_t* key, const wchar_t* defaultText);

struct LabelWordField {
    ISpiderSiteField* rule = nullptr;  // owned by the site
    ISysTableField* field = nullptr;   // owned by the sheet
};

class CWebSiteLblWordsPageModel {
public:
    enum : COLORREF { kTextColor = 255, kBackColor = 32896 };

    // The sheet whose fields are offered (not owned; may be null).
    void SetResObject(IResObject* sheet) { m_sheet = sheet; }
    // Reads the site (kept, not owned; null is ignored), lists its long-text rules and selects the
    // first (none: no current field).
    void Load(IOXSpiderSite* site);
    // Stores "LabelKeyWords"; 1, 0 without a site.
    int Save();
    BOOL IsComplete() const { return TRUE; }
    // Forgets the listed rules (the site's field rules were removed).
    void ResetFields() {
        fields.clear();
        current = -1;
        fieldInfo.Empty();
    }

    // Makes fields[index] current and fills fieldInfo; FALSE (nothing changed) outside the list.
    BOOL SelectField(int index);
    ISpiderSiteField* CurrentField() const;
    // The current field's label words; null without a current field.
    CArray<ISpiderLabelWord*>* Words() const;

    // Appends a word with the new-word colours; null for empty keywords, without a current field
    // or when the object cannot be made.
    ISpiderLabelWord* Add(const CString& keywords);
    // Appends one word per non-empty trimmed line of the text file; the number added (0 when the
    // file cannot be read).
    int Import(const CString& path);
    // Removes the word from the current field and releases it; FALSE when it is not listed there.
    BOOL Delete(ISpiderLabelWord* word);
    // Initialises the word again from a bag of the three values; FALSE (word unchanged) for empty
    // keywords or a word not listed in the current field.
    BOOL Edit(ISpiderLabelWord* word, const CString& keywords, COLORREF textColor, COLORREF backColor);

    std::vector<LabelWordField> fields;
    int current = -1;
    int labelKeyWords = 0;
    CString fieldInfo;

private:
    IOXSpiderSite* m_site = nullptr;
    IResObject* m_sheet = nullptr;
};

}  // namespace SpiderRuleCfg
