// The action "CallExportRecordsToWordReport": a report built on the calling thread.
#include "OrvoAppLib/IGuiHost.h"
#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXExportFileName.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLResult.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoPlatform/core/OleDateTime.h"
#include "OvComClient/metadata/ActContextFrame.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysActInst.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvDatXchMod/ExchangeSupport.h"
#include "OvDatXchMod/IExchangeUi.h"
#include "OvDatXchMod/OvDatXchModExp.h"
#include "OvDatXchMod/WordReportBuilder.h"

using namespace DATAEXCHANGE;

namespace {

constexpr int kPageSize = 20;

CString ErrorDoc(const CString& text) {
    return COXXMLReturnError(0, text).GetDoc();
}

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
                    builder.AddRecord(records.GetAt(i));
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
                    if (!answer.IsEmpty() && record.FromXML(answer))
                        builder.AddRecord(&record);
                } else if (sql && sql->ReadResTableRecord(resId, id, 1, resPosition, &record, nullptr) &&
                           !record.IsEmpty()) {
                    builder.AddRecord(&record);
                }
            }
        }
        if (!builder.Finish()) {
            CString text = GetModuleText(L"ID_DATXCHMODULE_WORDCONVERTFAIL", L"生成Word文档失败:%s");
            text.Replace(L"%s", builder.GetErrorText());
            return ErrorDoc(text);
        }
        GetExchangeUi().OpenDocument(outputPath, 1);
        return CString();
    });
}
