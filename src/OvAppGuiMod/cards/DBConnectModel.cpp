// CDBConnectModel: the connection dialog's data, layouts, record and test.
#include "OvAppGuiMod/cards/DBConnectModel.h"

#include <algorithm>
#include <cwctype>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvAppDBAMod/IDbConnection.h"
#include "OvComClient/services/ILanguagePackage.h"

namespace CommonTools {

namespace {

constexpr int kConnectionClass = 1037;

struct EngineRow {
    int kind;
    const wchar_t* id;
    const wchar_t* defaultText;
    const wchar_t* enableParam;  // null: always offered
};

const EngineRow kEngineRows[] = {
    {0, L"IDD_CONNDBWIZPAGE_ACCESSDB", L"ACCESS 数据库", nullptr},
    {4, L"IDD_CONNDBWIZPAGE_SQLITEDB", L"SQLite 数据库", L"PAM_ENABLESQLITEDB"},
    {1, L"IDD_CONNDBWIZPAGE_SQLSERVERDB", L"SQL Server数据库", L"PAM_ENABLESQLSERVERDB"},
    {2, L"IDD_CONNDBWIZPAGE_ORACLEDB", L"Oracle 数据库", L"PAM_ENABLEORACLEDB"},
    {3, L"IDD_CONNDBWIZPAGE_MYSQLDB", L"MYSQL 数据库", L"PAM_ENABLEMYSQLDB"},
    {5, L"IDD_CONNDBWIZPAGE_SYBASEDB", L"Sybase 数据库", L"PAM_ENABLESYBASEDB"},
};

// The by-settings controls; 1549 and 1060 are the by-string ones.
const int kSettingsControls[] = {6001, 6002, 6000, 1214, 1047, 1220, 1219,
                                 1163, 1020, 1162, 1021, 8011, 8010, 6003};

// The value of a "KEY=value" entry of a connection string ({braced} values unwrapped), for each
// key of the names.
void CollectStringSecrets(const CString& text, std::vector<CString>& secrets) {
    CString upper = text;
    upper.MakeUpper();
    for (const wchar_t* key : {L"PWD=", L"PASSWORD="}) {
        int at = 0;
        while ((at = upper.Find(key, at)) >= 0) {
            if (at > 0 && upper[at - 1] != L';' && !std::iswspace(static_cast<wint_t>(upper[at - 1]))) {
                ++at;
                continue;
            }
            int start = at + static_cast<int>(std::wcslen(key));
            int stop;
            if (start < text.GetLength() && text[start] == L'{') {
                stop = text.Find(L'}', start);
                if (stop < 0)
                    stop = text.GetLength();
                secrets.push_back(text.Mid(start + 1, stop - start - 1));
            } else {
                stop = text.Find(L';', start);
                if (stop < 0)
                    stop = text.GetLength();
                secrets.push_back(text.Mid(start, stop - start));
            }
            at = stop;
        }
    }
}

}  // namespace

bool DBFieldLayout::Shows(int controlId) const {
    switch (controlId) {
        case IDC_DBC_FILEPROMPT:
        case IDC_DBC_FILEPATH:
        case IDC_DBC_BROWSE:
            return file;
        case IDC_DBC_HOSTPROMPT:
        case IDC_DBC_HOST:
            return host;
        case IDC_DBC_PORT:
            return port;
        case IDC_DBC_NAMEPROMPT:
        case IDC_DBC_NAME:
            return name;
        case IDC_DBC_USERPROMPT:
        case IDC_DBC_USER:
            return user;
        case IDC_DBC_CHARSETPROMPT:
        case IDC_DBC_CHARSET:
            return charset;
        default:
            return true;
    }
}

CString CDBConnectModel::Text(const wchar_t* id, const wchar_t* defaultText) {
    return GetLanguageText(id, defaultText, L"DBCONNDIALOG");
}

CDBConnectModel::CDBConnectModel() {
    for (const EngineRow& row : kEngineRows) {
        if (row.enableParam && GetRunTimeParam(CString(row.enableParam), 1) == 0)
            continue;
        m_engines.push_back(DBEngineItem{row.kind, Text(row.id, row.defaultText)});
    }
    m_selection = 0;
}

const std::vector<CString>& CDBConnectModel::Charsets() {
    static const std::vector<CString> charsets = {L"", L"gb2312", L"gbk", L"latin1", L"utf8"};
    return charsets;
}

int CDBConnectModel::SelectedKind() const {
    return m_selection >= 0 && m_selection < static_cast<int>(m_engines.size()) ? m_engines[m_selection].kind
                                                                                : -1;
}

int CDBConnectModel::FindEngine(int kind) const {
    for (size_t i = 0; i < m_engines.size(); ++i) {
        if (m_engines[i].kind == kind)
            return static_cast<int>(i);
    }
    return -1;
}

void CDBConnectModel::SelectEngine(int index) {
    m_selection = index >= 0 && index < static_cast<int>(m_engines.size()) ? index : -1;
    int kind = SelectedKind();
    if (kind == 3)
        port = 3306;
    else if (kind == 5)
        port = 6000;
}

void CDBConnectModel::Load(const DBCONNINFO& info) {
    m_selection = m_engines.empty() ? -1 : 0;
    if (int found = FindEngine(info.DatabaseType); found >= 0)
        m_selection = found;
    filePath = info.DBFilePath;
    radio = info.UseConnectionStr == 1 ? 1 : 0;
    connectionString = info.DBConnectionStr;
    host = info.DBHost;
    user = info.DBUserName;
    password = info.DBUserPswd;
    name = info.DatabaseType == 2 ? info.DBHost : info.DatabaseName;
    port = info.DatabasePort;
    charset = info.DBCharset;
    // Arranging the fields for the kind sets the MySQL and Sybase ports.
    SelectEngine(m_selection);
}

DBFieldLayout CDBConnectModel::LayoutOf(int kind) {
    DBFieldLayout layout;
    switch (kind) {
        case 0:
        case 4:
            layout.file = true;
            layout.passwordOnUserRow = true;
            break;
        case 1:
            layout.host = layout.hostWide = layout.name = layout.user = true;
            break;
        case 2:
            layout.name = layout.user = true;
            break;
        case 3:
        case 5:
            layout.host = layout.port = layout.name = layout.user = layout.charset = true;
            break;
        default:
            break;
    }
    return layout;
}

DBFieldLayout CDBConnectModel::Layout() const {
    return LayoutOf(SelectedKind());
}

bool CDBConnectModel::IsEnabledByRadio(int controlId) const {
    if (controlId == IDC_DBC_CONNSTRING || controlId == IDC_DBC_CONFIGURE)
        return radio == 1;
    if (std::find(std::begin(kSettingsControls), std::end(kSettingsControls), controlId) !=
        std::end(kSettingsControls))
        return radio == 0;
    return true;
}

int CDBConnectModel::CollectConnInfo(DBCONNINFO& info) const {
    int kind = SelectedKind();
    if (kind < 0)
        return FALSE;
    info.DatabaseType = kind;
    info.DatabasePort = 0;
    info.UseConnectionStr = 0;
    if (radio == 1) {
        info.UseConnectionStr = 1;
        info.DBConnectionStr = connectionString;
        return TRUE;
    }
    switch (kind) {
        case 0:
        case 4:
            info.DBFilePath = filePath;
            info.DBUserPswd = password;
            break;
        case 1:
            info.DBHost = host;
            info.DatabaseName = name;
            info.DBUserName = user;
            info.DBUserPswd = password;
            break;
        case 2:
            info.DBHost = name;
            info.DatabaseName.Empty();
            info.DBUserName = user;
            info.DBUserPswd = password;
            break;
        case 3:
        case 5:
            info.DBHost = host;
            info.DatabasePort = port;
            info.DatabaseName = name;
            info.DBUserName = user;
            info.DBUserPswd = password;
            info.DBCharset = charset;
            break;
        default:
            break;
    }
    return TRUE;
}

int CDBConnectModel::IsConnInfoComplete(const DBCONNINFO& info) {
    if (info.DatabaseType < 0)
        return FALSE;
    if (info.UseConnectionStr)
        return !info.DBConnectionStr.IsEmpty();
    if (info.DatabaseType == 0 || info.DatabaseType == 4)
        return !info.DBFilePath.IsEmpty();
    return !info.DBUserName.IsEmpty() && !info.DBHost.IsEmpty();
}

bool CDBConnectModel::PrepareTest(DBCONNINFO& info, CString& message) const {
    info = DBCONNINFO();
    CollectConnInfo(info);
    if (IsConnInfoComplete(info))
        return true;
    message = Text(L"IDD_DBCONNWIZPAGE_CONNERROR", L"请选配置好数据库连接");
    return false;
}

CString CDBConnectModel::WithoutSecrets(const CString& text, const DBCONNINFO& info) {
    std::vector<CString> secrets;
    if (!info.DBUserPswd.IsEmpty())
        secrets.push_back(info.DBUserPswd);
    CollectStringSecrets(info.DBConnectionStr, secrets);
    // Longer secrets first, so a password holding another is masked whole.
    std::sort(secrets.begin(), secrets.end(),
              [](const CString& a, const CString& b) { return a.GetLength() > b.GetLength(); });
    CString out = text;
    for (const CString& secret : secrets) {
        if (!secret.IsEmpty())
            out.Replace(secret.GetString(), L"******");
    }
    return out;
}

DBConnectTestResult CDBConnectModel::RunConnectionTest(const DBCONNINFO& info) {
    DBConnectTestResult result;
    IOXWinApp* app = GetAppInterface();
    auto* connection = app ? dynamic_cast<IDbConnection*>(app->CreateRuntimeObj(kConnectionClass)) : nullptr;
    if (!connection) {
        result.message = Text(L"IDD_DBCONNWIZPAGE_ACCESSOR", L"未配置数据库连接接口");
        return result;
    }
    g_AppLogger.LogInfo(L"Connection test: %s", COXStringHelper::DBConnToString(info));
    CString error;
    try {
        connection->SetConnInfo(info);
        result.success = connection->Connect(&error) != 0;
    } catch (...) {
        result.success = false;
        error = L"unknown error";
    }
    connection->Release();
    if (result.success) {
        result.message = Text(L"IDD_DBCONNWIZPAGE_CONNSUCCESS", L"连接成功");
    } else {
        result.message.Format(Text(L"IDD_DBCONNWIZPAGE_CONNFAILED", L"连接数据库失败,错误:%s").GetString(),
                              WithoutSecrets(error, info).GetString());
        g_AppLogger.LogWarn(L"Connection test failed: %s", COXStringHelper::DBConnToString(info));
    }
    return result;
}

}  // namespace CommonTools
