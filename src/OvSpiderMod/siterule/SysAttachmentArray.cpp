/*
 * Keeps the attachments of a record in an array together with an index by file address, and turns
 * them into record-set XML and back. Additions go through the index first, so an address already
 * indexed is refused. Reading XML empties the array, then adds each row by its address and fills
 * the new attachment from the row. The array and the index point to the same objects, so both must
 * be emptied together.
 */
#include "OvSpiderMod/siterule/SysAttachmentArray.h"

#include <memory>

#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OvSpiderMod/siterule/SpiderAttachment.h"

namespace SpiderObjects {

IMPLEMENT_DYNCREATE(CSpiderAttachment, CObject)
IMPLEMENT_DYNCREATE(CSysAttachmentArray, CObject)

CSysAttachmentArray::~CSysAttachmentArray() {
    RemoveAllAttachments();
}

void CSysAttachmentArray::RemoveAllAttachments() {
    // The index goes first, so it never points to a released attachment.
    m_byUrl.RemoveAll();
    for (INT_PTR i = GetSize() - 1; i >= 0; --i)
        if (ISpiderAttachment* attachment = GetAt(i))
            attachment->Release();
    RemoveAll();
}

ISpiderAttachment* CSysAttachmentArray::AddAttachment(const wchar_t* fileUrl) {
    // Null means nothing was added, also for an address already present; the earlier attachment
    // stays as it is.
    if (!fileUrl || !*fileUrl || HasAttachment(fileUrl))
        return nullptr;
    auto attachment = std::make_unique<CSpiderAttachment>();
    attachment->SetFileURL(fileUrl);
    Add(attachment.get());
    m_byUrl[COXObject::MakeKey(fileUrl)] = attachment.get();
    return attachment.release();
}

int CSysAttachmentArray::HasAttachment(const wchar_t* fileUrl) {
    return m_byUrl.PLookup(COXObject::MakeKey(fileUrl)) ? 1 : 0;
}

CString CSysAttachmentArray::AttachmentsToXML() {
    COXRecordSet records;
    for (ISpiderAttachment* attachment : *this) {
        if (!attachment)
            continue;
        auto row = std::make_unique<COXObject>(*attachment->GetProps());
        records.Add(row.get());
        // Given up only after Add has taken the row; until then the pointer would free it.
        row.release();
    }
    return records.RecordsToXML();
}

int CSysAttachmentArray::AttachmentsFromXML(const wchar_t* xml) {
    RemoveAllAttachments();
    if (!xml || !*xml)
        return 0;
    COXRecordSet records;
    records.RecordsFormXML(xml);
    for (int i = 0; i < records.GetCount(); ++i) {
        COXObject* row = records.GetAt(i);
        CString fileUrl = row->GetValue(L"FileURL");
        if (fileUrl.IsEmpty())
            continue;
        // Of several rows with one address the first is kept.
        if (ISpiderAttachment* attachment = AddAttachment(fileUrl))
            attachment->InitProps(row);
    }
    return 1;
}

}  // namespace SpiderObjects
