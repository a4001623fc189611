-- The attachment page's grid (3002) shows its page bar, as the record grid does: the page, the
-- pages and the attachments counted, and the buttons to the first, previous, next and last page.
-- Without it a site's thousands of attachments showed as the newest 50, with no count and no way
-- on but the mouse wheel. Its pages are read on the grid's worker ("LoadInThread"), so counting a
-- large attachment table no longer stops the window.

UPDATE SYSDBGRID SET GRIDPROP = REPLACE(GRIDPROP, '</ROOT>', '<ShowMiniToolBar>1</ShowMiniToolBar></ROOT>')
  WHERE DBGRIDID = 3002 AND GRIDPROP NOT LIKE '%<ShowMiniToolBar>%';
UPDATE SYSDBGRID SET GRIDPROP = REPLACE(GRIDPROP, '</ROOT>', '<LoadInThread>1</LoadInThread></ROOT>')
  WHERE DBGRIDID = 3002 AND GRIDPROP NOT LIKE '%<LoadInThread>%';

-- A record grid sorted by a date (采集时间, or the news sheet's 发布日期) read and sorted the whole
-- sheet for every page, and a search by a range of 采集时间 read every record: script 3001 now gives
-- every registered sheet an index of each of these dates with the record id, in which a sorted page
-- (the date, then the id, as the grid sorts) is read in order. "APPVERSION" goes to 1.8, so that an
-- application database made before runs script 3001 again. A sheet made from now on gets the index
-- of its gathered time with the record id when it is made (IndexFlag 3 of the initial column).
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.
UPDATE SYSAPPSCRIPT SET SCRIPT = REPLACE(REPLACE(SCRIPT,
'-- an index that begins with each field marked 查重 (CHKEXISTFLAG), which that check looks up too.
',
'-- an index that begins with each field marked 查重 (CHKEXISTFLAG), which that check looks up too.
-- Each sheet has an index of each of its dates with the record id: a grid sorted by a date reads its
-- page in the index''s order, and a search by a range of dates reads that range only.
'),
'  return ""
end',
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
end')
  WHERE SCRIPTID = 3001;

UPDATE SYSAPPPARAM SET PARAMVALUE = '1.8' WHERE PARAMID = 1 AND PARAMNAME = 'APPVERSION' AND
  PARAMVALUE IN ('1.2', '1.3', '1.4', '1.5', '1.6', '1.7');

UPDATE SysFieldDict SET FIELDPROP = REPLACE(FIELDPROP, '</ROOT>', '<IndexFlag>3</IndexFlag></ROOT>')
  WHERE FIELDID = 3203 AND TABLENAME = 'TBLTEXTSHEET' AND FIELDPROP NOT LIKE '%<IndexFlag>%';
