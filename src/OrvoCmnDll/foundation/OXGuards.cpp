/*
 * Swaps the current resource handle on construction and puts the remembered one back on
 * destruction, so overlapping guards have to end in the reverse order of their making.
 */
#include "OrvoCmnDll/foundation/OXGuards.h"

_OX_DLLMOD_RESOURCE::_OX_DLLMOD_RESOURCE(AFX_EXTENSION_MODULE* module)
    : m_hOldResource(AfxGetResourceHandle()) {
    if (module)
        AfxSetResourceHandle(module->hResource);
}

_OX_DLLMOD_RESOURCE::_OX_DLLMOD_RESOURCE(const _OX_DLLMOD_RESOURCE& other)
    : m_hOldResource(other.m_hOldResource) {}

_OX_DLLMOD_RESOURCE& _OX_DLLMOD_RESOURCE::operator=(const _OX_DLLMOD_RESOURCE& other) {
    m_hOldResource = other.m_hOldResource;
    return *this;
}

_OX_DLLMOD_RESOURCE::~_OX_DLLMOD_RESOURCE() {
    AfxSetResourceHandle(m_hOldResource);
}
