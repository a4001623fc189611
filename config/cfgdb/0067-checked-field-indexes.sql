-- A field marked 查重 (CHKEXISTFLAG) is looked up by its value in the duplicate check of every
-- gathered record; marking it now makes its index, and script 3001 also gives every checked field
-- of a registered sheet the index "<sheet>_<field>IDX" where it is missing (names that are no SQL
-- names skipped), so a sheet whose fields were marked before no longer reads the whole table for
-- each record.
-- "APPVERSION" goes to 1.5 from any version an earlier script shipped (1.2 to 1.4; a value the user
-- set stays), so that an application database made before this script runs script 3001 again.
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

INSERT OR REPLACE INTO SYSAPPSCRIPT(SCRIPTID, SCRIPT, ENCRYPTFLAG, SCRIPTNAME, SCRIPTTYPE) VALUES(3001,
'-- Serves every registered sheet as a template of the application database, under its code
-- (SHEETCODE, else its table name); a field the program does not fill itself (no SYSFIELDFLAG)
-- is a gathering field (SPIDERFLAG). The news sheet of a database made before it had a code
-- gets "TBLTEXTSHEET".
-- Every registered sheet has the indexes of its URL hash and its site (a sheet made before new
-- sheets got them had none, so each gathered record''s duplicate check read the whole sheet), and
-- an index that begins with each field marked 查重 (CHKEXISTFLAG), which that check looks up too.
function main(params)
  local pos = 1
  ExecuteSQL("UPDATE SYSSHEETINFO SET SHEETCODE = ''TBLTEXTSHEET'' WHERE SHEETID = 3001 AND " ..
    "SHEETCODE = ''RES_NEWS''", pos)
  ExecuteSQL("DROP VIEW IF EXISTS SYSRESTEMPL", pos)
  ExecuteSQL("CREATE VIEW SYSRESTEMPL AS SELECT SHEETID AS SYSRESID, " ..
    "COALESCE(NULLIF(SHEETCODE, ''''), SHEETNAME) AS SYSRESCODE, " ..
    "SHEETTITLE AS SYSRESNAME, SHEETNAME AS TABLENAME, 0 AS SYSRESTYPE, READMODEL, DEFAULTSHEET, " ..
    "RELATESHEETS FROM SYSSHEETINFO", pos)
  ExecuteSQL("CREATE VIEW IF NOT EXISTS SYSTABLEDICT AS SELECT SHEETID AS SYSTABLEID, SHEETNAME AS TABLENAME, " ..
    "SHEETTITLE AS TABLECHNNAME, ''RECID'' AS KEYFIELDNAME FROM SYSSHEETINFO", pos)
  ExecuteSQL("CREATE VIEW IF NOT EXISTS SYSFIELDDICT AS SELECT f.FIELDID, s.SHEETNAME AS TABLENAME, " ..
    "f.FIELDNAME, f.FIELDTITLE AS FIELDCHNNAME, f.FIELDTYPE, f.FIELDLENGTH AS FIELDLEN, f.TABLEORDER, " ..
    "f.REFTYPE, f.ISCANLIST, f.LISTALIGNFMT, f.LISTWIDTH, f.CHKEXISTFLAG, f.TITLEFLAG, f.ISNOTNULL, " ..
    "f.SYSFIELDFLAG, f.DEFAULTVALUE, f.FLDINPUTTYPE, f.FLDDEFAULTVALUE, " ..
    "CASE WHEN f.FIELDNAME = ''RECID'' THEN 1 ELSE 0 END AS PRIMARYFLAG, " ..
    "CASE WHEN f.SYSFIELDFLAG = 1 THEN 0 ELSE 1 END AS SPIDERFLAG " ..
    "FROM SYSFIELDINFO f JOIN SYSSHEETINFO s ON s.SHEETID = f.SHEETID", pos)
  local names = ReadStringField("SELECT GROUP_CONCAT(SHEETNAME) AS NAMES FROM SYSSHEETINFO", "NAMES", pos)
  for name in string.gmatch(names or "", "[^,]+") do
    if string.find(name, "^[%a_][%w_]*$") then
      for _, column in ipairs({"URLHASH", "SITEID"}) do
        if IsTableHasField(name, column, pos) == 1 then
          ExecuteSQL("CREATE INDEX IF NOT EXISTS " .. name .. "_" .. column .. "IDX ON " .. name ..
            "(" .. column .. ")", pos)
        end
      end
    end
  end
  local ids = ReadStringField("SELECT GROUP_CONCAT(SHEETID) AS IDS FROM SYSSHEETINFO", "IDS", pos)
  for id in string.gmatch(ids or "", "%d+") do
    local sheet = ReadStringField("SELECT SHEETNAME FROM SYSSHEETINFO WHERE SHEETID = " .. id, "SHEETNAME", pos)
    local fields = ReadStringField("SELECT GROUP_CONCAT(FIELDNAME) AS NAMES FROM SYSFIELDINFO WHERE SHEETID = " ..
      id .. " AND CHKEXISTFLAG = 1", "NAMES", pos)
    if string.find(sheet or "", "^[%a_][%w_]*$") then
      for field in string.gmatch(fields or "", "[^,]+") do
        if string.find(field, "^[%a_][%w_]*$") then
          ExecuteSQL("CREATE INDEX IF NOT EXISTS " .. sheet .. "_" .. field .. "IDX ON " .. sheet ..
            "(" .. field .. ")", pos)
        end
      end
    end
  end
  return ""
end
', '0', '表单模板视图', 0);

UPDATE SYSAPPPARAM SET PARAMVALUE = '1.5' WHERE PARAMID = 1 AND PARAMNAME = 'APPVERSION' AND
  PARAMVALUE IN ('1.2', '1.3', '1.4');
