// The import's reading of a worksheet.
#include "OvDatXchMod/ExcelSheetData.h"

#include <cmath>
#include <cwchar>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvAppDBAMod/IAdoExcelFile.h"
#include "OvAppDBAMod/IAdoExcelSheet.h"
#include "OvDatXchMod/ExchangeSupport.h"

namespace DATAEXCHANGE {

// Opens a workbook through the application's object factory and turns its sheets into what the
// import needs: a header map, a data geometry and cell texts. Open must succeed before Sheet can
// return a sheet; without a workbook Sheet returns null. A caller then takes GetSheetGeometry,
// hands the result to ReadHeaderMap to learn which column bears which name, and reads the data
// rows cell by cell with CellText. The workbook object is held until destruction, which releases
// it.
CExcelWorkbook::~CExcelWorkbook() {
    if (m_file)
        m_file->Release();
}

int CExcelWorkbook::Open(const CString& path, CString& error, bool& noClass) {
    noClass = false;
    IOXWinApp* app = GetAppInterface();
    CObject* object = app ? app->CreateRuntimeObj(1040) : nullptr;
    m_file = dynamic_cast<IAdoExcelFile*>(object);
    if (!m_file) {
        // An object of some other class is not kept in m_file, so it is deleted here; with no
        // object at all this does nothing.
        delete object;
        noClass = true;
        return 0;
    }
    return m_file->Open(path, 1, L"", &error);
}

IAdoExcelSheet* CExcelWorkbook::Sheet(const CString& name) const {
    return m_file ? m_file->GetSheetByName(name) : nullptr;
}

CString CleanHeaderName(const CString& text) {
    CString name = text;
    name.Trim();
    name.Remove(L' ');
    name.Remove(L'\t');
    name.Remove(L'\u3000');
    name.Remove(L'\u00A0');
    name.Remove(L'\\');
    name.Remove(L'/');
    return name;
}

CString CellText(IAdoExcelSheet* sheet, int row, int column) {
    const CString value = sheet->GetCellValue(row, column);
    if (value.IsEmpty() || !sheet->IsDateCell(row, column))
        return value;
    CString text;
    if (SerialDateText(value, text))
        return text;
    const double serial = COXStringHelper::ParseDOUBLE(value.GetString());
    if (serial >= 0 && serial < 1) {
        // Rounded to the nearest second: 0.354167 gives 30600, which is "08:30:00". The remainder
        // brings 0.999999, which rounds up to 86400, back to "00:00:00".
        const long long seconds = std::llround(serial * 86400.0) % 86400;
        text.Format(L"%02d:%02d:%02d", static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                    static_cast<int>(seconds % 60));
        return text;
    }
    return value;
}

SheetGeometry GetSheetGeometry(IAdoExcelSheet* sheet) {
    SheetGeometry geometry;
    geometry.headerRow = sheet->GetFirstUsedRow();
    geometry.firstDataRow = geometry.headerRow + 1;
    geometry.lastRow = geometry.headerRow + sheet->GetUsedRowCount() - 1;
    geometry.firstColumn = sheet->GetFirstUsedColumn();
    geometry.lastColumn = geometry.firstColumn + sheet->GetUsedColumnCount() - 1;
    return geometry;
}

COXObject ReadHeaderMap(IAdoExcelSheet* sheet, const SheetGeometry& geometry,
                        std::vector<CString>* namesInOrder) {
    COXObject map;
    for (int column = geometry.firstColumn; column <= geometry.lastColumn; ++column) {
        CString name = CleanHeaderName(sheet->GetCellValue(geometry.headerRow, column));
        // Empty names are pushed too, so entry i belongs to column firstColumn + i.
        if (namesInOrder)
            namesInOrder->push_back(name);
        if (!name.IsEmpty())
            map.SetAt(name, COXStringHelper::toString(column));
    }
    return map;
}

}  // namespace DATAEXCHANGE
