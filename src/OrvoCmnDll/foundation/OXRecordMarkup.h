// Whether a text value of a gathered record holds page markup or plain text. The field rules of
// the site that gathered the record say so: a rule that keeps HTML tags ("KeepHtmlTag") and reads
// its value as markup (between texts, a pattern, the recognised body or abstract, a feed item's
// description or content) stores markup; a rule that keeps no tags stores the page's text as it
// reads ("a <b> c", "&amp;" are that text). The module that keeps the site rules registers
// IFieldMarkupRules as "GUID_FIELDMARKUPRULES"; COXRecordMarkup asks it once per site and sheet.
// A value no rule speaks for (no site, a site gone, a field filled by a card, an import or a
// script), or one its rule may store either way (a kept rule's text value or fallback, the raw
// page, sheets' rules that disagree), is unknown, and its reader decides as before.
//
// Thread safety: COXRecordMarkup is one reader's; the rules object answers on any thread.
#pragma once

#include <map>
#include <utility>

#include "OrvoPlatform/core/String.h"

class COXObject;

class IFieldMarkupRules {
public:
    virtual ~IFieldMarkupRules() = default;
    // The fields the site's rules fill in the sheet (every sheet for sheetId 0), by upper-case
    // name: 1 kept as markup, 0 plain text, -1 either. False when the site cannot be read.
    virtual bool ReadFieldMarkup(int siteId, int sheetId, std::map<CString, int>& fields) = 0;
};

class COXRecordMarkup {
public:
    enum { kUnknown = -1, kPlain = 0, kMarkup = 1 };

    // The rules found under "GUID_FIELDMARKUPRULES"; none leaves every value unknown.
    COXRecordMarkup();
    explicit COXRecordMarkup(IFieldMarkupRules* rules) : m_rules(rules) {}

    // How the record's field was gathered, by its "SITEID" and "SHEETID".
    int FieldMarkup(const COXObject& record, const CString& field);
    int FieldMarkup(int siteId, int sheetId, const CString& field);

private:
    IFieldMarkupRules* m_rules = nullptr;
    // Per site and sheet: the fields, or nothing when the site could not be read.
    std::map<std::pair<int, int>, std::map<CString, int>> m_sites;
};
