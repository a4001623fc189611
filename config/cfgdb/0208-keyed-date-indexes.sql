-- Script 3001 made the index of each sheet's dates ADDDATETIME and PUBDATETIME with RECID by plain
-- statements, saying nothing while it ran (about 5 seconds a date at 200,000 records, before the
-- main window showed); a date marked 查重 kept the index of that name on the date alone, and on
-- MySQL a date held as a long text got none (the statement failed, the upgrade went on). It now
-- hands the sheets to act instance 12200 ("CallCreateKeyedIndexes" of the server module), which
-- makes each missing index in a window that says which sheet and date it is on, replaces an index
-- of that name on the date alone, and indexes a long text on MySQL by its first 191 characters.
-- "APPVERSION" goes to 1.9, so that an application database made before runs script 3001 again.
-- Ids 12200. Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

INSERT OR REPLACE INTO SYSACT(SYSACTID, SYSACTNAME, ACTTYPE, DLLNAME, INTERFACENAME, FUNNAME, PARAINNAMESTR,
  PUBVARNAMESTR, PUBACTNAMESTR, RESID) VALUES
  (12200, '建立列与主键的索引', 1, '', 'GUID_OVCOMSERVERMOD', 'CallCreateKeyedIndexes', '', '', '', 0);

INSERT OR REPLACE INTO SYSACTINST(ACTINSID, SYSACTID, INSTNAME, POWERID, PARAMSTR, EXECMODE) VALUES
  (12200, 12200, '建立表单日期的索引', 0, '<PARAMS><PAM_FIELDNAMES>ADDDATETIME,PUBDATETIME</PAM_FIELDNAMES><PAM_KEYFIELDNAME>RECID</PAM_KEYFIELDNAME><PAM_SQLEXEPOS>1</PAM_SQLEXEPOS></PARAMS>', 0);

UPDATE SYSAPPSCRIPT SET SCRIPT = REPLACE(SCRIPT,
'  for name in string.gmatch(names or "", "[^,]+") do
    if string.find(name, "^[%a_][%w_]*$") and IsTableHasField(name, "RECID", pos) == 1 then
      for _, column in ipairs({"ADDDATETIME", "PUBDATETIME"}) do
        if IsTableHasField(name, column, pos) == 1 then
          ExecuteSQL("CREATE INDEX IF NOT EXISTS " .. name .. "_" .. column .. "IDX ON " .. name ..
            "(" .. column .. ", RECID)", pos)
        end
      end
    end
  end
  return ""
end',
'  local dated = ""
  for name in string.gmatch(names or "", "[^,]+") do
    if string.find(name, "^[%a_][%w_]*$") then
      dated = dated .. name .. ","
    end
  end
  if dated ~= "" then
    ActInvoke(12200, "<ROOT><PAM_TABLENAMES>" .. dated .. "</PAM_TABLENAMES></ROOT>")
  end
  return ""
end')
  WHERE SCRIPTID = 3001;

UPDATE SYSAPPPARAM SET PARAMVALUE = '1.9' WHERE PARAMID = 1 AND PARAMNAME = 'APPVERSION' AND
  PARAMVALUE IN ('1.2', '1.3', '1.4', '1.5', '1.6', '1.7', '1.8');
