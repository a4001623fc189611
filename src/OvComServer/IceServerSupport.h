// What the three remote dispatchers share: the name table, the session gate in front of every
// action and the checks of names. Internal to the module.
#pragma once

#include <initializer_list>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLParam.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

class IResObject;

namespace OvServer {

// Who may run an action: anybody (the logon), any session, an admin session only, any session
// for its client's beat (which leaves the session's last use as it was).
enum class Gate { Open, Session, Admin, Beat };

// The caller of a remote action, from its session.
struct RemoteCaller {
    CString token;
    int userId = -1;
    BOOL admin = FALSE;
};

// Reads "PAM_SESSIONTOKEN" of the loaded document and checks it against the gate: empty text and
// the caller filled, or the refusal's error document. An open gate lets everybody in.
CString PassGate(COXXMLParam& params, Gate gate, RemoteCaller& caller);
// Loads the parameter document and passes the gate: empty text with params and caller filled, the
// error document of a document that does not load, or the refusal.
CString OpenCall(const wchar_t* paramsXml, Gate gate, COXXMLParam& params, RemoteCaller& caller);
// Logs an action of the dispatcher that threw.
void LogActionFault(const wchar_t* dispatcher, const wchar_t* function);

// The texts of the refusals.
CString NoSessionText();
CString NeedAdminText();

// The error document for a name that is not an SQL name.
CString BadNameDoc(const CString& name);
// TRUE when every name is an SQL name; empty names count as bad unless allowEmpty.
BOOL AreSQLNames(std::initializer_list<CString> names, bool allowEmpty = false);

// TRUE when the template's table is a permission table or the data log's table (a record of
// these needs an admin session). A missing template answers FALSE: the service refuses it.
BOOL IsGuardedResource(int resId, int resPosition);
// TRUE when the name is a permission table or the data log's table (no case).
BOOL IsGuardedTable(const CString& table);
// Whether a session may run the statement text: an admin session any; any other session one data
// statement (SELECT, INSERT, UPDATE, DELETE, REPLACE or WITH first, no second statement after a
// ";") that names no permission or data-log table and no server file. Empty text when it may,
// else the refusal's error document.
CString CheckStatement(const CString& sql, const RemoteCaller& caller);

// TRUE when the SQL action may write a table the grants are read from: a write action whose
// document names a permission table, or a record action on a template of one.
BOOL MayWriteGrants(const wchar_t* action, const wchar_t* paramsXml);

// The name table: each name to its index.
class ActionTable {
public:
    void Add(const wchar_t* name, int index) {
        m_names.SetAt(name, COXStringHelper::toString(index));
        m_spellings.Add(name);
    }
    // The index of the name; -1 when it is not served.
    int Find(const wchar_t* name) const;
    // The names as added.
    const CStringArray& Names() const { return m_spellings; }

private:
    COXObject m_names;
    CStringArray m_spellings;
};

// A dispatcher's actions: each name to its handler on the owner and its gate. An action not
// served answers empty text, one that throws is logged and answers empty text.
template <class Owner, int Size>
class GatedActions {
public:
    using Handler = CString (Owner::*)(COXXMLParam& params, const RemoteCaller& caller);

    void Add(const wchar_t* name, int index, Handler handler, Gate gate) {
        m_names.Add(name, index);
        m_entries[index] = Entry{handler, gate};
    }
    const CStringArray& Names() const { return m_names.Names(); }

    CString Invoke(Owner& owner, const wchar_t* dispatcher, const wchar_t* function,
                   const wchar_t* paramsXml) const {
        try {
            int index = m_names.Find(function);
            if (index < 0 || index >= Size || !m_entries[index].handler)
                return CString();
            COXXMLParam params;
            RemoteCaller caller;
            CString refusal = OpenCall(paramsXml, m_entries[index].gate, params, caller);
            if (!refusal.IsEmpty())
                return refusal;
            return (owner.*m_entries[index].handler)(params, caller);
        } catch (...) {
            LogActionFault(dispatcher, function);
            return CString();
        }
    }

private:
    struct Entry {
        Handler handler = nullptr;
        Gate gate = Gate::Admin;
    };
    ActionTable m_names;
    Entry m_entries[Size];
};

}  // namespace OvServer
