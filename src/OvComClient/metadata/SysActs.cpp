// The act descriptors: acts, messages, act instances and dealers.
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysActDealer.h"
#include "OvComClient/metadata/SysAct.h"
#include "OvComClient/metadata/SysActDealer.h"
#include "OvComClient/metadata/SysActInst.h"
#include "OvComClient/metadata/SysActInstContext.h"
#include "OvComClient/metadata/SysActMsg.h"

// Loads act rows into property bags, then unpacks their packed text: comma lists become name
// arrays for an act, an XML document becomes parameters for an act instance. BuildDealerList
// merges an instance's dealers with those of its act. The message lookups read that merged list,
// so it has to be rebuilt after either source changes.
IMPLEMENT_DYNCREATE(CSysAct, CObject)
IMPLEMENT_DYNCREATE(CSysActMsg, CObject)
IMPLEMENT_DYNCREATE(CSysActInst, CObject)
IMPLEMENT_DYNCREATE(CSysActDealer, CObject)

namespace {

void SplitNames(const CString& text, CStringArray& names) {
    names.RemoveAll();
    if (!text.IsEmpty())
        COXStringHelper::Split(text, L",", names);
}

}  // namespace

int CSysAct::InitProps(COXObject* row) {
    LoadRow(row);
    SplitNames(Text(L"ParaInNameStr"), m_paraInNames);
    SplitNames(Text(L"PubVarNameStr"), m_pubVarNames);
    SplitNames(Text(L"PubActNameStr"), m_pubActNames);
    return 1;
}

int CSysActInst::InitProps(COXObject* row) {
    LoadRow(row);
    CString document = Text(L"ParamStr");
    if (document.IsEmpty())
        return 1;
    COXMarkup xml;
    if (!xml.SetDoc(document) || !xml.FindElem())
        return 1;
    // Steps inside the root element, so the loop walks the root's children, one parameter per
    // child.
    xml.IntoElem();
    while (xml.FindElem()) {
        CString name = xml.GetTagName();
        CString value;
        if (xml.FindChildElem()) {
            // An element with children keeps its inner markup as the value; its own plain opening
            // and closing tags are cut out of the text.
            value = xml.GetSubDoc();
            value.Replace(CString(L"<" + name + L">").GetString(), L"");
            value.Replace(CString(L"</" + name + L">").GetString(), L"");
            value.TrimRight();
        } else {
            value = xml.GetData();
        }
        m_params.SetAt(name.GetString(), value.GetString());
    }
    return 1;
}

void CSysActInst::GetParams(COXObject* params) {
    if (params)
        params->Append(m_params);
}

ISysActInstContext* CSysActInst::NewContext(int) {
    return new CSysActInstContext;
}

int CSysActInst::GetDealersOfMsg(int msgId, CArray<ISysActDealer*>& list) {
    for (INT_PTR i = 0; i < m_allDealers.GetSize(); ++i) {
        if (m_allDealers[i]->GetActMsgID() == msgId)
            list.Add(m_allDealers[i]);
    }
    return static_cast<int>(m_allDealers.GetSize());
}

int CSysActInst::HasDealerOfMsg(int msgId) {
    for (INT_PTR i = 0; i < m_allDealers.GetSize(); ++i) {
        if (m_allDealers[i]->GetActMsgID() == msgId)
            return 1;
    }
    return 0;
}

// Resolves the referenced instance on first use and caches it. A failed lookup is not cached, so a
// later call tries again; meanwhile the instance itself is returned, and the result is never null.
ISysActInst* CSysActInst::GetRefActInst() {
    ISysActInst* ref = m_ref.load();
    if (!ref && m_refId.load() > 0) {
        IComClientObject* metadata = GetClientObject();
        ref = metadata ? metadata->GetSysActInst(m_refId.load()) : nullptr;
        if (ref)
            m_ref.store(ref);
    }
    return ref ? ref : this;
}

// Own dealers come first, then the act's: 2 and 3 give a list of 5. Emptying the list first keeps
// a rebuild from doubling entries.
void CSysActInst::BuildDealerList() {
    m_allDealers.RemoveAll();
    m_allDealers.Append(m_dealers);
    if (m_act)
        m_allDealers.Append(m_act->GetActDealers());
}
