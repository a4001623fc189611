// CStaticRefModel: the chosen references, their names, browse values and answer merges.
#include "OvAppGuiMod/lists/StaticRefModel.h"

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLParam.h"

namespace SearchRecord {

namespace {

bool Holds(const CUIntArray& ids, UINT id) {
    for (INT_PTR i = 0; i < ids.GetSize(); ++i)
        if (ids[i] == id)
            return true;
    return false;
}

}  // namespace

// Leaves the current ids and names alone; they are looked up again only by the next SetRefInstIDs.
void CStaticRefModel::SetReference(int refResId, int namePosition, bool multiple) {
    m_refResId = refResId;
    m_namePosition = namePosition;
    m_multiple = multiple;
}

bool CStaticRefModel::SetupForRefType(int refType, int refId, int refSqlExePos) {
    if (refType != 2 && refType != 3 && refType != 4)
        return false;
    SetRefInstIDs(CString());
    // Types 2 and 3 are set up alike here; only 4 allows several records.
    SetReference(refId, refSqlExePos, refType == 4);
    return true;
}

// Ids, names and text are rebuilt together so that they always describe the same choice. The names
// depend on m_refResId and m_namePosition, so SetReference has to come first; without a reference
// the ids are kept but names and text stay empty.
void CStaticRefModel::SetRefInstIDs(const CString& ids) {
    m_ids.RemoveAll();
    m_names.RemoveAll();
    m_text.Empty();
    COXStringHelper::Split(ids, L",", m_ids);
    if (m_ids.IsEmpty() || m_refResId < 1)
        return;
    // Without a lookup an empty name is added for each id, which keeps m_names index for index
    // with m_ids.
    for (INT_PTR i = 0; i < m_ids.GetSize(); ++i)
        m_names.Add(m_lookup ? m_lookup(m_refResId, static_cast<int>(m_ids[i]), m_namePosition) : CString());
    m_text = COXStringHelper::Union(L",", m_names);
}

CString CStaticRefModel::GetRefInstIDs() const {
    return COXStringHelper::Union(L",", m_ids);
}

void CStaticRefModel::BrowseValues(COXObject& values) const {
    CString ids = GetRefInstIDs();
    // The single record keys carry the first id only and are not written for an empty choice,
    // whereas the list keys below are written in either case.
    if (!m_ids.IsEmpty()) {
        values.SetParamValue(L"PAM_RESID", m_refResId);
        values.SetParamValue(L"PAM_REFRESID", m_refResId);
        values.SetParamValue(L"PAM_RESINSTID", static_cast<int>(m_ids[0]));
        values.SetParamValue(L"PAM_REFRESINSTID", static_cast<int>(m_ids[0]));
    }
    values.SetAt(L"PAM_CREATEFLAG", L"24");
    // Repeats the reference once per id so that both lists pair up by position: reference 7 with
    // ids 4 and 9 gives "7,7" and "4,9".
    CUIntArray resIds;
    for (INT_PTR i = 0; i < m_ids.GetSize(); ++i)
        resIds.Add(static_cast<UINT>(m_refResId));
    CString resList = COXStringHelper::Union(L",", resIds);
    values.SetAt(L"SELECTEDRESIDS", resList);
    values.SetAt(L"REFSELECTEDRESIDS", resList);
    values.SetAt(L"SELECTEDINSTIDS", ids);
    values.SetAt(L"REFSELECTEDINSTIDS", ids);
}

// The answer replaces the choice and is not added to it. An empty or unreadable answer changes
// nothing, even with clearOnMiss.
bool CStaticRefModel::MergeAnswer(const CString& answer, bool clearOnMiss) {
    COXXMLParam param;
    if (answer.IsEmpty() || !param.InitFromXML(answer))
        return false;
    // The second test keeps an unset reference of 0 from matching an answer whose resource id is
    // also 0.
    bool named = param.GetIntParam(L"PAM_RESID") == m_refResId && m_refResId > 0;
    int instId = param.GetIntParam(L"PAM_RESINSTID");
    if (!m_multiple) {
        if (!named || instId < 1) {
            if (!clearOnMiss || m_ids.IsEmpty())
                return false;
            SetRefInstIDs(CString());
            return true;
        }
        // Picking the same record again is no change, so the caller gets false and the name is not
        // looked up again.
        if (m_ids.GetSize() == 1 && m_ids[0] == static_cast<UINT>(instId))
            return false;
        CString one;
        one.Format(L"%d", instId);
        SetRefInstIDs(one);
        return true;
    }
    // The single record comes first, then the matching list entries not yet held.
    CUIntArray picked;
    if (named && instId > 0)
        picked.Add(static_cast<UINT>(instId));
    CStringArray resIds;
    CStringArray instIds;
    COXStringHelper::Split(param.GetStringParam(L"SELECTEDRESIDS"), L",", resIds);
    COXStringHelper::Split(param.GetStringParam(L"SELECTEDINSTIDS"), L",", instIds);
    // Entries belong together by index, so lists of different length are ignored. For reference 7,
    // "7,3,7" with "4,5,4" picks 4 once: 5 belongs to another resource and the second 4 is a
    // duplicate.
    if (resIds.GetSize() == instIds.GetSize())
        for (INT_PTR i = 0; i < instIds.GetSize(); ++i) {
            UINT id = static_cast<UINT>(COXStringHelper::ParseINT(instIds[i].GetString()));
            if (COXStringHelper::ParseINT(resIds[i].GetString()) == m_refResId && id > 0 &&
                !Holds(picked, id))
                picked.Add(id);
        }
    if (picked.IsEmpty()) {
        if (!clearOnMiss || m_ids.IsEmpty())
            return false;
        SetRefInstIDs(CString());
        return true;
    }
    // Compares as sets: 9,4 against 4,9 is no change and keeps the old order. As picked has no
    // duplicates, equal counts with each id held mean the same records.
    bool changed = picked.GetSize() != m_ids.GetSize();
    for (INT_PTR i = 0; !changed && i < picked.GetSize(); ++i)
        changed = !Holds(m_ids, picked[i]);
    if (changed)
        SetRefInstIDs(COXStringHelper::Union(L",", picked));
    return changed;
}

}  // namespace SearchRecord
