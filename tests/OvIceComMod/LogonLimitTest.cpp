// The logon limit of the gate. It used to count failures only per address, and a good logon
// cleared that count, so whoever held one account guessed other accounts' passwords without end;
// and it checked the limit before the dispatch but counted after it, so guesses sent at once all
// passed. Each way of guessing below must reach the password check exactly the limit's times.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "IceWorld.h"
#include "OrvoCmnDll/foundation/OXObject.h"

namespace {

constexpr int kLimit = 5;
const CString kTooMany = L"登录失败次数过多，请稍后再试";
const CString kWrongPassword = L"密码错误";

// The permission service's logon: only alice with "good" gets in. A test may hold the wrong
// guesses inside the check until it lets them go.
class PowerService : public RecordingDispatcher {
public:
    PowerService() {
        answer = [this](const CString&, const CString& params) {
            COXXMLParam document;
            document.InitFromXML(params.GetString());
            COXObject logon;
            COXStringHelper::ParseProperty(document.GetStringParam(L"PAM_LOGONINFO"), &logon, 1);
            if (logon.GetValue(L"PAM_LOGONNAME") == L"alice" && logon.GetValue(L"PAM_LOGONPSWD") == L"good")
                return COXStringHelper::toString(&logon);
            ++wrongGuesses;
            std::unique_lock<std::mutex> lock(holdLock);
            holdChanged.wait_for(lock, std::chrono::seconds(60), [this] { return !holding; });
            return COXXMLReturnError(0, kWrongPassword).GetDoc();
        };
    }
    void Hold() {
        std::lock_guard<std::mutex> lock(holdLock);
        holding = true;
    }
    void Release() {
        {
            std::lock_guard<std::mutex> lock(holdLock);
            holding = false;
        }
        holdChanged.notify_all();
    }

    std::atomic<int> wrongGuesses{0};

private:
    std::mutex holdLock;
    std::condition_variable holdChanged;
    bool holding = false;
};

class LogonLimit : public IceWorld {
protected:
    void SetUp() override {
        IceWorld::SetUp();
        app.RegisterInterface(L"GUID_POWERICESERVER", &power);
        serverSettings.logonFailLimit = kLimit;
        serverSettings.serverThreads = 16;
        StartServer();
    }

    // The error text of one logon (empty for a good one).
    CString Logon(const wchar_t* name, const wchar_t* password) {
        COXObject logon;
        logon.SetAt(L"PAM_LOGONNAME", name);
        logon.SetAt(L"PAM_LOGONPSWD", password);
        return ErrorText(Call(L"GUID_POWERICESERVER", L"LogonAppServer",
                              Document({{L"PAM_LOGONINFO", COXStringHelper::toString(&logon)}})));
    }

    PowerService power;
};

TEST_F(LogonLimit, GuessesStopAtTheLimitWhateverTheirOrder) {
    enum class Way { Sequential, BetweenGoodLogons, AtOnce };
    struct Row {
        const char* name;
        Way way;
    } rows[] = {
        {"one account, one after another", Way::Sequential},
        {"other accounts, a good logon of alice after every four", Way::BetweenGoodLogons},
        {"forty guesses sent at once", Way::AtOnce},
    };
    constexpr int kGuesses = 40;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row on a fresh gate, so that no count carries over.
        server.StopServer();
        StartServer();
        power.wrongGuesses = 0;
        std::atomic<int> refused{0};
        if (row.way == Way::Sequential) {
            for (int i = 0; i < kGuesses; ++i)
                refused += Logon(L"bob", L"guess") == kTooMany;
        } else if (row.way == Way::BetweenGoodLogons) {
            EXPECT_EQ(Logon(L"alice", L"good"), L"");
            const wchar_t* accounts[] = {L"bob", L"carol", L"dave", L"erin"};
            for (int i = 0; i < kGuesses; ++i) {
                refused += Logon(accounts[i % 4], L"guess") == kTooMany;
                if (i % 4 == 3)
                    Logon(L"alice", L"good");
            }
        } else {
            // The guesses that pass are held inside the check until every other one has come back,
            // so that all are in flight together.
            power.Hold();
            std::vector<std::thread> threads;
            for (int i = 0; i < kGuesses; ++i)
                threads.emplace_back([&] { refused += Logon(L"bob", L"guess") == kTooMany; });
            for (int waited = 0; refused + power.wrongGuesses < kGuesses && waited < 6000; ++waited)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            power.Release();
            for (std::thread& thread : threads)
                thread.join();
        }
        EXPECT_EQ(power.wrongGuesses.load(), kLimit);
        EXPECT_EQ(refused.load(), kGuesses - kLimit);
    }
}

// The server wrote nothing about refused logons, so nobody saw a guesser at work. Each failure and
// each refusal by the limit now names the logon name and the peer's address, never the password.
TEST_F(LogonLimit, RefusedLogonsAreLoggedWithNameAndAddressOnly) {
    AppLogCapture log;
    EXPECT_EQ(Logon(L"alice", L"good"), L"");
    EXPECT_EQ(Logon(L"bob\r\nINFO\tforged", L"secret-guess"), kWrongPassword);
    for (int i = 1; i < kLimit; ++i)
        Logon(L"bob", L"secret-guess");
    EXPECT_EQ(Logon(L"bob", L"secret-guess"), kTooMany);

    int failed = 0;
    int refused = 0;
    for (const CString& line : log.WideLines()) {
        EXPECT_LT(line.Find(L"secret-guess"), 0) << line.ToUtf8().GetString();
        EXPECT_LT(line.Find(L"alice"), 0) << line.ToUtf8().GetString();
        EXPECT_NE(line.Find(L"forged"), 0) << line.ToUtf8().GetString();
        if (line.Find(L"WARN") == 0 && line.Find(L"from 127.0.0.1 failed") >= 0)
            ++failed;
        if (line == L"WARN\tremote logon of \"bob\" from 127.0.0.1 refused: too many failed logons")
            ++refused;
        if (line.Find(L"bob??INFO?forged") >= 0) {
            EXPECT_EQ(line, L"WARN\tremote logon of \"bob??INFO?forged\" from 127.0.0.1 failed");
        }
    }
    EXPECT_EQ(failed, kLimit);
    EXPECT_EQ(refused, 1);
}

}  // namespace
