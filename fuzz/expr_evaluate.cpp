// Expressions built from outside text (macro values pasted from gathered pages), evaluated with a
// variable; the same bytes loaded as an archived expression; and SQL templates filled with them.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "OrvoCmnDll/foundation/OXExprEvaluate.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/core/Archive.h"
#include "OrvoPlatform/core/CodePage.h"

namespace {

class Two : public CValue {
public:
    double value() override { return 2.0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16)
        return 0;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CString text(AnsiToWide(bytes));

    Two two;
    CMapStringToValue variables;
    variables[L"X"] = &two;
    COXExprEvaluate evaluator(&variables);
    int error = 0;
    evaluator.CalcExpressValue(text, error);
    evaluator.CalcMyExpressValue(text, error);

    std::vector<BYTE> archived(data, data + size);
    try {
        CArchive ar(archived, CArchive::load);
        evaluator.Serialize(ar);
        double result = 0;
        evaluator.Value(result);
    } catch (const CArchiveException&) {
    }

    COXObject bag;
    bag.SetAt(L"V", text);
    CString sql = text;
    CStringArray values;
    COXStringHelper::ReplaceSQLParam(sql, values, &bag, L"");
    CString filled = L"A='@V@' AND B=@V@";
    COXStringHelper::ReplaceSQLParam(filled, values, &bag, L"");
    return 0;
}
