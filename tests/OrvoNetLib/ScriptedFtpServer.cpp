// The scripted FTP server of the FTP client tests.
#include "ScriptedFtpServer.h"

#include <algorithm>
#include <cctype>

// Plays an FTP server whose answers a test can script. For each connection Serve sends a greeting,
// then reads commands, logs them and passes each to the handler set for its verb, or to Default.
// Transfers are passive: PASV opens a listener, and the data connection is accepted when a
// transfer first needs it. The session holds the sockets and restart offset of one connection,
// while handlers, files, listing and log belong to the server and are guarded by m_lock. Handlers
// are copied and run outside that lock, so they may call the server's own functions.
bool ScriptedFtpSession::OpenData() {
    // An open data connection is reused, so a handler can send its data in several pieces.
    if (!data.valid())
        data = loopback::Accept(passive, 60000);
    return data.valid();
}

bool ScriptedFtpSession::SendData(const std::string& bytes) {
    return OpenData() && loopback::SendAll(data, bytes);
}

std::string ScriptedFtpSession::ReceiveData() {
    std::string out;
    if (!OpenData())
        return out;
    // The connection wrapper needs a stop flag, a log and a lock. These local ones keep the
    // uploaded bytes apart from the server's own, and are declared first so that they outlive the
    // wrapper.
    std::atomic<bool> stop{false};
    std::mutex lock;
    std::string log;
    ScriptedConnection connection(std::move(data), stop, log, lock);
    return connection.ReadToEnd();
}

ScriptedFtpServer::ScriptedFtpServer() {
    // Created in the constructor body, when all other members exist, because Serve uses them as
    // soon as a client connects.
    m_server = std::make_unique<ScriptedServer>([this](ScriptedConnection& c) { Serve(c); });
}

// The verb must be given in upper case, since Serve converts the received one before looking it
// up. A second call for the same verb replaces the first.
void ScriptedFtpServer::On(const std::string& verb, Handler handler) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_handlers[verb] = std::move(handler);
}

void ScriptedFtpServer::Greeting(std::function<void(ScriptedFtpSession&)> greeting) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_greeting = std::move(greeting);
}

void ScriptedFtpServer::SetFile(const std::string& name, const std::string& content) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_files[name] = content;
}

// An unknown name gives an empty string, just as an empty file does.
std::string ScriptedFtpServer::File(const std::string& name) const {
    std::lock_guard<std::mutex> guard(m_lock);
    auto found = m_files.find(name);
    return found == m_files.end() ? std::string() : found->second;
}

void ScriptedFtpServer::SetListing(const std::string& listing) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_listing = listing;
}

std::vector<std::string> ScriptedFtpServer::Commands() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_commands;
}

int ScriptedFtpServer::Count(const std::string& prefix) const {
    std::lock_guard<std::mutex> guard(m_lock);
    return static_cast<int>(std::count_if(m_commands.begin(), m_commands.end(),
                                          [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

std::string ScriptedFtpServer::PasvReply(int port, const std::string& host) {
    std::string commas = host;
    std::replace(commas.begin(), commas.end(), '.', ',');
    // The port travels as two numbers: 50000 becomes 195,80, since 195 * 256 + 80 = 50000.
    return "227 Entering Passive Mode (" + commas + "," + std::to_string(port / 256) + "," +
           std::to_string(port % 256) + ")\r\n";
}

void ScriptedFtpServer::Serve(ScriptedConnection& connection) {
    ScriptedFtpSession session(connection);
    std::function<void(ScriptedFtpSession&)> greeting;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        greeting = m_greeting;
    }
    if (greeting)
        greeting(session);
    else
        session.Reply("220 Scripted FTP\r\n");
    while (!connection.Stopping()) {
        std::string line = connection.ReadLine();
        if (line.empty())
            return;
        std::string verb, argument;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            // Logged as received, line end included, and before the answer, so a client that has a
            // reply will find its command in Commands().
            m_commands.push_back(line);
        }
        std::string text = line;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        size_t blank = text.find(' ');
        // Splits at the first blank only: "RETR a b.txt" gives the argument "a b.txt". Without a
        // blank the whole line is the verb.
        verb = text.substr(0, blank);
        argument = blank == std::string::npos ? std::string() : text.substr(blank + 1);
        std::transform(verb.begin(), verb.end(), verb.begin(),
                       [](unsigned char c) { return std::toupper(c); });
        Handler handler;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            auto found = m_handlers.find(verb);
            if (found != m_handlers.end())
                handler = found->second;
        }
        if (handler)
            handler(session, argument);
        else
            Default(session, verb, argument);
        // Ends the session even when a handler has answered QUIT.
        if (verb == "QUIT")
            return;
    }
}

void ScriptedFtpServer::Default(ScriptedFtpSession& s, const std::string& verb, const std::string& argument) {
    if (verb == "USER") {
        s.Reply("331 Password please\r\n");
    } else if (verb == "PASS") {
        s.Reply("230 Logged on\r\n");
    } else if (verb == "PWD") {
        s.Reply("257 \"/\" is the current directory\r\n");
    } else if (verb == "FEAT") {
        s.Reply("211-Features:\r\n SIZE\r\n REST STREAM\r\n211 End\r\n");
    } else if (verb == "REST") {
        s.restOffset = std::stoll(argument.empty() ? "0" : argument);
        s.Reply("350 Restarting\r\n");
    } else if (verb == "CWD" || verb == "DELE" || verb == "RMD") {
        s.Reply("250 OK\r\n");
    } else if (verb == "MKD") {
        s.Reply("257 \"" + argument + "\" created\r\n");
    } else if (verb == "TYPE") {
        s.Reply("200 Type set\r\n");
    } else if (verb == "SIZE") {
        std::lock_guard<std::mutex> guard(m_lock);
        // Looks in the map directly because File() could not tell a missing file from an empty
        // one.
        auto found = m_files.find(argument);
        s.Reply(found == m_files.end() ? "550 No such file\r\n"
                                       : "213 " + std::to_string(found->second.size()) + "\r\n");
    } else if (verb == "PASV") {
        int port = 0;
        // Closing the old data connection makes the next transfer accept from the new listener.
        // Listening must come before the reply, because the client may connect as soon as it reads
        // the port.
        s.data.Close();
        s.passive = loopback::Listen(port);
        s.Reply(PasvReply(port));
    } else if (verb == "RETR") {
        std::string content = File(argument);
        s.Reply("150 Opening data connection\r\n");
        // The clamp keeps substr from throwing: with 10 bytes, offset 4 sends the last 6 and
        // offset 20 sends nothing.
        s.SendData(content.substr(std::min<size_t>(content.size(), static_cast<size_t>(s.restOffset))));
        // In FTP's stream mode the close marks the end of the file, so it has to happen before the
        // client can finish reading.
        s.CloseData();
        // A restart offset applies to one transfer only; the next RETR starts at 0 again.
        s.restOffset = 0;
        s.Reply("226 Transfer complete\r\n");
    } else if (verb == "LIST") {
        std::string listing;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            // Copied so that the lock is not held while the client takes its time to connect and
            // read.
            listing = m_listing;
        }
        s.Reply("150 Here comes the listing\r\n");
        s.SendData(listing);
        s.CloseData();
        s.Reply("226 Listing sent\r\n");
    } else if (verb == "STOR") {
        s.Reply("150 Send it\r\n");
        std::string content = s.ReceiveData();
        // ReceiveData returns once the client has ended its upload. Storing before the 226 means a
        // client that has seen the reply can rely on File() having the content.
        SetFile(argument, content);
        s.Reply("226 Stored\r\n");
    } else if (verb == "ABOR") {
        s.CloseData();
        // Two replies go out together: one for the broken transfer, one for the ABOR command
        // itself.
        s.Reply("426 Aborted\r\n226 Abort done\r\n");
    } else if (verb == "QUIT") {
        s.Reply("221 Bye\r\n");
    } else {
        s.Reply("500 Unknown command\r\n");
    }
}
