// CSysAttachmentArray: the attachments of one record, indexed by upper-cased FileURL. It owns its
// attachments (also those a caller appends through the array's own Add) and releases them with
// itself. One thread builds and uses an array.
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/RuntimeClass.h"
#include "OvSpiderMod/siterule/ISpiderAttachmentArray.h"

namespace SpiderObjects {

class CSysAttachmentArray : public ISpiderAttachmentArray {
    DECLARE_DYNCREATE(CSysAttachmentArray)

public:
    CSysAttachmentArray() = default;
    CSysAttachmentArray(const CSysAttachmentArray&) = delete;
    CSysAttachmentArray& operator=(const CSysAttachmentArray&) = delete;
    ~CSysAttachmentArray() override;

    void RemoveAllAttachments() override;
    ISpiderAttachment* AddAttachment(const wchar_t* fileUrl) override;
    int HasAttachment(const wchar_t* fileUrl) override;
    CString AttachmentsToXML() override;
    int AttachmentsFromXML(const wchar_t* xml) override;

private:
    CMap<CString, const CString&, ISpiderAttachment*, ISpiderAttachment*> m_byUrl;
};

}  // namespace SpiderObjects
