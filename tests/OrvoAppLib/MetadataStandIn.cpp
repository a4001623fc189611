#include "MetadataStandIn.h"

IMPLEMENT_DYNCREATE(TestContext, CObject)
