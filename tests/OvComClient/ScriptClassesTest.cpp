/*
 * Runs small Lua scripts against the record, record set and string array classes and compares what
 * comes back as text. The first two tests are tables: each row holds the body of a Lua main
 * function, which RunMain executes, and the reply expected from it. The second table starts each
 * body with a shared set and a record borrowed from it, and reduces an error document to its
 * message before comparing. The last test fixes the exact XML of a record set.
 */
#include "ScriptTestSupport.h"

namespace {

// One script and its reply. A body usually joins several results with the Lua operator .. into one
// string, so a single comparison covers them all.
struct ClassCase {
    const char* name;
    const wchar_t* body;  // the body of main
    // The joined results in the order the script returns them; numbers appear as text, so "01" is
    // a 0 followed by a 1.
    const wchar_t* expected;
};

TEST_F(ScriptTest, ScriptClasses) {
    // Some replies need taking apart. "2a-bb" is count 2, the union "a-b" and element 1, "b":
    // Split drops the empty part of 'a,,b'. "21x2true" is count 2, then 1 and x of the first
    // record, 2 of the second, and equal XML. Malformed XML acts differently by class: a record
    // answers 0 and keeps its value ("01"), a set answers 1 and is left empty ("10"). In "111" the
    // second assignment, b.Flag = 2, has no effect, because the first one already put Flag into
    // the class table that both objects share.
    const ClassCase cases[] = {
        {"names are case-insensitive",
         L"local r = COXRecord() r:SetValue('Name', 'x') return r:GetValue('NAME')", L"x"},
        {"absent name", L"return COXRecord():GetValue('none')", L""},
        {"COXRecordPtr copies",
         L"local r = COXRecord() r:SetValue('a', '1') local c = COXRecordPtr(r) c:SetValue('a', '2') "
         L"return r:GetValue('a') .. c:GetValue('a')",
         L"12"},
        {"record XML round trip",
         L"local r = COXRecord() r:SetValue('a', '<1>') local c = COXRecord() c:SetValue('b', 'kept') "
         L"local ok = c:FromXML(r:ToXML()) return ok .. c:GetValue('a') .. c:GetValue('b')",
         L"1<1>kept"},
        {"malformed record XML",
         L"local r = COXRecord() r:SetValue('a', '1') return r:FromXML('<ROOT><A>') .. r:GetValue('a')",
         L"01"},
        {"RemoveAll of a record",
         L"local r = COXRecord() r:SetValue('a', '1') return r:RemoveAll() .. r:ToXML()", L"1"},
        {"record set round trip",
         L"local s = COXRecordSet() s:AddRecord('<ROOT><A>1</A><B>x</B></ROOT>') "
         L"s:AddRecord('<ROOT><A>2</A></ROOT>') "
         L"local t = COXRecordSet() t:FromXML(s:ToXML()) "
         L"return t:GetCount() .. t:GetAt(0):GetValue('a') .. t:GetAt(0):GetValue('b') .. "
         L"t:GetAt(1):GetValue('a') "
         L".. tostring(t:ToXML() == s:ToXML())",
         L"21x2true"},
        {"AddRecord of empty text",
         L"local s = COXRecordSet() local i = s:AddRecord('') return i .. s:GetCount()", L"01"},
        {"FromXML empties the set",
         L"local s = COXRecordSet() s:AddRecord('') return s:FromXML('<ROOT><X>') .. s:GetCount()", L"10"},
        {"borrowed record writes into its set",
         L"local s = COXRecordSet() s:AddRecord('') s:GetAt(0):SetValue('k', 'v') return "
         L"s:GetAt(0):GetValue('k')",
         L"v"},
        {"Split and Union",
         L"local a = COXStringArray() a:Split('a,,b', ',') return a:GetCount() .. a:Union('-') .. a:GetAt(1)",
         L"2a-bb"},
        {"string array outside",
         L"local a = COXStringArray() a:Add('x') return '[' .. a:GetAt(-1) .. a:GetAt(a:GetCount()) .. ']'",
         L"[]"},
        {"Add answers the index", L"local a = COXStringArray() a:Add('x') return a:Add('y') .. a:GetAt(1)",
         L"1y"},
        {"member assignment goes to the class table",
         L"local a, b = COXRecord(), COXRecord() a.Flag = 1 b.Flag = 2 return a.Flag .. b.Flag .. "
         L"COXRecord.Flag",
         L"111"},
        {"methods are not replaced", L"local a = COXRecord() a.GetValue = 5 return type(a.GetValue)",
         L"function"},
        {"class name", L"return COXRecordSet().__name", L"COXRecordSet"},
        {"dot call", L"local r = COXRecord() return select(2, pcall(function() return r.GetValue('x') end))",
         L"no class at first argument. (forgot ':' expression ?)"},
        {"method on another class",
         L"local s = COXRecordSet() return select(2, pcall(function() return COXRecord.GetValue(s, 'x') "
         L"end))",
         L"no class at first argument. (forgot ':' expression ?)"},
        {"COXRecordPtr of another class", L"return select(2, pcall(COXRecordPtr, COXStringArray()))",
         L"no class at first argument. (forgot ':' expression ?)"},
        {"unknown member", L"return select(2, pcall(function() return COXRecord():Nothing() end))",
         L"can't find 'Nothing' class variable. (forgot registering class variable ?)"},
        {"method arguments are not checked",
         L"local r = COXRecord() r:SetValue({}, 'v') return r:GetValue('') .. r:GetValue()", L"vv"},
    };
    for (const ClassCase& row : cases) {
        // Names the row in a failure message, since all rows fail at the same line.
        SCOPED_TRACE(row.name);
        CString reply = RunMain(row.body);
        // Rows that expect a Lua error catch it themselves with pcall and return its message, so
        // the reply can be compared as plain text here.
        EXPECT_EQ(reply, row.expected) << reply.ToUtf8();
    }
}

// A script about a borrowed record. Unlike ClassCase, a row may let its error escape from main.
struct BorrowCase {
    const char* name;
    const wchar_t* body;      // the body of main; s is a set of two records, r = s:GetAt(0)
    const wchar_t* expected;  // the reply, or the message of its error document
};

// Whatever a script does to a record set, a record it borrowed with GetAt either still reads
// its values or raises a script error; it never reaches the freed record (the sanitizer build
// runs this table too).
TEST_F(ScriptTest, BorrowedRecordsNeverOutliveTheirSet) {
    // Compared as a whole, so a change to the wording of this script error must be made here too.
    constexpr wchar_t kGone[] =
        L"the record from GetAt is gone: its record set was emptied, refilled or freed.";
    // Emptying, refilling, collecting or destroying the set ends its loans; adding records does
    // not, even far past the set's first room: 2 records plus 200 give "x202". A new GetAt after a
    // refill is a valid loan while the old one still fails, hence "false1". The "3" counts the
    // methods that raised an error out of ToXML, FromXML and RemoveAll. Loans belong to one set,
    // so emptying s leaves a record of t readable.
    const BorrowCase cases[] = {
        {"set unchanged", L"r:SetValue('b', '2') return r:GetValue('a') .. s:GetAt(0):GetValue('b')", L"12"},
        {"set grows past its room",
         L"for i = 1, 200 do s:AddRecord('') end r:SetValue('a', 'x') return s:GetAt(0):GetValue('a') .. "
         L"s:GetCount()",
         L"x202"},
        {"RemoveAll then read", L"s:RemoveAll() return r:GetValue('a')", kGone},
        {"RemoveAll then write", L"s:RemoveAll() r:SetValue('a', 'x') return 'wrote'", kGone},
        {"RemoveAll then the other methods",
         L"s:RemoveAll() local n = 0 for _, call in ipairs({function() return r:ToXML() end, "
         L"function() return r:FromXML('<ROOT><A>1</A></ROOT>') end, function() return r:RemoveAll() end}) "
         L"do "
         L"if not pcall(call) then n = n + 1 end end return n",
         L"3"},
        {"RemoveAll then a copy", L"s:RemoveAll() return COXRecordPtr(r):GetValue('a')", kGone},
        {"FromXML then read",
         L"s:FromXML('<ROOT><RECORD><RECORD_ITEM><A>9</A></RECORD_ITEM></RECORD></ROOT>') "
         L"return r:GetValue('a')",
         kGone},
        {"FromXML of its own XML, then a new loan",
         L"s:FromXML(s:ToXML()) local ok = pcall(function() return r:GetValue('a') end) "
         L"return tostring(ok) .. s:GetAt(0):GetValue('a')",
         L"false1"},
        {"malformed FromXML empties the set", L"s:FromXML('<ROOT>') return r:GetValue('a')", kGone},
        {"records added after RemoveAll are not the borrowed one",
         L"s:RemoveAll() s:AddRecord('<ROOT><A>new</A></ROOT>') return r:GetValue('a')", kGone},
        {"two loans of one record end together",
         L"local q = s:GetAt(0) s:RemoveAll() local a = pcall(function() return r:GetValue('a') end) "
         L"local b = pcall(function() return q:GetValue('a') end) return tostring(a) .. tostring(b)",
         L"falsefalse"},
        {"a loan of another set stays",
         L"local t = COXRecordSet() t:AddRecord('<ROOT><A>t</A></ROOT>') local u = t:GetAt(0) s:RemoveAll() "
         L"return u:GetValue('a')",
         L"t"},
        {"the set collected",
         L"local function lend() local t = COXRecordSet() t:AddRecord('<ROOT><A>t</A></ROOT>') "
         L"return t:GetAt(0) end local q = lend() collectgarbage() collectgarbage() return q:GetValue('a')",
         kGone},
        {"the set's destroyer called by the script", L"COXRecordSet.__gc(s) return r:GetValue('a')", kGone},
        {"the set's destroyer called by the script, then the set",
         L"COXRecordSet.__gc(s) return s:GetCount()",
         L"[string \"lua_tinker::dobuffer()\"]:1: attempt to index local 's' (a userdata value)"},
        {"the borrowed record's destroyer leaves the set whole",
         L"COXRecord.__gc(r) return s:GetAt(0):GetValue('a') .. s:GetCount()", L"12"},
        {"a caught error, then a fresh loan",
         L"s:RemoveAll() local ok = pcall(function() return r:GetValue('a') end) "
         L"s:AddRecord('<ROOT><A>again</A></ROOT>') return tostring(ok) .. s:GetAt(0):GetValue('a')",
         L"falseagain"},
        {"members of the class still read", L"s:RemoveAll() return type(r.GetValue)", L"function"},
    };
    for (const BorrowCase& row : cases) {
        SCOPED_TRACE(row.name);
        // Puts the shared beginning before each body: two records with A = 1 and A = 2, and r on
        // loan from index 0. It ends in a space so that the body can follow directly. Each row
        // builds its own set, so no row depends on what another did to it.
        CString reply = RunMain(CString(L"local s = COXRecordSet() s:AddRecord('<ROOT><A>1</A></ROOT>') "
                                        L"s:AddRecord('<ROOT><A>2</A></ROOT>') local r = s:GetAt(0) ") +
                                row.body);
        // Gives an empty text when the reply is not an error document; the reply is then compared
        // as the script returned it. Otherwise the message takes its place, which lets one
        // expected column serve both outcomes.
        CString message = ErrorMessage(reply);
        if (!message.IsEmpty())
            reply = message;
        EXPECT_EQ(reply, row.expected) << reply.ToUtf8();
    }
}

// Fixes the layout as well as the content: a RECORD element holds one RECORD_ITEM per record, and
// every line, the last included, ends in a carriage return and line feed. The script is given to
// RunLua with its own main function, not as a bare body.
TEST_F(ScriptTest, RecordSetXmlHasTheRecordList) {
    EXPECT_EQ(
        RunLua(L"function main() local s = COXRecordSet() s:AddRecord('<ROOT><A>1</A></ROOT>') return "
               L"s:ToXML() end"),
        L"<ROOT>\r\n<RECORD>\r\n<RECORD_ITEM>\r\n<A>1</A>\r\n</RECORD_ITEM>\r\n</RECORD>\r\n</ROOT>\r\n");
}

}  // namespace
