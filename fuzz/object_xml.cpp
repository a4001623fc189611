// The XML forms of property bags and record sets, and the reply judge, on any text. The input
// is a flag byte, then the text: UTF-8, or with flag bit 0 raw 32-bit units (so that surrogates
// and values beyond U+10FFFF reach the readers). Whatever a reader takes in must come back
// unchanged through its writer and reader.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoPlatform/core/CodePage.h"

#include "FuzzSupport.h"

namespace {

std::vector<std::pair<CString, CString>> Pairs(const COXObject& bag) {
    std::vector<std::pair<CString, CString>> pairs;
    bag.ForEach([&](const CString& key, const CString& value) { pairs.emplace_back(key, value); });
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

bool SameRows(COXRecordSet& a, COXRecordSet& b) {
    if (a.GetCount() != b.GetCount())
        return false;
    for (int i = 0; i < a.GetCount(); ++i)
        if (Pairs(*a.GetAt(i)) != Pairs(*b.GetAt(i)))
            return false;
    return true;
}

bool SameFields(COXRecordSet& a, COXRecordSet& b) {
    if (a.GetFieldsCount() != b.GetFieldsCount())
        return false;
    for (int i = 0; i < a.GetFieldsCount(); ++i)
        if (Pairs(a.GetFields()->GetAt(i)) != Pairs(b.GetFields()->GetAt(i)))
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 16384)
        return 0;
    std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    CString text = (data[0] & 1) ? RawUnits(input) : CString(Utf8ToWide(input));

    COXObject bag;
    if (bag.FromXML(text) && bag.GetCount() > 0) {
        COXObject back;
        Check(back.FromXML(bag.ToXML()) == 1);
        Check(Pairs(back) == Pairs(bag));
    }

    COXRecordSet set;
    CString error;
    if (set.InitFromXML(text, &error)) {
        Check(set.GetCount() == 0 ? set.IsEOF() != 0 : set.IsEOF() == 0);
        COXRecordSet back;
        Check(back.InitFromXML(set.ToXML(), nullptr) == 1);
        Check(SameFields(back, set) && SameRows(back, set));
    } else {
        Check(set.GetCount() == 0 && set.GetFieldsCount() == 0);
    }

    COXRecordSet rows;
    if (rows.RecordsFormXML(text) && rows.GetCount() > 0) {
        COXRecordSet back;
        Check(back.RecordsFormXML(rows.RecordsToXML()) == 1);
        Check(SameRows(back, rows));
    }
    rows.AddRecord(text);

    COXXMLReturnError reply(text);
    Check(reply.IsSuccessed() == 1 || text.Find(L"ERROR") >= 0);
    return 0;
}
