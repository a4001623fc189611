// Stopping OrvoComSvr while clients write: SIGTERM ends it with exit code 0 although a peer holds a
// connection and never answers the close (before, the server waited for that peer until its own
// 30 s bound and ended with 1), and the batches written meanwhile are stored whole or not at all.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <atomic>
#include <string>
#include <thread>

#include "OvAppDBAMod/IDbConnection.h"
#include "SharedServerWorld.h"

namespace {

class SharedStopTest : public SharedServerWorld {
protected:
    // A TCP connection to the server that never says a word and never closes.
    int SilentPeer() {
        const int peer = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_GE(peer, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(server->Port()));
        EXPECT_EQ(connect(peer, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        return peer;
    }

    // Two rows of one title in one transaction.
    bool WritePair(int pair) {
        const CString title = CString(FormatText(L"pair %d", pair));
        EXESQLITEM firstRow;
        firstRow.SQL = CString(FormatText(L"INSERT INTO NEWS(RECID, NEWSTITLE) VALUES(%d, '%s')", 1000 + pair,
                                          title.GetString()));
        EXESQLITEM secondRow;
        secondRow.SQL = CString(FormatText(L"INSERT INTO NEWS(RECID, NEWSTITLE) VALUES(%d, '%s')",
                                           500000 + pair, title.GetString()));
        CArray<EXESQLITEM*> items;
        items.Add(&firstRow);
        items.Add(&secondRow);
        CString error;
        return sql.ExecuteBatchSQL(&items, 1, &error, 1) == 1;
    }
};

TEST_F(SharedStopTest, SigtermEndsPromptlyPastASilentPeerAndKeepsEveryBatchWhole) {
    const int peer = SilentPeer();
    SetRemoteSessionToken(first);
    ASSERT_TRUE(WritePair(0));

    std::atomic<int> stored{1};
    std::atomic<bool> failed{false};
    std::thread writer([&] {
        // Bounded: the server's stop ends the loop long before.
        for (int pair = 1; pair < 100000 && !failed; ++pair) {
            if (WritePair(pair))
                ++stored;
            else
                failed = true;
        }
    });
    while (stored < 20 && !failed)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    EXPECT_EQ(server->Stop(SIGTERM), 0) << server->Output();
    EXPECT_EQ(server->Output().find("did not end"), std::string::npos) << server->Output();
    writer.join();
    close(peer);

    // Every pair is whole, and every pair answered as stored is there.
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM (SELECT NEWSTITLE FROM NEWS WHERE NEWSTITLE LIKE 'pair %' "
                        "GROUP BY NEWSTITLE HAVING COUNT(*) <> 2) AS broken"),
              "0");
    EXPECT_GE(std::stoi(db.Scalar("SELECT COUNT(*) FROM NEWS WHERE NEWSTITLE LIKE 'pair %'")),
              2 * stored.load());
}

}  // namespace
