// The one road of every remote call of the data clients: the call goes to the transport
// registered under "GUID_OVICECOMCLIENT" with the process's session token added to its parameter
// document, since the server serves a caller only within a session opened by its logon.
#pragma once

#include "OrvoPlatform/core/String.h"

// Runs the action of the service through the transport (GetICEClient): params gets
// "PAM_SESSIONTOKEN" = the process's token as the last child of its root (empty text becomes a
// "ROOT" document holding only the token). The answer as the transport gives it; empty text
// without a transport, for a parameter text that does not parse, or when the transport fails.
// answered, when given, tells whether the server gave the answer (an empty answer can be its own).
// Thread-safe.
CString OXRemoteInvoke(const wchar_t* service, const wchar_t* action, const wchar_t* params,
                       bool* answered = nullptr);

// How many calls of the calling thread the server did not answer: a caller compares the count
// before and after a step to tell a refusal from an outage.
int OXRemoteUnansweredCalls();

// What a caller tells of a call the server did not answer: "通信服务器没有应答" (language text
// "ID_REMOTE_NOSERVERANSWER", section "APPCOMCLIENT") and the transport's last reason when it has one.
CString OXRemoteNoAnswerText();

// True while the transport finds no server (IIceComClient::IsServerAway): a right that could not be
// asked is then no refusal to show; the status bar says the server is away.
bool OXRemoteServerAway();

// While its application database does not answer (ISQLServer::IsAppDatabaseAway), a communication
// server puts this mark before each answer. OXRemoteInvoke takes it off and tells the outage as the
// SQL service tells one in process: once at its start, the act instances of the system parameter
// "APPDBOUTAGEACTINSTIDS" to the main window, and at the first answer without the mark those of
// "APPDBREACHEDACTINSTIDS".
extern const wchar_t* const kRemoteAppDBAwayMark;
// The answer with the mark before it.
CString OXMarkAppDBAway(const CString& answer);

// The session token of the process (empty: none). Never logged.
void SetRemoteSessionToken(const wchar_t* token);
CString GetRemoteSessionToken();
