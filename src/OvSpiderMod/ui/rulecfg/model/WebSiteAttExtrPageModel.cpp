/*
 * Holds the attachment page's choices between a site's stored settings and the dialog. Load copies
 * the site's values into the public members and keeps the site pointer, the page edits the
 * members, and Save writes them back to the same site, so the site has to outlive the model.
 * SetKeeping holds the rule between the keeping choice and the rename and compression ticks, and
 * Load ends with it too. The two flags read at construction force their options to 0.
 */
#include "OvSpiderMod/ui/rulecfg/model/WebSiteAttExtrPageModel.h"

#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"

namespace SpiderRuleCfg {

CWebSiteAttExtrPageModel::CWebSiteAttExtrPageModel()
    : hasRename(GetSpiderModFlag(L"PAM_SPIDER_HASRENAMEATT")),
      hasCompact(GetSpiderModFlag(L"PAM_SPIDER_HASCOMPACTATT")) {}

void CWebSiteAttExtrPageModel::Load(IOXSpiderSite* site) {
    if (!site)
        return;
    m_site = site;
    // A stored method other than 0 or 1 leaves method and both texts as they are.
    const int stored = site->GetExtractAttFileMethod();
    if (stored == 0) {
        method = 0;
        extensions = site->GetExtractAttFileParam();
    } else if (stored == 1) {
        method = 1;
        markers = site->GetExtractAttFileParam();
    }
    // The stored numbers differ from the ATTKEEP values: stored 1 is ATTKEEP_DATABASE (0), stored
    // 0 is ATTKEEP_FOLDER (1), and the rest is the link. Save has the reverse mapping, so change
    // both together.
    switch (site->GetAttFileSaveMode()) {
        case 1:
            keeping = ATTKEEP_DATABASE;
            compact = site->GetCompactAttFile();
            break;
        case 0:
            keeping = ATTKEEP_FOLDER;
            folder = site->GetAttFileSaveFolder();
            break;
        default:
            keeping = ATTKEEP_LINK;
            break;
    }
    extractRecdAtt = site->GetExtractRecdAttFile();
    rename = site->GetRenameAttFile();
    subFolder = site->GetCreateSubFolder();
    renameRule = site->GetRenameAttFileRule();
    if (!hasRename)
        rename = 0;
    if (!hasCompact)
        compact = 0;
    // Has to come after rename and compact are read, because it clears the ticks the keeping
    // choice does not allow.
    SetKeeping(keeping);
}

// The ticks are cleared, not remembered: going to the link and back to the database leaves both at
// 0.
void CWebSiteAttExtrPageModel::SetKeeping(int value) {
    keeping = value;
    if (keeping == ATTKEEP_LINK)
        rename = 0;
    if (keeping != ATTKEEP_DATABASE || !hasCompact)
        compact = 0;
}

int CWebSiteAttExtrPageModel::Save() {
    if (!m_site)
        return 0;
    if (method == 0) {
        m_site->SetExtractAttFileMethod(0);
        m_site->SetExtractAttFileParam(extensions);
    } else {
        m_site->SetExtractAttFileMethod(1);
        m_site->SetExtractAttFileParam(markers);
        // This is the site's own list, held by reference, so it is emptied before the new pieces
        // go in. Both ";" and "," separate: "a;b,c" becomes "a,b,c" and gives a, b and c.
        CStringArray& list = m_site->GetAttFileExtList();
        list.RemoveAll();
        CString pieces = markers;
        pieces.Replace(L';', L',');
        COXStringHelper::Split(pieces, L",", list);
    }
    switch (keeping) {
        case ATTKEEP_DATABASE:
            m_site->SetAttFileSaveMode(1);
            // Compression is written for the database only and the folder for the folder only; in
            // the other modes the site keeps its former value.
            m_site->SetCompactAttFile(compact && hasCompact ? 1 : 0);
            break;
        case ATTKEEP_FOLDER:
            m_site->SetAttFileSaveMode(0);
            m_site->SetAttFileSaveFolder(folder);
            break;
        default:
            m_site->SetAttFileSaveMode(2);
            break;
    }
    m_site->SetExtractRecdAttFile(extractRecdAtt ? 1 : 0);
    m_site->SetRenameAttFile(rename && hasRename ? 1 : 0);
    m_site->SetCreateSubFolder(subFolder ? 1 : 0);
    m_site->SetRenameAttFileRule(renameRule);
    return 1;
}

CString CWebSiteAttExtrPageModel::BrowseFolder() const {
    // Works on a copy, so the text in the page stays as typed: " data\att " is looked up as
    // "data/att".
    CString path = folder;
    path.Trim();
    path.Replace(L'\\', L'/');
    return path.IsEmpty() ? COXAppUtility::GetAppFilePath() : COXAppUtility::GetAbsoluteFilePath(path);
}

void CWebSiteAttExtrPageModel::ChooseFolder(const CString& chosen) {
    folder = COXAppUtility::GetRelativeFilePath(chosen);
}

BOOL CWebSiteAttExtrPageModel::IsComplete() const {
    if ((method == 0 ? extensions : markers).IsEmpty())
        return FALSE;
    if (keeping == ATTKEEP_FOLDER && folder.IsEmpty())
        return FALSE;
    if (rename && renameRule.IsEmpty())
        return FALSE;
    return TRUE;
}

// A null anywhere on the way to the field list gives an empty result. Names and titles are added
// in step, but titles is not emptied first, so pass an empty array if the indexes are to match.
CArray<CString> CWebSiteAttExtrPageModel::RuleFields(IResObject* sheet, CArray<CString>* titles) {
    CArray<CString> names;
    ISysTableFields* fields = sheet ? sheet->GetTableFields() : nullptr;
    CArray<ISysTableField*>* list = fields ? fields->GetFields() : nullptr;
    if (!list)
        return names;
    for (INT_PTR i = 0; i < list->GetSize(); ++i) {
        ISysTableField* field = (*list)[i];
        if (!field || COXStringHelper::ParseINT(field->GetProp(L"SYSFIELDFLAG")) == 1)
            continue;
        names.Add(field->GetFieldName());
        if (titles)
            titles->Add(field->GetFieldChnName());
    }
    return names;
}

}  // namespace SpiderRuleCfg
