// The module's communicators: IceSSL registered once with the library's own call, Ice's log
// lines in the application log, its threads' C library messages in UTF-8, and no property but
// the ones given. Internal to the module.
#pragma once

#include <Ice/Ice.h>

#include <memory>

namespace OvIce {

std::shared_ptr<Ice::Communicator> MakeCommunicator(const std::shared_ptr<Ice::Properties>& properties);

}  // namespace OvIce
