// The transport's settings and the Ice properties made from them.
#include "OvIceComMod/OXIceSettings.h"

#include <Ice/Ice.h>

#include <cstdlib>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/core/Path.h"

namespace {

// How long a closing connection of the server waits for the peer to close its side.
constexpr int kPeerCloseWaitMs = 2000;

// Read splits this list at the commas and trims each name. It stands in when RMTSERVICES is not
// set and replaces the list a COXIceSettings starts with, so a new service has to be added in both
// places.
const wchar_t kDefaultServices[] =
    L"GUID_OVSQLICESERVER,GUID_POWERICESERVER,GUID_FILETRANSICESVR,GUID_SPIDERICESERVER";

using Reader = CString (*)(const CString& name, const wchar_t* defaultValue);

// ReadUser and ReadSystem share the Reader signature, so Read can take either source as a function
// pointer.
CString ReadUser(const CString& name, const wchar_t* defaultValue) {
    return GetAppUserParam(name, defaultValue);
}
CString ReadSystem(const CString& name, const wchar_t* defaultValue) {
    return GetAppSysParam(name, defaultValue);
}

// Blank text, or text that IsDigit refuses, gives the default, while a number out of range moves
// to the nearest bound: for the port, "abc" gives 10860 and "70000" gives 65535.
int ReadInt(Reader read, const wchar_t* name, int defaultValue, int low, int high) {
    CString text = read(CString(name), COXStringHelper::toString(defaultValue).GetString());
    text.Trim();
    if (text.IsEmpty() || !COXStringHelper::IsDigit(text, 0, 0))
        return defaultValue;
    int value = COXStringHelper::ParseINT(text);
    return value < low ? low : (value > high ? high : value);
}

// Just "1" turns a flag on once blanks are trimmed; "true" or "yes" reads as off.
bool ReadFlag(Reader read, const wchar_t* name, const wchar_t* defaultValue) {
    CString text = read(CString(name), defaultValue);
    text.Trim();
    return text == L"1";
}

// An empty path stays empty, which CommonProperties takes as "not set". Otherwise "certs/ca.pem"
// becomes "<application folder>/certs/ca.pem", and a path with a leading slash is kept.
CString ReadPath(Reader read, const wchar_t* name) {
    CString path = read(CString(name), L"");
    path.Trim();
    if (path.IsEmpty() || path[0] == L'/')
        return path;
    return GetAppFolder() + L"/" + path;
}

COXIceSettings Read(Reader read) {
    COXIceSettings settings;
    settings.host = read(CString(L"RMTSERVERHOST"), L"127.0.0.1");
    settings.host.Trim();
    settings.port = ReadInt(read, L"RMTSERVERPORT", 10860, 0, 65535);
    settings.useTls = ReadFlag(read, L"RMTUSETLS", L"0");
    settings.allowPlainTcp = ReadFlag(read, L"RMTALLOWPLAINTCP", L"0");
    settings.caFile = ReadPath(read, L"RMTTLSCAFILE");
    settings.certFile = ReadPath(read, L"RMTTLSCERTFILE");
    settings.keyFile = ReadPath(read, L"RMTTLSKEYFILE");
    settings.verifyClient = ReadFlag(read, L"RMTTLSVERIFYCLIENT", L"0");
    settings.connectTimeoutMs = ReadInt(read, L"RMTCONNECTTIMEOUTMS", 5000, 1, 3600000);
    settings.callTimeoutMs = ReadInt(read, L"RMTCALLTIMEOUTMS", 120000, 1, 86400000);
    settings.idleCloseSec = ReadInt(read, L"RMTIDLECLOSESEC", 300, 1, 86400);
    settings.msgSizeMaxKb = ReadInt(read, L"RMTMSGSIZEMAXKB", 32768, 1, 1048576);
    settings.serverThreads = ReadInt(read, L"RMTSERVERTHREADS", 16, 1, 1024);
    settings.connections = ReadInt(read, L"RMTCONNECTIONS", 8, 1, 64);
    CString retry = read(CString(L"RMTRETRYINTERVALS"), L"0 500 2000");
    retry.Trim();
    // Ice takes a list of decimal figures; anything else keeps the default.
    if (!retry.IsEmpty() && retry.SpanIncluding(L"0123456789 -") == retry)
        settings.retryIntervals = retry;
    settings.logonFailLimit = ReadInt(read, L"RMTLOGONFAILLIMIT", 5, 1, 1000000);
    settings.sessionIdleHours = ReadInt(read, L"RMTSESSIONIDLEHOURS", 24, 1, 1000000);
    // Without the clear, the configured names would be added to the built-in ones, and a service
    // left out of RMTSERVICES would stay reachable.
    settings.services.clear();
    CStringArray names;
    // The service list comes from the system parameters even when read is ReadUser. A text of
    // commas and blanks leaves the list empty, and IsServiceAllowed then refuses every name.
    COXStringHelper::Split(GetAppSysParam(CString(L"RMTSERVICES"), kDefaultServices), L",", names);
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
        CString name = names[i];
        name.Trim();
        if (!name.IsEmpty())
            settings.services.push_back(name);
    }
    return settings;
}

std::string Utf8(const CString& text) {
    CStringA bytes = text.ToUtf8();
    return std::string(bytes.GetString(), static_cast<size_t>(bytes.GetLength()));
}

std::string Decimal(int value) {
    return std::to_string(value);
}

// An Ice endpoint argument in double quotes when it holds a blank.
std::string Quoted(const CString& text) {
    std::string value = Utf8(text);
    // Unquoted, a blank in the host would end the -h argument and Ice would parse the rest as
    // further endpoint options. A quote inside is escaped: a"b becomes "a\"b".
    if (value.find_first_of(" \t\"") == std::string::npos)
        return value;
    std::string out = "\"";
    for (char c : value) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// What both sides share.
std::shared_ptr<Ice::Properties> CommonProperties(const COXIceSettings& settings, CString* error) {
    // The check comes before any property is made, so neither the client nor the server gets a
    // communicator configuration for a refused host.
    CString refusal = settings.CheckPlainTcp();
    if (!refusal.IsEmpty()) {
        if (error)
            *error = refusal;
        return nullptr;
    }
    // createProperties without arguments reads neither ICE_CONFIG nor the command line.
    std::shared_ptr<Ice::Properties> properties = Ice::createProperties();
    // Ice counts this limit in units of 1024 bytes, as MessageLimitBytes does: the default 32768
    // is 32 MB.
    properties->setProperty("Ice.MessageSizeMax", Decimal(settings.msgSizeMaxKb));
    properties->setProperty("Ice.Trace.Protocol", "0");
    properties->setProperty("Ice.Trace.Network", "0");
    properties->setProperty("Ice.Warn.Connections", "1");
    properties->setProperty("Ice.Default.Host", "");
    if (settings.useTls) {
        // Without a CA file of its own, the peer's certificate is checked against the root
        // certificates of the platform.
        if (!settings.caFile.IsEmpty())
            properties->setProperty("IceSSL.CAs", Utf8(settings.caFile));
        else
            properties->setProperty("IceSSL.UsePlatformCAs", "1");
        if (!settings.certFile.IsEmpty())
            properties->setProperty("IceSSL.CertFile", Utf8(settings.certFile));
        if (!settings.keyFile.IsEmpty())
            properties->setProperty("IceSSL.KeyFile", Utf8(settings.keyFile));
        // The key's password is taken from the environment and not from the parameters; getenv
        // gives null when the variable is unset, and no password property is set then.
        if (const char* password = std::getenv("ORVO_TLS_KEY_PASSWORD"))
            properties->setProperty("IceSSL.Password", password);
    }
    return properties;
}

}  // namespace

COXIceSettings COXIceSettings::ReadClient() {
    return Read(&ReadUser);
}

COXIceSettings COXIceSettings::ReadServer() {
    return Read(&ReadSystem);
}

bool COXIceSettings::IsServiceAllowed(const CString& service) const {
    for (const CString& name : services)
        if (name == service)
            return true;
    return false;
}

std::string COXIceSettings::EndpointText() const {
    return std::string(useTls ? "ssl" : "tcp") + " -h " + Quoted(host) + " -p " + Decimal(port);
}

// The name before the colon is the Ice identity, which must equal the one the servant is
// registered under. The endpoint follows it directly, so no locator is needed.
std::string COXIceSettings::ProxyText() const {
    return "OrvoRemoteGate:" + EndpointText();
}

// TLS, the explicit permission or a loopback host each suffice. An empty host does not count as
// loopback, so it needs one of the two switches.
CString COXIceSettings::CheckPlainTcp() const {
    if (useTls || allowPlainTcp || IsLoopbackHost(host))
        return CString();
    return L"plain TCP is allowed only on 127.0.0.1; set RMTUSETLS=1 or RMTALLOWPLAINTCP=1";
}

// The ranges are compared by hand because a locale-aware letter test could let letters such as "é"
// through.
bool IsValidActionName(const CString& action) {
    int length = action.GetLength();
    if (length < 1 || length > 64)
        return false;
    for (int i = 0; i < length; ++i) {
        wchar_t c = action[i];
        bool ok =
            (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_';
        if (!ok)
            return false;
    }
    return true;
}

bool IsLoopbackHost(const CString& host) {
    CString name = host;
    name.Trim();
    if (name.CompareNoCase(L"localhost") == 0 || name == L"::1")
        return true;
    if (name.Left(4) != L"127.")
        return false;
    // Four decimal parts, each 0-255.
    int parts = 0;
    // -1 marks a part without digits yet, so "127..0.1" fails at its second dot.
    int value = -1;
    for (int i = 0; i <= name.GetLength(); ++i) {
        // The loop runs one step past the end and reads a dot there, which closes the last part by
        // the same branch as the others.
        wchar_t c = i < name.GetLength() ? name[i] : L'.';
        if (c == L'.') {
            if (value < 0 || value > 255)
                return false;
            ++parts;
            value = -1;
        } else if (c >= L'0' && c <= L'9') {
            // The bound is tested after each digit, so value is at most 255 before the next
            // multiplication and a long run of digits cannot overflow.
            value = (value < 0 ? 0 : value * 10) + (c - L'0');
            if (value > 255)
                return false;
        } else {
            return false;
        }
    }
    return parts == 4;
}

std::shared_ptr<Ice::Properties> BuildClientProperties(const COXIceSettings& settings, CString* error) {
    std::shared_ptr<Ice::Properties> properties = CommonProperties(settings, error);
    if (!properties)
        return nullptr;
    // This timeout is in milliseconds, while the ACM timeout below is in seconds.
    properties->setProperty("Ice.Override.ConnectTimeout", Decimal(settings.connectTimeoutMs));
    // Each figure is one retry after a wait in milliseconds: "0 500 2000" retries at once, then
    // after 500 ms, then after 2 s.
    properties->setProperty("Ice.RetryIntervals", Utf8(settings.retryIntervals));
    properties->setProperty("Ice.ACM.Client.Timeout", Decimal(settings.idleCloseSec));
    properties->setProperty("Ice.ThreadPool.Client.Size", "2");
    properties->setProperty("Ice.ThreadPool.Client.SizeMax", "4");
    if (settings.useTls) {
        // 2 makes the handshake fail when the server shows no valid certificate, and CheckCertName
        // also requires that certificate to match the host connected to.
        properties->setProperty("IceSSL.VerifyPeer", "2");
        properties->setProperty("IceSSL.CheckCertName", "1");
    }
    return properties;
}

std::shared_ptr<Ice::Properties> BuildServerProperties(const COXIceSettings& settings, CString* error) {
    std::shared_ptr<Ice::Properties> properties = CommonProperties(settings, error);
    if (!properties)
        return nullptr;
    // Ice reads an adapter's endpoints from "<adapter name>.Endpoints", so the adapter has to be
    // created under the name OrvoComSvr.
    properties->setProperty("OrvoComSvr.Endpoints", settings.EndpointText());
    properties->setProperty("Ice.ACM.Server.Timeout", Decimal(settings.idleCloseSec));
    // A closing connection waits this long for its peer's side of the close (else the endpoint's
    // 60 s): a client that is hung or gone must not hold the server's stop.
    properties->setProperty("Ice.Override.CloseTimeout", Decimal(kPeerCloseWaitMs));
    int threads = settings.serverThreads;
    // The starting size must not exceed SizeMax: 16 threads give a pool of 4 growing to 16, and 2
    // give a fixed pool of 2.
    properties->setProperty("Ice.ThreadPool.Server.Size", Decimal(threads < 4 ? threads : 4));
    properties->setProperty("Ice.ThreadPool.Server.SizeMax", Decimal(threads));
    // 2 requires a certificate from each client; 0 asks for none.
    if (settings.useTls)
        properties->setProperty("IceSSL.VerifyPeer", settings.verifyClient ? "2" : "0");
    return properties;
}
