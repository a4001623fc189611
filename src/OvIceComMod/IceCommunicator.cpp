// Making a communicator from our properties only.
#include "OvIceComMod/IceCommunicator.h"

#include <Ice/RegisterPlugins.h>

#include <mutex>

#include "OvIceComMod/IceText.h"
#include "OvIceComMod/OXIceLogger.h"

namespace OvIce {

namespace {

std::unique_ptr<ScopedUtf8Messages>& ThreadMessages() {
    thread_local std::unique_ptr<ScopedUtf8Messages> messages;
    return messages;
}

}  // namespace

std::shared_ptr<Ice::Communicator> MakeCommunicator(const std::shared_ptr<Ice::Properties>& properties) {
    static std::once_flag registered;
    std::call_once(registered, [] { Ice::registerIceSSL(true); });
    Ice::InitializationData data;
    data.properties = properties;
    data.logger = std::make_shared<COXIceLogger>();
    // Ice's threads build the texts of the errors they log or hand over with the C library's
    // messages in UTF-8, as the logger reads them.
    data.threadStart = [] { ThreadMessages() = std::make_unique<ScopedUtf8Messages>(); };
    data.threadStop = [] { ThreadMessages().reset(); };
    return Ice::initialize(data);
}

}  // namespace OvIce
