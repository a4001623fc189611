// CSysResObject: loading the template, its dictionary, fields and links.
#include "OvComClient/metadata/SysResObject.h"

#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OvComClient/metadata/SysResLink.h"

IMPLEMENT_DYNCREATE(CSysResObject, CObject)

CSysResObject::CSysResObject()
    : m_dict(std::make_unique<CSysTableDict>()), m_fields(std::make_unique<CSysTableFields>()) {}

CSysResObject::~CSysResObject() {
    m_links.Clear();
    try {
        m_fields.reset();
    } catch (...) {
    }
    try {
        m_dict.reset();
    } catch (...) {
    }
}

int CSysResObject::InitProps(COXObject* row) {
    LoadRowAndDocument(row, L"ResProp");
    return 1;
}

int CSysResObject::LoadResLinks(COXRecordSet* rows) {
    m_links.Clear();
    for (int i = 0; rows && i < rows->GetCount(); ++i) {
        auto* link = new CSysResLink;
        link->InitProps(rows->GetAt(i));
        m_links.Append(link);
    }
    return 1;
}

int CSysResObject::InitTableDict(COXObject* row) {
    return m_dict->InitProps(row);
}

int CSysResObject::LoadTableFields(COXRecordSet* rows) {
    m_fields->SetTableDict(m_dict.get());
    return m_fields->LoadFields(rows);
}

std::shared_ptr<const CResWritePlan> CSysResObject::GetWritePlan() {
    std::shared_ptr<const CResWritePlan> plan;
    {
        ScopedLock<BasicLock<std::mutex>> hold(m_planLock);
        plan = m_plan;
    }
    // Checked and made outside the lock, so that writers on other threads do not wait on it; a
    // plan made at older counts that is kept last is made again at the next call.
    if (plan && plan->IsCurrent(*this))
        return plan;
    plan = CResWritePlan::Make(*this);
    ScopedLock<BasicLock<std::mutex>> hold(m_planLock);
    m_plan = plan;
    return plan;
}
