-- Script 3001 made the index of each sheet's URL hash, site and each field marked 查重 by plain
-- statements: on MySQL a checked field held as a long text got none (a text column needs the length
-- of its indexed start; the statement failed and the upgrade went on), and a sheet of a long name
-- got names longer than MySQL takes. It now hands them to act instance 12300 ("CallCreateKeyedIndexes"
-- without a key), which makes each missing index on the column alone under a name MySQL takes, a
-- long text by its first 191 characters, in a window that says which sheet and column it is on.
-- "APPVERSION" goes to 1.10, so that an application database made before runs script 3001 again.
-- Ids 12300. Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

INSERT OR REPLACE INTO SYSACTINST(ACTINSID, SYSACTID, INSTNAME, POWERID, PARAMSTR, EXECMODE) VALUES
  (12300, 12200, '建立表单列的索引', 0, '<PARAMS><PAM_SQLEXEPOS>1</PAM_SQLEXEPOS></PARAMS>', 0);

UPDATE SYSAPPSCRIPT SET SCRIPT = REPLACE(REPLACE(SCRIPT,
'  for name in string.gmatch(names or "", "[^,]+") do
    if string.find(name, "^[%a_][%w_]*$") then
      for _, column in ipairs({"URLHASH", "SITEID"}) do
        if IsTableHasField(name, column, pos) == 1 then
          ExecuteSQL("CREATE INDEX IF NOT EXISTS " .. name .. "_" .. column .. "IDX ON " .. name ..
            "(" .. column .. ")", pos)
        end
      end
    end
  end',
'  local named = ""
  for name in string.gmatch(names or "", "[^,]+") do
    if string.find(name, "^[%a_][%w_]*$") then
      named = named .. name .. ","
    end
  end
  if named ~= "" then
    ActInvoke(12300, "<ROOT><PAM_TABLENAMES>" .. named ..
      "</PAM_TABLENAMES><PAM_FIELDNAMES>URLHASH,SITEID</PAM_FIELDNAMES></ROOT>")
  end'),
'    if string.find(sheet or "", "^[%a_][%w_]*$") then
      for field in string.gmatch(fields or "", "[^,]+") do
        if string.find(field, "^[%a_][%w_]*$") then
          ExecuteSQL("CREATE INDEX IF NOT EXISTS " .. sheet .. "_" .. field .. "IDX ON " .. sheet ..
            "(" .. field .. ")", pos)
        end
      end
    end',
'    local checked = ""
    for field in string.gmatch(fields or "", "[^,]+") do
      if string.find(field, "^[%a_][%w_]*$") then
        checked = checked .. field .. ","
      end
    end
    if string.find(sheet or "", "^[%a_][%w_]*$") and checked ~= "" then
      ActInvoke(12300, "<ROOT><PAM_TABLENAMES>" .. sheet .. "</PAM_TABLENAMES><PAM_FIELDNAMES>" .. checked ..
        "</PAM_FIELDNAMES></ROOT>")
    end')
  WHERE SCRIPTID = 3001;

UPDATE SYSAPPPARAM SET PARAMVALUE = '1.10' WHERE PARAMID = 1 AND PARAMNAME = 'APPVERSION' AND
  PARAMVALUE IN ('1.2', '1.3', '1.4', '1.5', '1.6', '1.7', '1.8', '1.9');
