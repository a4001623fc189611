// The out-of-line destructors of the site-rule interfaces: their type information lives in this
// module, so run-time casts of objects made by class id work everywhere in the process. The
// attachment array's, the site rule's, its fields', its URL filters' and its pages' live in the
// common library, since the program uses them too.
#include "OvSpiderMod/siterule/IExtractURLParam.h"
#include "OvSpiderMod/siterule/ISiteSearchParam.h"
#include "OvSpiderMod/siterule/ISpiderAttachment.h"
#include "OvSpiderMod/siterule/ISpiderFieldFilter.h"
#include "OvSpiderMod/siterule/ISpiderLabelWord.h"
#include "OvSpiderMod/siterule/ISpiderProxies.h"
#include "OvSpiderMod/siterule/ISpiderProxy.h"

IExtractURLParam::~IExtractURLParam() = default;
ISpiderFieldFilter::~ISpiderFieldFilter() = default;
ISpiderLabelWord::~ISpiderLabelWord() = default;
ISiteSearchParam::~ISiteSearchParam() = default;
ISpiderProxy::~ISpiderProxy() = default;
ISpiderProxies::~ISpiderProxies() = default;
ISpiderAttachment::~ISpiderAttachment() = default;
