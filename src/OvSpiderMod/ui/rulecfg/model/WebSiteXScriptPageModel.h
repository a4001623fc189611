// The site script page's values (key 18 of the site-rule wizard): the seven script kinds (item 4
// is a field's "ExtractScript", kind 99), the gathered fields of the sheet, and the text shown;
// switching kind or field stores the shown text first. Headless; GUI thread only.
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

class IOXSpiderSite;
class IResObject;
class ISpiderSiteField;
class ISysTableField;

namespace SpiderRuleCfg {

constexpr int kFieldScriptKind = 99;

class CWebSiteXScriptPageModel {
public:
    // The kind number of an item of the kind list (0-6), -1 outside.
    static int KindOfItem(int item);
    static const CStringArray& KindTexts();

    void SetResObject(IResObject* sheet) { m_sheet = sheet; }
    // Keeps the site (null is ignored), lists the gathered fields and shows item 0.
    void Load(IOXSpiderSite* site);
    // Stores the shown text under the current kind (or the current field for kind 99).
    int Save();
    // Stores, then shows the item's kind; a new site's empty key shows the kind's template.
    void SelectKindItem(int item);
    // Stores, then shows the script of the listed field; a field the site does not hold keeps
    // the current one.
    void SelectFieldItem(int item);

    // The first script of the site that does not compile (the hooks in list order, then the
    // fields' scripts), as a text naming its kind or field and Lua's reason; empty when every
    // script compiles. Runs nothing.
    static CString ScriptSyntaxError(IOXSpiderSite* site);

    int GetKind() const { return m_kind; }
    int GetKindItem() const { return m_kindItem; }
    ISpiderSiteField* GetField() const { return m_field; }
    CArray<ISysTableField*> fields;  // the gathered fields of the sheet
    int fieldItem = -1;
    CString text;

private:
    IOXSpiderSite* m_site = nullptr;
    IResObject* m_sheet = nullptr;
    int m_kind = -1;
    int m_kindItem = -1;
    ISpiderSiteField* m_field = nullptr;
};

}  // namespace SpiderRuleCfg
