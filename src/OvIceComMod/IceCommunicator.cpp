// Making a communicator from our properties only.
#include "OvIceComMod/IceCommunicator.h"

#include <Ice/RegisterPlugins.h>

#include <mutex>

#include "OvIceComMod/OXIceLogger.h"

namespace OvIce {

std::shared_ptr<Ice::Communicator> MakeCommunicator(const std::shared_ptr<Ice::Properties>& properties) {
    static std::once_flag registered;
    std::call_once(registered, [] { Ice::registerIceSSL(true); });
    Ice::InitializationData data;
    data.properties = properties;
    data.logger = std::make_shared<COXIceLogger>();
    return Ice::initialize(data);
}

}  // namespace OvIce
