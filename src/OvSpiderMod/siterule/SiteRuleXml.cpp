// The XML form of a site rule: "ROOT" holding the rule's bag and its item lists, every bag stored
// as the escaped text of its element. Passwords (the log-on's and its post data, the proxies') are
// written DES
// encrypted with the system parameter "DATAENCRYPTKEY", as encrypted user parameters are, under
// "<key>_DES"; a rule written with them in the clear still loads.
#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXDataEncrypt.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OvSpiderMod/siterule/IExtractURLParam.h"
#include "OvSpiderMod/siterule/ISiteSearchParam.h"
#include "OvSpiderMod/siterule/ISpiderFieldFilter.h"
#include "OvSpiderMod/siterule/ISpiderLabelWord.h"
#include "OvSpiderMod/siterule/ISpiderProxy.h"
#include "OvSpiderMod/siterule/ISpiderSiteField.h"
#include "OvSpiderMod/siterule/ISpiderSitePage.h"
#include "OvSpiderMod/siterule/ISpiderURLFilter.h"
#include "OvSpiderMod/siterule/WebSpiderProxies.h"
#include "OvSpiderMod/siterule/WebSpiderSiteInfo.h"

namespace SpiderObjects {

namespace {

// A new object of the class id as the interface; null when it cannot be made or is another kind.
template <class Item>
Item* CreateItem(int classId) {
    IOXWinApp* app = GetAppInterface();
    CObject* object = app ? app->CreateRuntimeObj(classId) : nullptr;
    auto* item = dynamic_cast<Item*>(object);
    // An object of another kind is deleted here, as nobody else holds it; deleting null does
    // nothing.
    if (!item)
        delete object;
    return item;
}

// The bag of the current element's text; an unreadable text is logged and gives an empty bag.
COXObject ReadBag(const COXMarkup& doc) {
    COXObject bag;
    CString text = doc.GetData();
    // An element without text is no error: parsing is skipped and the bag stays empty.
    if (!text.IsEmpty())
        COXStringHelper::ParseProperty(text, &bag, 0);
    return bag;
}

// The log-on post data holds the account as the wizard's log-on page has the user write it.
constexpr const wchar_t* kSecretKeys[] = {L"LogonPswd", L"SiteLoginData", L"ProxyUserPswd"};

// Sealing and opening both ask for the key at each call, so a rule opens only while the parameter
// has the value it was written with.
CString SecretKey() {
    return GetAppSysParam(L"DATAENCRYPTKEY", L"brantelhof");
}

// The bag as it is written: each password moved to its encrypted key.
COXObject SealSecrets(const COXObject& props) {
    // Works on a copy, so the live bag keeps its passwords readable for the gathering itself.
    COXObject bag(props);
    for (const wchar_t* name : kSecretKeys) {
        const CString value = bag.GetValue(name);
        // The clear key goes even when its value is empty. A LogonPswd of "abc" leaves only
        // LogonPswd_DES, and an empty LogonPswd adds no sealed key.
        bag.RemoveKey(name);
        if (!value.IsEmpty())
            bag.SetAt(CString(name) + L"_DES",
                      DataEncrypt::COXDataEncrypt::EncryptStringByDes(value, SecretKey()));
    }
    return bag;
}

// The bag as it was read: each encrypted password back under its own key.
void OpenSecrets(COXObject& bag) {
    for (const wchar_t* name : kSecretKeys) {
        const CString sealedKey = CString(name) + L"_DES";
        const CString sealed = bag.GetValue(sealedKey);
        // Without this skip a password stored in the clear would be overwritten with an empty one.
        if (sealed.IsEmpty())
            continue;
        bag.RemoveKey(sealedKey);
        const CString value = DataEncrypt::COXDataEncrypt::DecryptStringByDes(sealed, SecretKey());
        if (value.IsEmpty())
            g_AppLogger.LogError(L"Load Spider Site From XML: the %s cannot be read with this DATAENCRYPTKEY",
                                 name);
        // Set even after a failed decryption: the key then exists with an empty value and the load
        // goes on.
        bag.SetAt(name, value);
    }
}

int ReadInt(const COXObject& bag, const wchar_t* key) {
    return COXStringHelper::ParseINT(bag.GetValue(key));
}

_tagFindReplaceItem FindReplaceFrom(const COXObject& bag) {
    _tagFindReplaceItem item;
    item.m_strFindStr = bag.GetValue(L"FINDSTR");
    item.m_strReplaceStr = bag.GetValue(L"REPLACESTR");
    item.m_nRegExprMode = ReadInt(bag, L"REGEXPRMODE");
    return item;
}

// Adds the section and one element per non-null item holding its bag's text.
template <class Item>
void WriteSection(COXMarkup& doc, const wchar_t* section, const wchar_t* element, CArray<Item*>& items) {
    // The section is written for an empty list too, so the document has the same sections in the
    // same order for every rule.
    doc.AddElem(section);
    doc.IntoElem();
    for (Item* item : items)
        if (item) {
            // Every kind of item passes through the sealing; in a bag without password keys it
            // changes nothing.
            COXObject bag = SealSecrets(*item->GetProps());
            doc.AddElem(element, COXStringHelper::toString(&bag));
        }
    doc.OutOfElem();
}

// Reads each child of the section found next into a new item of the class id appended to the list.
// Answers the items made, for the caller's checks.
template <class Item>
CArray<Item*> ReadSection(COXMarkup& doc, const wchar_t* section, int classId, CArray<Item*>& items) {
    // Holds only the items of this call, while the list passed in may already have others that the
    // caller's checks must not count again.
    CArray<Item*> made;
    if (!doc.FindElem(section))
        return made;
    doc.IntoElem();
    // Steps through the children whatever their element name, so only the section name has to
    // match between writing and reading.
    while (doc.FindElem()) {
        COXObject bag = ReadBag(doc);
        OpenSecrets(bag);
        Item* item = CreateItem<Item>(classId);
        if (!item)
            continue;
        // The list takes the item before its bag is filled, so the item already has a holder while
        // InitProps runs.
        items.Add(item);
        item->InitProps(&bag);
        made.Add(item);
    }
    doc.OutOfElem();
    return made;
}

}  // namespace

// Writes the rule's bag first, then the fields, then one section per list. LoadFromXML looks for
// the sections in this same order, so a section added or moved here must be added or moved there
// as well.
CString CWebSpiderSiteInfo::SaveToXML() {
    COXMarkup doc;
    doc.AddElem(L"ROOT");
    doc.IntoElem();
    // A sealed copy is written, so saving leaves m_props as it was and the rule can still be used
    // afterwards.
    COXObject props = SealSecrets(m_props);
    doc.AddElem(L"SPIDERSITEINFO", COXStringHelper::toString(&props));

    doc.AddElem(L"SPIDERSITEFIELDS");
    doc.IntoElem();
    for (ISpiderSiteField* field : m_fields) {
        if (!field)
            continue;
        doc.AddElem(L"SPIDERSITEFIELD", COXStringHelper::toString(field->GetProps()));
        // The label words and the find/replace items follow their field as siblings, not as
        // children, because the field's element already holds its bag as text. LoadFieldsSection
        // ties them to the field by this order alone.
        WriteSection(doc, L"FIELD_LABELWORDS", L"FIELD_LABELWORD", field->GetLabelWords());
        doc.AddElem(L"FIELD_FINDREPLACE");
        doc.IntoElem();
        for (const _tagFindReplaceItem& item : field->GetFindReplaceItems()) {
            COXObject bag;
            bag.SetAt(L"FINDSTR", item.m_strFindStr);
            bag.SetAt(L"REPLACESTR", item.m_strReplaceStr);
            // The mode is stored as a number and read back with ReadInt in FindReplaceFrom, which
            // must use the same three keys.
            bag.SetParamValue(L"REGEXPRMODE", item.m_nRegExprMode);
            doc.AddElem(L"REPLACEITEM", COXStringHelper::toString(&bag));
        }
        doc.OutOfElem();
    }
    doc.OutOfElem();

    WriteSection(doc, L"SITESEARCHPARAMS", L"SITESEARCHPARAM", m_searchParams);
    WriteSection(doc, L"SPIDERSITEURLFILTERS", L"URLFILTER", m_urlFilters);
    WriteSection(doc, L"SPIDERSITEPAGES", L"SPIDERSITEPAGE", m_sitePages);
    WriteSection(doc, L"SPIDERSITEPROXIES", L"PROXY", m_proxies->GetProxies());
    WriteSection(doc, L"EXTRURLPARAMS", L"PARAM", m_extrURLParams);
    // Crossed on purpose, as stored rules have them.
    WriteSection(doc, L"EXTRLISTPARAMS", L"PARAM", m_extrPageParams);
    WriteSection(doc, L"EXTRPAGEPARAMS", L"PARAM", m_extrListParams);
    WriteSection(doc, L"RECDFIELDFILTERS", L"RECDFIELDFILTER", m_recdFieldFilters);
    WriteSection(doc, L"EXTRLOGONPARAMS", L"PARAM", m_extrLogonParams);
    doc.OutOfElem();
    return doc.TakeDoc();
}

// Answers 0 only for an empty or unparsable document. A document without ROOT still answers 1,
// with no items read from it. Items are appended to the lists, which are not emptied here, so the
// call is meant for a freshly made rule.
int CWebSpiderSiteInfo::LoadFromXML(const wchar_t* xml) {
    // The values derived from an earlier load are reset before the checks, so they are cleared
    // even when the load then fails.
    m_scriptText.Empty();
    m_sitePageGenerated = 0;
    m_hasAutoRegField = 0;
    if (!xml || !*xml) {
        g_AppLogger.LogError(L"Load Spider Site From XML Error XML is Empty");
        return 0;
    }
    COXMarkup doc;
    if (!doc.SetDoc(xml)) {
        g_AppLogger.LogError(L"Load Spider Site From XML Error: %s", doc.GetError());
        return 0;
    }
    if (doc.FindElem(L"ROOT")) {
        doc.IntoElem();
        if (doc.FindElem(L"SPIDERSITEINFO")) {
            COXObject bag = ReadBag(doc);
            OpenSecrets(bag);
            // The rule's own bag must be in place before the fields are read, since a field
            // without a sheet takes SYSRESID from it.
            InitProps(&bag);
        }
        LoadFieldsSection(doc);

        // Each parameter is also indexed by its ParamName, so that LoadRecordSetKeys can
        // afterwards give values to parameters by name.
        for (ISiteSearchParam* param : ReadSection(doc, L"SITESEARCHPARAMS", 6013, m_searchParams))
            m_searchParamIndex[COXObject::MakeKey(param->GetProps()->GetValue(L"ParamName"))] = param;

        // Cleared once before the filters are read. One filter with FilterPosition 2 is then
        // enough to set it, and filters with other positions leave it alone.
        SetNeedCheckHtmlPage(0);
        for (ISpiderURLFilter* filter : ReadSection(doc, L"SPIDERSITEURLFILTERS", 6006, m_urlFilters))
            if (ReadInt(*filter->GetProps(), L"FilterPosition") == 2)
                SetNeedCheckHtmlPage(1);

        ReadSection(doc, L"SPIDERSITEPAGES", 6004, m_sitePages);
        // The proxies are read into a local list first and then handed one by one to m_proxies,
        // which keeps them.
        CArray<ISpiderProxy*> proxies;
        for (ISpiderProxy* proxy : ReadSection(doc, L"SPIDERSITEPROXIES", 6003, proxies))
            m_proxies->AppendLoadedProxy(proxy);
        ReadSection(doc, L"EXTRURLPARAMS", 6005, m_extrURLParams);
        // Crossed in the same way as in SaveToXML. Uncrossing one side only would swap the list
        // and page parameters at each save and load.
        ReadSection(doc, L"EXTRLISTPARAMS", 6005, m_extrPageParams);
        ReadSection(doc, L"EXTRPAGEPARAMS", 6005, m_extrListParams);
        ReadSection(doc, L"RECDFIELDFILTERS", 6007, m_recdFieldFilters);
        ReadSection(doc, L"EXTRLOGONPARAMS", 6005, m_extrLogonParams);
    } else {
        SetNeedCheckHtmlPage(0);
    }
    // Runs last because it looks up the fields and search parameters loaded above.
    LoadRecordSetKeys();
    return 1;
}

// Reads each field element and then the two sibling sections that may follow it. The index is
// filled together with m_fields, so later lookups by name and sheet find the field.
void CWebSpiderSiteInfo::LoadFieldsSection(COXMarkup& doc) {
    if (!doc.FindElem(L"SPIDERSITEFIELDS"))
        return;
    doc.IntoElem();
    while (doc.FindElem()) {
        COXObject bag = ReadBag(doc);
        OpenSecrets(bag);
        CString name = bag.GetValue(L"FIELDNAME");
        int sheetId = ReadInt(bag, L"SHEETID");
        // A field without a sheet belongs to the site's own: with SHEETID 0 and SYSRESID 120 it
        // becomes 120. The number is put into the bag as well, so the field and its index key
        // agree.
        if (sheetId < 1) {
            sheetId = COXStringHelper::ParseINT(m_props.GetValue(L"SYSRESID"));
            bag.SetParamValue(L"SHEETID", sheetId);
        }
        // This also passes over the sections of a field that was skipped: the loop meets them as
        // if they were fields, and they have no FIELDNAME.
        if (name.IsEmpty())
            continue;
        name.Trim();
        // The first field of a name and sheet wins; a later duplicate is dropped before an object
        // is made for it.
        if (FindSiteField(name, sheetId))
            continue;
        auto* field = CreateItem<ISpiderSiteField>(6002);
        if (!field)
            continue;
        field->InitProps(&bag);
        m_fields.Add(field);
        m_fieldIndex[MakeFieldKey(name, sheetId)] = field;
        // One field with this method marks the whole rule; the mark was cleared at the start of
        // LoadFromXML.
        if (ReadInt(bag, L"ExtractFieldMethod") == 1)
            m_hasAutoRegField = 1;

        if (doc.FindElem(L"FIELD_LABELWORDS")) {
            doc.IntoElem();
            while (doc.FindElem()) {
                COXObject wordBag = ReadBag(doc);
                if (auto* word = CreateItem<ISpiderLabelWord>(6008)) {
                    field->GetLabelWords().Add(word);
                    word->InitProps(&wordBag);
                }
            }
            doc.OutOfElem();
        }
        if (doc.FindElem(L"FIELD_FINDREPLACE")) {
            doc.IntoElem();
            while (doc.FindElem())
                field->GetFindReplaceItems().Add(FindReplaceFrom(ReadBag(doc)));
            doc.OutOfElem();
        }
    }
    doc.OutOfElem();
}

// Converts values that came in the rule's bag as text into the objects they describe. It needs the
// field and search-parameter lists to be complete.
void CWebSpiderSiteInfo::LoadRecordSetKeys() {
    CString searchValues = m_props.GetValue(L"PAM_SEARCHPARAMS");
    if (!searchValues.IsEmpty()) {
        COXObject values;
        COXStringHelper::ParseProperty(searchValues, &values, 0);
        POSITION pos = values.GetStartPosition();
        while (pos) {
            CString name, value;
            values.GetNextAssoc(pos, name, value);
            // A value whose name matches no loaded parameter is ignored.
            if (ISiteSearchParam* param = FindSearchParam(name))
                param->SetParamValue(value);
        }
    }

    // The three record-set keys are converted once and removed, so a rule written and read
    // again does not gain their items a second time.
    COXRecordSet rows;
    // The key is removed only after its text was read as a record set; otherwise it stays in the
    // bag. The same record set object serves the three keys in turn.
    if (rows.RecordsFormXML(m_props.GetValue(L"PAM_SPIDERURLPAGES"))) {
        for (int i = 0; i < rows.GetCount(); ++i)
            if (auto* page = CreateItem<ISpiderSitePage>(6004)) {
                m_sitePages.Add(page);
                page->InitProps(rows.GetAt(i));
            }
        m_props.RemoveKey(L"PAM_SPIDERURLPAGES");
    }
    if (rows.RecordsFormXML(m_props.GetValue(L"PAM_FIELDSEXTRACT"))) {
        for (int i = 0; i < rows.GetCount(); ++i) {
            COXObject* row = rows.GetAt(i);
            CString name = row->GetValue(L"FIELDNAME");
            if (name.IsEmpty())
                continue;
            // These rows add to fields that already exist and never create one, so a row whose
            // name and sheet match no field is skipped.
            ISpiderSiteField* field = FindSiteField(name, ReadInt(*row, L"SHEETID"));
            if (!field)
                continue;
            field->GetProps()->Append(row);
            // The find/replace items come as a record set nested in the row's own text and are
            // added after those the field already has.
            COXRecordSet items;
            if (items.RecordsFormXML(row->GetValue(L"FIELD_FINDREPLACE")))
                for (int j = 0; j < items.GetCount(); ++j)
                    field->GetFindReplaceItems().Add(FindReplaceFrom(*items.GetAt(j)));
        }
        m_props.RemoveKey(L"PAM_FIELDSEXTRACT");
    }
    if (rows.RecordsFormXML(m_props.GetValue(L"PAM_SITEURLFILTERS"))) {
        for (int i = 0; i < rows.GetCount(); ++i)
            if (auto* filter = CreateItem<ISpiderURLFilter>(6006)) {
                m_urlFilters.Add(filter);
                filter->InitProps(rows.GetAt(i));
                // Only raises the flag, so a mark set by a filter of the XML sections stays.
                if (ReadInt(*filter->GetProps(), L"FilterPosition") == 2)
                    SetNeedCheckHtmlPage(1);
            }
        m_props.RemoveKey(L"PAM_SITEURLFILTERS");
    }
    LoadPresetValues(m_props.GetValue(L"PAM_PRESETVALUES"));
}

}  // namespace SpiderObjects
