// The actions whose handlers are not built yet: each reads its context and answers empty text.
// A handler leaves this file when it is built.
#include "OrvoSpider/SpiderClientExp.h"

namespace SpiderClient {

CString CSpiderClientExp::CallZipNewsRecordToFile(const wchar_t* paramsXml) {
    return PendingAction(paramsXml);
}

}  // namespace SpiderClient
