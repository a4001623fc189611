/*
 * Each call is one load or store of an atomic, so callers need no lock.
 */
#include "OrvoPlatform/core/Resource.h"

#include <atomic>

namespace {

std::atomic<HINSTANCE> g_currentResource{nullptr};

}  // namespace

HINSTANCE AfxGetResourceHandle() {
    return g_currentResource.load();
}

void AfxSetResourceHandle(HINSTANCE resource) {
    g_currentResource.store(resource);
}
