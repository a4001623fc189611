// Ice's own lines in the application log: one line each, the words around Ice's line breaks kept
// apart (a connection lost read "recv() returned zerolocal address = ...").
#include <gtest/gtest.h>

#include "OvIceComMod/OXIceLogger.h"
#include "common/AppLogCapture.h"

namespace {

TEST(IceLogger, LineBreaksOfIceTextsBecomeBlanks) {
    AppLogCapture log;
    COXIceLogger logger;
    logger.warning("connection exception:\nrecv() returned zero\nlocal address = 127.0.0.1:1");
    logger.cloneWithPrefix("OrvoComSvr")->error("a\nb");
    EXPECT_EQ(log.Lines(),
              (std::vector<std::string>{
                  "WARN\tIce connection exception: recv() returned zero local address = 127.0.0.1:1",
                  "ERROR\tIce OrvoComSvr: a b"}));
}

}  // namespace
