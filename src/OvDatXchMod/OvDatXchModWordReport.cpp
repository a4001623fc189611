// The action "CallExportRecordsToWordReport": a report built on the calling thread.
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>

#include "OrvoAppLib/IGuiHost.h"
#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXExportFileName.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLResult.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoPlatform/core/OleDateTime.h"
#include "OrvoPlatform/core/Path.h"
#include "OvComClient/metadata/ActContextFrame.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysActInst.h"
#include "OvComClient/metadata/ISysTableDict.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvComClient/services/StoredAttachment.h"
#include "OvDatXchMod/ExchangeSupport.h"
#include "OvDatXchMod/HtmlToDocx.h"
#include "OvDatXchMod/IExchangeUi.h"
#include "OvDatXchMod/OvDatXchModExp.h"
#include "OvDatXchMod/ReportPictures.h"
#include "OvDatXchMod/WordReportBuilder.h"

using namespace DATAEXCHANGE;

namespace {

constexpr int kPageSize = 20;
// The copied pictures' bytes a report takes in at most (each is read whole into the document).
constexpr long long kMaxReportPictureBytes = 256ll << 20;

CString ErrorDoc(const CString& text) {
    return COXXMLReturnError(0, text).GetDoc();
}

namespace fs = std::filesystem;

// The pictures a gathered record names by their web addresses and keeps as downloaded attachments
// (SYSATTACHMENT of the records database), on disk or in the database: LibreOffice fetched such a
// picture from the web while it converted, and the document only linked it. Each address in the
// record's values becomes a copy inside the report's own folder, which the document takes in.
class RecordPictures {
public:
    RecordPictures(ISQLClient* sql, fs::path folder) : m_sql(sql), m_folder(std::move(folder)) {}

    void Localise(int sheetId, int recordId, COXObject& record) {
        if (!m_sql || !m_usable || sheetId <= 0 || recordId <= 0 || m_folder.empty())
            return;
        CStringArray values;
        values.Add(COXStringHelper::toString(sheetId));
        values.Add(COXStringHelper::toString(recordId));
        COXRecordSet rows;
        CString error;
        if (!m_sql->ReadQueryRecords(
                L"SELECT ATTID,FILEURL,SAVEPATH,SAVEMODE,DOWNLOADFLAG FROM SYSATTACHMENT WHERE "
                L"SHEETID=? AND RECORDID=?",
                values, &rows, 1, &error)) {
            // A database without attachments: the records keep their addresses.
            m_usable = false;
            return;
        }
        for (int r = 0; r < rows.GetCount(); ++r) {
            // Past what the converters take in, a copy would be a dead link once the folder goes:
            // the rest keep their web addresses.
            if (m_uses >= MSWORDREPORT::CHtmlToDocx::kMaxPictures || m_bytes >= kMaxReportPictureBytes)
                return;
            COXObject* row = rows.GetAt(r);
            CString address = row ? row->GetValue(L"FILEURL") : CString();
            address.Trim();
            const int mode = row ? COXStringHelper::ParseINT(row->GetValue(L"SAVEMODE")) : 0;
            if (address.IsEmpty() || COXStringHelper::ParseINT(row->GetValue(L"DOWNLOADFLAG")) == 0 ||
                mode > 1)
                continue;
            CString copy = CopyOf(row->GetValue(L"SAVEPATH"));
            // Kept in the database: its fetched copy was removed once stored.
            if (copy.IsEmpty() && mode == 1)
                copy = StoredCopyOf(COXStringHelper::ParseINT(row->GetValue(L"ATTID")));
            if (copy.IsEmpty())
                continue;
            // Rows stored by older versions hold the address as the page wrote it ("&amp;").
            CString decoded = address;
            decoded.Replace(L"&amp;", L"&");
            CString written = decoded;
            written.Replace(L"&", L"&amp;");
            POSITION at = record.GetStartPosition();
            while (at) {
                CString key, value;
                record.GetNextAssoc(at, key, value);
                CString changed = value;
                for (const CString& form : {decoded, written})
                    for (const wchar_t* quote : {L"\"", L"'"}) {
                        CString replaced = changed;
                        const int uses =
                            replaced.Replace(CString(quote) + form + quote, CString(quote) + copy + quote);
                        if (uses > 0 && m_uses + uses <= MSWORDREPORT::CHtmlToDocx::kMaxPictures) {
                            m_uses += uses;
                            changed = replaced;
                        }
                    }
                if (changed != value)
                    record.SetAt(key, changed);
            }
        }
    }

private:
    // The folder-relative name of the picture's copy ("pictures/<n>.<kind>"); empty when the
    // stored file is missing, too big or no picture.
    CString CopyOf(CString stored) {
        stored.Trim();
        stored.Replace(L"\\", L"/");
        if (stored.IsEmpty())
            return CString();
        const fs::path file = ToFsPath(COXAppUtility::GetAbsoluteFilePath(stored));
        const auto known = m_copies.find(file);
        if (known != m_copies.end())
            return known->second;
        CString name = CopyInto(file);
        if (!name.IsEmpty())
            m_copies[file] = name;
        return name;
    }

    // The copy of a file kept in the database, fetched once per attachment through the
    // file-transfer client into a work folder of the report's that the copy leaves empty.
    CString StoredCopyOf(int attId) {
        if (attId <= 0)
            return CString();
        const auto known = m_stored.find(attId);
        if (known != m_stored.end())
            return known->second;
        CString fetched, error, name;
        const fs::path work = m_folder / "fetched";
        if (FetchStoredAttachment(attId, work, fetched, error))
            name = CopyInto(ToFsPath(fetched));
        else
            g_AppLogger.LogWarn(L"the stored picture of attachment %d was not taken into the report: %s",
                                attId, error.GetString());
        std::error_code ignored;
        fs::remove_all(work, ignored);
        return m_stored[attId] = name;
    }

    CString CopyInto(const fs::path& file) {
        std::error_code error;
        const uintmax_t size = fs::file_size(file, error);
        if (error || size > static_cast<uintmax_t>(MSWORDREPORT::kMaxPictureBytes))
            return CString();
        std::string head(32, '\0');
        {
            std::ifstream in(file, std::ios::binary);
            in.read(head.data(), static_cast<std::streamsize>(head.size()));
            head.resize(static_cast<size_t>(in.gcount()));
        }
        const std::string kind = MSWORDREPORT::PictureKind(head);
        if (kind.empty())
            return CString();
        const std::string name = "pictures/" + std::to_string(++m_made) + "." + kind;
        fs::create_directories(m_folder / "pictures", error);
        fs::copy_file(file, m_folder / name, fs::copy_options::overwrite_existing, error);
        if (error) {
            g_AppLogger.LogWarn(L"the picture %s was not taken into the report: %s", FromFsPath(file),
                                CString::FromUtf8(error.message()));
            return CString();
        }
        m_bytes += static_cast<long long>(size);
        return CString::FromUtf8(name);
    }

    ISQLClient* m_sql;
    fs::path m_folder;
    bool m_usable = true;
    std::map<fs::path, CString> m_copies;
    std::map<int, CString> m_stored;  // by attachment id; empty for one that gave no picture
    int m_made = 0;                   // the copies made
    int m_uses = 0;                   // the addresses changed to copies, each use counted
    long long m_bytes = 0;            // the copies' bytes
};

}  // namespace

CString COvDatXchModExp::CallExportRecordsToWordReport(const wchar_t* contextXml) {
    return RunActContextFrame(contextXml, [this](ISysActInstContext& context) -> CString {
        CString templatePath = context.GetParam(L"PAM_WORDTEMPLPATH", 1);
        CString reportContext = context.GetParam(L"PAM_REPORTCONTEXT", 1);
        int resId = context.GetIntParam(L"PAM_REPORTRESMETHOD", 1) == 0
                        ? context.GetIntParam(L"PAM_REPORTRESID", 1)
                        : context.GetIntParam(L"PAM_DYNREPORTRESID", 1);
        if (context.GetIntParam(L"PAM_REPORTRESMETHOD", 1) != 0 && resId <= 0)
            return ErrorDoc(NoRecordChosenText());
        int resPosition = context.GetIntParam(L"PAM_REPORTRESATPOS", 1);
        int readActId = context.GetIntParam(L"PAM_READRECORDACTINSID", 1);
        int method = context.GetIntParam(L"PAM_LOADRECORDMETHOD", 1);
        IComClientObject* client = GetClientObject();
        ISysActInst* readAct = readActId > 0 && client ? client->GetSysActInst(readActId) : nullptr;

        CString outputPath;
        if (context.GetIntParam(L"PAM_OUTPUTFILEMETHOD", 1)) {
            IGuiHost* host = GuiHost();
            // The document's type first, as the offered name: then the old type and every file.
            CString filter =
                JoinFilters(GetModuleText(L"ID_DATXCHMODULE_WORDXFILTER", L"Word文档(*.docx)|*.docx;"),
                            GetModuleText(L"ID_DATXCHMODULE_WORDFILEFILTER",
                                          L"Word文件(*.doc)|*.doc;|所有文件(*.*)|*.*;||"));
            IResObject* res = client ? client->GetResObject(resId, resPosition, nullptr) : nullptr;
            if (!host || !host->ChooseFileToSave(L"", filter, DatedExportFileName(ExportName(res), L".docx"),
                                                 outputPath)) {
                COXXMLResult result;
                result.AddRootParam(L"PAM_RESULT", L"0");
                return result.GetDoc();
            }
        } else {
            outputPath = context.GetParam(L"PAM_OUTPUTFILEPATH", 1);
        }
        if (outputPath.IsEmpty())
            return ErrorDoc(GetModuleText(L"ID_DATXCHMODULE_NOOUTPUTFILEPATH", L"未指定报表输出文件路径"));

        COXObject values;
        ParsePresetValues(reportContext, values);
        COleDateTime now = COleDateTime::GetCurrentTime();
        values.SetAt(L"REPORTPRINTDATE", now.Format(L"%Y-%m-%d"));
        values.SetAt(L"REPORTPRINTTIME", now.Format(L"%H:%M:%S"));

        MSWORDREPORT::CWordReportBuilder builder;
        builder.SetConverter(m_docConverter);
        builder.Init(resId, resPosition, &values);
        builder.SetFieldKinds(context.GetParam(L"PAM_HTMLFIELDNAMES", 1),
                              context.GetParam(L"PAM_FILEFIELDNAME", 1));
        CString error;
        // An act that names no template reports every field of the records' template.
        if (!(templatePath.IsEmpty() ? builder.OpenDefaultTemplate(outputPath, &error)
                                     : builder.OpenTemplate(templatePath, outputPath, &error)))
            return ErrorDoc(error);
        CString title = context.GetParam(L"PAM_PROGRESSTITLE", 1);
        ISQLClient* sql = GetSQLClient();
        RecordPictures pictures(sql, builder.GetReportFolder());
        // The records in the document, for the end message.
        int added = 0;

        if (method == 0) {
            CString query = context.GetParam(L"PAM_REPORTSQLQUERY", 1);
            if (query.IsEmpty()) {
                builder.Abandon();
                return ErrorDoc(GetModuleText(L"ID_DATXCHMODULE_NOSQLQUERY", L"未指定记录查询语句"));
            }
            COXRecordSet records;
            int page = 1, pageCount = 0, recordCount = 0;
            if (!sql || !sql->ReadQueryPageRecords(query, &records, 1, &page, kPageSize, &pageCount,
                                                   &recordCount, &error)) {
                builder.Abandon();
                return ErrorDoc(error);
            }
            JobProgress progress(title, recordCount);
            bool cancelled = false;
            // A row of the template's records names its pictures by its key, as a record read by id.
            IResObject* res = client ? client->GetResObject(resId, resPosition, nullptr) : nullptr;
            ISysTableDict* dict = res ? res->GetTableDict() : nullptr;
            const CString keyField = dict ? dict->GetKeyFieldName() : CString();
            for (int pageNo = 1; pageNo <= pageCount && !cancelled; ++pageNo) {
                records.RemoveAll();
                int asked = pageNo;
                if (!sql->ReadQueryPageRecords(query, &records, 1, &asked, kPageSize, nullptr, nullptr,
                                               nullptr))
                    continue;
                for (int i = 0; i < records.GetCount(); ++i) {
                    if (!progress.Step()) {
                        cancelled = true;
                        break;
                    }
                    COXObject* record = records.GetAt(i);
                    CString key;
                    if (record && !keyField.IsEmpty() && record->Lookup(keyField, key))
                        pictures.Localise(resId, COXStringHelper::ParseINT(key), *record);
                    added += builder.AddRecord(record);
                }
            }
        } else {
            CUIntArray ids;
            if (method == 1) {
                COXStringHelper::Split(context.GetParam(L"PAM_REPORTRESINSIDS", 1), L",", ids);
            } else if (method == 2) {
                CString query = context.GetParam(L"PAM_REPORTRESINSSQL", 1);
                if (query.IsEmpty()) {
                    builder.Abandon();
                    return ErrorDoc(GetModuleText(L"ID_DATXCHMODULE_NOSQLQUERY", L"未指定记录查询语句"));
                }
                if (!sql || !sql->ReadIntegerFields(query, L"PAM_RESINSTID", 1, &ids, &error)) {
                    builder.Abandon();
                    return ErrorDoc(error);
                }
            }
            JobProgress progress(title, static_cast<int>(ids.GetCount()));
            IOXWinApp* app = GetAppInterface();
            for (int i = 0; i < ids.GetCount(); ++i) {
                if (!progress.Step())
                    break;
                int id = static_cast<int>(ids[i]);
                // An id of no record (none chosen, a macro left unexpanded) adds no empty block.
                if (id <= 0)
                    continue;
                COXObject record;
                if (readAct && app) {
                    COXObject args;
                    args.SetAt(L"PAM_RESID", COXStringHelper::toString(resId));
                    args.SetAt(L"PAM_RESINSTID", COXStringHelper::toString(id));
                    args.SetAt(L"PAM_RESPOSITION", COXStringHelper::toString(resPosition));
                    CString actContext = app->BuildCurrentContext(&args, readAct, nullptr, nullptr);
                    CString answer = app->ActInvoke(readActId, actContext);
                    if (!answer.IsEmpty() && record.FromXML(answer)) {
                        pictures.Localise(resId, id, record);
                        added += builder.AddRecord(&record);
                    }
                } else if (sql && sql->ReadResTableRecord(resId, id, 1, resPosition, &record, nullptr) &&
                           !record.IsEmpty()) {
                    pictures.Localise(resId, id, record);
                    added += builder.AddRecord(&record);
                }
            }
        }
        if (!builder.Finish()) {
            CString text = GetModuleText(L"ID_DATXCHMODULE_WORDCONVERTFAIL", L"生成Word文档失败:%s");
            text.Replace(L"%s", builder.GetErrorText());
            return ErrorDoc(text);
        }
        GetExchangeUi().OpenDocument(outputPath, 1);
        // As the Excel export: the user is told where the document went, whether or not a program
        // opens it.
        g_AppLogger.LogInfo(L"Exported %d records to the Word document %s.", added, outputPath.GetString());
        if (IGuiHost* host = GuiHost()) {
            CString said;
            said.Format(GetModuleText(L"ID_DATXCHMODULE_WORDEXPORTDONE", L"已导出%d条记录到Word文档:%s"),
                        added, outputPath.GetString());
            host->MessageBox(host->GetMainWindow(), said,
                             GetModuleText(L"ID_DATXCHMODULE_WORDEXPORTTITLE", L"导出到 Word"),
                             MB_OK | MB_ICONINFORMATION);
        }
        return CString();
    });
}
