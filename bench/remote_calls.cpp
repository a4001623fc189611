// Remote calls of a 1 KiB document to an echo dispatcher: through the Ice transport to a server in
// this process over tcp on 127.0.0.1 (and over TLS), against the in-process loopback transport
// (no network: the ceiling), with 1 and 8 calling threads.
//   bench_remote_calls [calls]   (default 20,000)
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "OrvoAppLib/IActInvokeBase.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLParam.h"
#include "OvComClient/services/OXLoopbackIceClient.h"
#include "OvIceComMod/OXIceComClient.h"
#include "OvIceComMod/OXIceComServer.h"
#include "OvIceComMod/OXIceSettings.h"
#include "common/FakeWinApp.h"

namespace {

// The program times the same echo call through different transports, so the differences in time
// come from the transport and not from the work behind it. main registers one dispatcher, builds
// one document and passes each client to Run, which spreads the calls over threads and returns
// wall and CPU time. The tcp and TLS sides each get a new server and client, started in that order
// and shut down in reverse. One failure counter runs through the warm-ups and the timed runs, and
// a count above zero ends the program without a ratio.
class EchoDispatcher : public CObject, public IActInvokeBase {
public:
    CString ActInvoke(const wchar_t*, const wchar_t* paramsXml) override { return CString(paramsXml); }
};

// CPU seconds of the whole process so far (client and server threads alike).
double ProcessCpuSeconds() {
    // This clock adds up the time of all threads, so a parallel run can use more CPU seconds than
    // wall seconds.
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct Measure {
    double seconds = 0;
    double cpuSeconds = 0;  // of the process: the client's and the server's work together
};

// The calls spread over the threads; failed calls counted in failures.
Measure Run(IIceComClient& client, const CString& document, int calls, int threads,
            std::atomic<int>& failures) {
    // The CPU clock is read first here and last in the return, where the braces evaluate left to
    // right, so the CPU interval encloses the wall interval.
    double cpuStart = ProcessCpuSeconds();
    auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // The remainder goes to the first threads, so the shares add up to calls: 10 calls on 8
        // threads give 2 to threads 0 and 1, and 1 to the other six.
        int share = calls / threads + (t < calls % threads ? 1 : 0);
        // share is copied because it ends with this loop pass; the rest is captured by reference
        // and outlives the threads, which are joined below.
        workers.emplace_back([&, share] {
            CString answer;
            for (int i = 0; i < share; ++i)
                if (client.Invoke(answer, L"GUID_OVSQLICESERVER", L"Echo", document, 0) != 1 ||
                    answer.GetLength() != document.GetLength())
                    ++failures;
        });
    }
    for (auto& worker : workers)
        worker.join();
    return Measure{bench::Seconds(std::chrono::steady_clock::now() - start), ProcessCpuSeconds() - cpuStart};
}

int EndpointPort(const CString& endpoints) {
    int at = endpoints.Find(L" -p ");
    return at < 0 ? 0 : COXStringHelper::ParseINT(endpoints.Mid(at + 4));
}

// The TLS files made with openssl in folder; false when openssl is missing.
bool MakeCertificates(const std::filesystem::path& folder) {
    std::string command = std::string("bash '") + ORVO_ICE_CERT_SCRIPT + "' '" + folder.string() + "'";
    return std::system(command.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    bench::PrintLoadAverage();
    int calls = argc > 1 ? std::atoi(argv[1]) : 20000;
    // atoi gives 0 for text that is no number; the default also keeps the divisions by calls away
    // from zero.
    if (calls <= 0)
        calls = 20000;
    FakeWinApp app;
    gOXWinApp = &app;
    EchoDispatcher echo;
    app.RegisterInterface(L"GUID_OVSQLICESERVER", &echo);
    COXXMLParam param;
    param.SetStringParam(L"PAM_TEXT", CString(L'x', 1000));
    const CString document = param.GetXML();

    struct Side {
        const char* name;
        bool tls;
    };
    double tcpOne = 0, tcpEight = 0;
    std::atomic<int> failures{0};
    std::filesystem::path certs = std::filesystem::temp_directory_path() / "orvo-bench-remote-certs";
    std::filesystem::create_directories(certs);
    bool haveCerts = MakeCertificates(certs);
    for (Side side : {Side{"tcp", false}, Side{"ssl", true}}) {
        if (side.tls && !haveCerts)
            continue;
        COXIceSettings serverSettings;
        // Port 0 lets the system pick a free port, so the client's port can be set only after the
        // server has started.
        serverSettings.port = 0;
        serverSettings.serverThreads = 16;
        COXIceSettings clientSettings;
        if (side.tls) {
            serverSettings.useTls = clientSettings.useTls = true;
            serverSettings.certFile = CString::FromUtf8((certs / "server.pem").string());
            serverSettings.keyFile = CString::FromUtf8((certs / "server.key").string());
            clientSettings.caFile = CString::FromUtf8((certs / "ca.pem").string());
            clientSettings.host = L"localhost";
        }
        COXIceComServer server;
        server.UseSettings(serverSettings);
        CString error;
        if (!server.StartServer(&error)) {
            std::fprintf(stderr, "server did not start: %s\n", error.ToUtf8().GetString());
            return 1;
        }
        clientSettings.port = EndpointPort(server.GetEndpoints());
        COXIceComClient client;
        client.UseSettings(clientSettings);
        // The timing is thrown away, but a failed warm-up call still counts in failures.
        Run(client, document, 200, 1, failures);  // connect and warm up
        for (int threads : {1, 8}) {
            Measure run = Run(client, document, calls, threads, failures);
            std::printf("%s, %d thread(s): %d calls in %.3f s, %.0f calls/s, %.1f us of CPU a call\n",
                        side.name, threads, calls, run.seconds, calls / run.seconds,
                        run.cpuSeconds * 1e6 / calls);
            // Only the tcp times are kept for later; the ratio at the end does not include TLS.
            if (!side.tls)
                (threads == 1 ? tcpOne : tcpEight) = run.seconds;
        }
        client.Shutdown();
        server.StopServer();
    }
    std::filesystem::remove_all(certs);

    COXLoopbackIceClient loopback;
    double loopOne = Run(loopback, document, calls, 1, failures).seconds;
    double loopEight = Run(loopback, document, calls, 8, failures).seconds;
    std::printf("loopback, 1 thread(s): %.0f calls/s\n", calls / loopOne);
    std::printf("loopback, 8 thread(s): %.0f calls/s\n", calls / loopEight);
    // The global must not keep pointing at app, which is a local of main.
    gOXWinApp = nullptr;
    if (failures.load() != 0) {
        std::fprintf(stderr, "%d calls failed\n", failures.load());
        return 1;
    }
    // With 0.5 s for loopback and 2 s for tcp this prints 0.250: tcp reaches a quarter of the
    // loopback rate.
    std::printf("ratio: %.3f\n", loopEight / tcpEight);
    return 0;
}
