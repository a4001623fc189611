-- Forums had nowhere to keep what they gathered: 论坛模板's 订阅论坛版块 always answered
-- "系统中未配置论坛版块和贴子表单,订阅的版块无法保存", since no template named the boards
-- (RES_SYSBBSFORUM) or the threads (RES_SYSBBSTHREAD), and a new forum template's site took the
-- news sheet, whose fields a board's threads are not cut by.
-- - Templates 10100 论坛版块 (SYSBBSFORUM: a subscribed board's name), 10101 论坛贴子 (BBSTHREAD:
--   the opening post) and 10102 贴子回复 (BBSREPLY: each reply, THREADID its opening post's
--   record), their tables made in the application database by its upgrade.
-- - The thread and reply sheets are registered (sheets 10101 and 10102, copied into a new
--   application database; version script 10100 registers them in one made before), so 采集数据
--   lists their records and the template's site lists their fields.
-- - 新建模板 (act instance 3071) gives the template's site the thread sheet and the reply sheet;
--   修改模板 (3072) keeps the reply sheet, where it set none.
-- - 订阅's boards show in the site grid at once: the card's 订阅 tells it ("sites changed", 1061)
--   before it closes; it showed them only after 刷新.
-- "APPVERSION" 1.5 -> 1.6 (a value the user set stays), so that an application database made
-- before gets the tables.
-- Ids 10100-10149. Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

INSERT OR REPLACE INTO SYSRESTEMPL(SYSRESID, SYSRESCODE, SYSRESNAME, TABLENAME, SYSRESTYPE) VALUES
  (10100, 'RES_SYSBBSFORUM', '论坛版块', 'SYSBBSFORUM', 0),
  (10101, 'RES_SYSBBSTHREAD', '论坛贴子', 'BBSTHREAD', 0),
  (10102, 'RES_SYSBBSREPLY', '贴子回复', 'BBSREPLY', 0);

INSERT OR REPLACE INTO SYSTABLEDICT(SYSTABLEID, TABLENAME, TABLECHNNAME, KEYFIELDNAME, TABLEVERSION,
  ENBLEPUBFLAG, CHECKVERFLAG) VALUES
  (10100, 'SYSBBSFORUM', '论坛版块', 'FORUMID', '1.0', 1, 1),
  (10101, 'BBSTHREAD', '论坛贴子', 'RECID', '1.0', 1, 1),
  (10102, 'BBSREPLY', '贴子回复', 'RECID', '1.0', 1, 1);

-- Field types: 0 text, 1 date-time, 2 integer, 3 decimal, 4 long text. The posts' own fields are
-- gathered (SPIDERFLAG); the rest are the columns the gathering server writes for every record.
INSERT OR REPLACE INTO SysFieldDict(FIELDID, TABLENAME, FIELDNAME, FIELDCHNNAME, FIELDTYPE, FIELDLEN,
  TABLEORDER, FIELDPROP) VALUES
  (10110, 'SYSBBSFORUM', 'FORUMID', '编号', 2, 0, 0, '<ROOT><PrimaryFlag>1</PrimaryFlag></ROOT>'),
  (10111, 'SYSBBSFORUM', 'FORUMNAME', '版块名称', 0, 100, 1, '<ROOT><TitleFlag>1</TitleFlag></ROOT>'),
  (10112, 'BBSTHREAD', 'RECID', '编号', 2, 0, 0, '<ROOT><PrimaryFlag>1</PrimaryFlag></ROOT>'),
  (10113, 'BBSTHREAD', 'TITLE', '标题', 0, 250, 1, '<ROOT><TitleFlag>1</TitleFlag><SPIDERFLAG>1</SPIDERFLAG></ROOT>'),
  (10114, 'BBSTHREAD', 'AUTHOR', '作者', 0, 100, 2, '<ROOT><SPIDERFLAG>1</SPIDERFLAG></ROOT>'),
  (10115, 'BBSTHREAD', 'PUBDATETIME', '发贴时间', 0, 30, 3, '<ROOT><SPIDERFLAG>1</SPIDERFLAG></ROOT>'),
  (10116, 'BBSTHREAD', 'CONTENT', '内容', 4, 0, 4, '<ROOT><SPIDERFLAG>1</SPIDERFLAG></ROOT>'),
  (10117, 'BBSTHREAD', 'URLADDR', '网址', 0, 500, 5, ''),
  (10118, 'BBSTHREAD', 'ADDDATETIME', '采集时间', 0, 30, 6, ''),
  (10119, 'BBSTHREAD', 'SITEID', '站点', 2, 0, 7, '<ROOT><IndexFlag>1</IndexFlag></ROOT>'),
  (10120, 'BBSTHREAD', 'URLHASH', '网址哈希', 0, 50, 8, '<ROOT><IndexFlag>1</IndexFlag></ROOT>'),
  (10121, 'BBSTHREAD', 'ITEMID', '版块', 2, 0, 9, ''),
  (10122, 'BBSTHREAD', 'SHEETID', '表单', 2, 0, 10, ''),
  (10123, 'BBSTHREAD', 'USERID', '用户', 2, 0, 11, ''),
  (10124, 'BBSTHREAD', 'RECORDCODE', '记录编码', 0, 40, 12, ''),
  (10125, 'BBSTHREAD', 'UPDDATETIME', '更新时间', 0, 30, 13, ''),
  (10126, 'BBSTHREAD', 'ATTFILECOUNT', '附件数', 2, 0, 14, '<ROOT><DefaultValue>0</DefaultValue></ROOT>'),
  (10127, 'BBSTHREAD', 'PUBRECDID', '发布编号', 2, 0, 15, '<ROOT><DefaultValue>0</DefaultValue></ROOT>'),
  (10130, 'BBSREPLY', 'RECID', '编号', 2, 0, 0, '<ROOT><PrimaryFlag>1</PrimaryFlag></ROOT>'),
  (10131, 'BBSREPLY', 'THREADID', '主贴', 2, 0, 1, '<ROOT><IndexFlag>1</IndexFlag><SPIDERFLAG>1</SPIDERFLAG></ROOT>'),
  (10132, 'BBSREPLY', 'AUTHOR', '作者', 0, 100, 2, '<ROOT><TitleFlag>1</TitleFlag><SPIDERFLAG>1</SPIDERFLAG></ROOT>'),
  (10133, 'BBSREPLY', 'PUBDATETIME', '回复时间', 0, 30, 3, '<ROOT><SPIDERFLAG>1</SPIDERFLAG></ROOT>'),
  (10134, 'BBSREPLY', 'CONTENT', '内容', 4, 0, 4, '<ROOT><SPIDERFLAG>1</SPIDERFLAG></ROOT>'),
  (10135, 'BBSREPLY', 'URLADDR', '网址', 0, 500, 5, ''),
  (10136, 'BBSREPLY', 'ADDDATETIME', '采集时间', 0, 30, 6, ''),
  (10137, 'BBSREPLY', 'SITEID', '站点', 2, 0, 7, '<ROOT><IndexFlag>1</IndexFlag></ROOT>'),
  (10138, 'BBSREPLY', 'URLHASH', '网址哈希', 0, 50, 8, '<ROOT><IndexFlag>1</IndexFlag></ROOT>'),
  (10139, 'BBSREPLY', 'ITEMID', '版块', 2, 0, 9, ''),
  (10140, 'BBSREPLY', 'SHEETID', '表单', 2, 0, 10, ''),
  (10141, 'BBSREPLY', 'USERID', '用户', 2, 0, 11, ''),
  (10142, 'BBSREPLY', 'RECORDCODE', '记录编码', 0, 40, 12, ''),
  (10143, 'BBSREPLY', 'UPDDATETIME', '更新时间', 0, 30, 13, ''),
  (10144, 'BBSREPLY', 'ATTFILECOUNT', '附件数', 2, 0, 14, '<ROOT><DefaultValue>0</DefaultValue></ROOT>'),
  (10145, 'BBSREPLY', 'PUBRECDID', '发布编号', 2, 0, 15, '<ROOT><DefaultValue>0</DefaultValue></ROOT>');

-- The two sheets in the registers, under the templates' codes; the upgrade copies these rows into
-- a new application database.
INSERT OR REPLACE INTO SYSSHEETINFO(SHEETID, SHEETNAME, SHEETTITLE, READMODEL, SHEETCODE, DEFAULTSHEET,
  RELATESHEETS) VALUES
  (10101, 'BBSTHREAD', '论坛贴子', '', 'RES_SYSBBSTHREAD', 0, ''),
  (10102, 'BBSREPLY', '贴子回复', '', 'RES_SYSBBSREPLY', 0, '');
INSERT OR REPLACE INTO SYSFIELDINFO(FIELDID, SHEETID, TABLEORDER, RMTFIELDID, FIELDNAME, FIELDTITLE,
  FIELDTYPE, FIELDLENGTH, ISCANLIST, LISTALIGNFMT, LISTWIDTH, CHKEXISTFLAG, TITLEFLAG, ISNOTNULL,
  SYSFIELDFLAG, DEFAULTVALUE, REFTYPE, FLDINPUTTYPE, FLDDEFAULTVALUE)
  SELECT FIELDID, CASE TABLENAME WHEN 'BBSTHREAD' THEN 10101 ELSE 10102 END, TABLEORDER, 0, FIELDNAME,
    FIELDCHNNAME, FIELDTYPE, FIELDLEN,
    CASE WHEN FIELDNAME IN ('TITLE', 'AUTHOR', 'PUBDATETIME', 'ADDDATETIME', 'THREADID') THEN 1 ELSE 0 END,
    0,
    CASE FIELDNAME WHEN 'TITLE' THEN 320 WHEN 'ADDDATETIME' THEN 140 WHEN 'PUBDATETIME' THEN 140 ELSE 100 END,
    0, CASE WHEN FIELDPROP LIKE '%<TitleFlag>1%' THEN 1 ELSE 0 END, 0,
    CASE WHEN FIELDPROP LIKE '%<SPIDERFLAG>1%' THEN 0 ELSE 1 END,
    '', 0, CASE WHEN FIELDTYPE = 4 THEN 1 ELSE 0 END, ''
  FROM SysFieldDict WHERE TABLENAME IN ('BBSTHREAD', 'BBSREPLY');

-- An application database made before: the two sheets registered when their ids are free, each
-- field with an id of the database's own.
INSERT OR REPLACE INTO SYSAPPSCRIPT(SCRIPTID, SCRIPT, ENCRYPTFLAG, SCRIPTNAME, SCRIPTTYPE) VALUES(10100,
'-- Registers the forum thread and reply sheets in an application database that lacks them.
local sheets = {
  {id = 10101, name = "BBSTHREAD", title = "论坛贴子", code = "RES_SYSBBSTHREAD", fields = {
    {"RECID", "编号", 2, 0, 0, 1}, {"TITLE", "标题", 0, 250, 1, 0}, {"AUTHOR", "作者", 0, 100, 1, 0},
    {"PUBDATETIME", "发贴时间", 0, 30, 1, 0}, {"CONTENT", "内容", 4, 0, 0, 0}}},
  {id = 10102, name = "BBSREPLY", title = "贴子回复", code = "RES_SYSBBSREPLY", fields = {
    {"RECID", "编号", 2, 0, 0, 1}, {"THREADID", "主贴", 2, 0, 1, 0}, {"AUTHOR", "作者", 0, 100, 1, 0},
    {"PUBDATETIME", "回复时间", 0, 30, 1, 0}, {"CONTENT", "内容", 4, 0, 0, 0}}}}
-- The columns the gathering server writes, after each sheet''s own.
local system = {
  {"URLADDR", "网址", 0, 500, 0, 1}, {"ADDDATETIME", "采集时间", 0, 30, 1, 1}, {"SITEID", "站点", 2, 0, 0, 1},
  {"URLHASH", "网址哈希", 0, 50, 0, 1}, {"ITEMID", "版块", 2, 0, 0, 1}, {"SHEETID", "表单", 2, 0, 0, 1},
  {"USERID", "用户", 2, 0, 0, 1}, {"RECORDCODE", "记录编码", 0, 40, 0, 1},
  {"UPDDATETIME", "更新时间", 0, 30, 0, 1}, {"ATTFILECOUNT", "附件数", 2, 0, 0, 1},
  {"PUBRECDID", "发布编号", 2, 0, 0, 1}}
function main(params)
  local pos = 1
  for _, sheet in ipairs(sheets) do
    local taken = ReadIntegerField("SELECT COUNT(*) AS N FROM SYSSHEETINFO WHERE SHEETID = " .. sheet.id ..
      " OR SHEETNAME = ''" .. sheet.name .. "''", "N", pos)
    if taken == 0 then
      ExecuteSQL("INSERT INTO SYSSHEETINFO(SHEETID, SHEETNAME, SHEETTITLE, READMODEL, SHEETCODE, " ..
        "DEFAULTSHEET, RELATESHEETS) VALUES(" .. sheet.id .. ", ''" .. sheet.name .. "'', ''" ..
        sheet.title .. "'', '''', ''" .. sheet.code .. "'', 0, '''')", pos)
      local fields = {}
      for _, f in ipairs(sheet.fields) do fields[#fields + 1] = f end
      for _, f in ipairs(system) do fields[#fields + 1] = f end
      for order, f in ipairs(fields) do
        local id = GetNextRecordID("SYSFIELDINFO", "FIELDID", pos)
        if id ~= nil and id > 0 then
          local width = 100
          if f[1] == "TITLE" then width = 320 elseif f[1] == "ADDDATETIME" or f[1] == "PUBDATETIME" then width = 140 end
          local title = 0
          if (sheet.id == 10101 and f[1] == "TITLE") or (sheet.id == 10102 and f[1] == "AUTHOR") then title = 1 end
          local input = 0
          if f[3] == 4 then input = 1 end
          ExecuteSQL("INSERT INTO SYSFIELDINFO(FIELDID, SHEETID, TABLEORDER, RMTFIELDID, FIELDNAME, " ..
            "FIELDTITLE, FIELDTYPE, FIELDLENGTH, ISCANLIST, LISTALIGNFMT, LISTWIDTH, CHKEXISTFLAG, " ..
            "TITLEFLAG, ISNOTNULL, SYSFIELDFLAG, DEFAULTVALUE, REFTYPE, FLDINPUTTYPE, FLDDEFAULTVALUE) " ..
            "VALUES(" .. id .. ", " .. sheet.id .. ", " .. (order - 1) .. ", 0, ''" .. f[1] .. "'', ''" ..
            f[2] .. "'', " .. f[3] .. ", " .. f[4] .. ", " .. f[5] .. ", 0, " .. width .. ", 0, " ..
            title .. ", 0, " .. f[6] .. ", '''', 0, " .. input .. ", '''')", pos)
        end
      end
    end
  end
  return ""
end
', '0', '论坛表单', 0);

UPDATE SYSAPPPARAM SET PARAMVALUE = PARAMVALUE || ',10100'
  WHERE PARAMNAME = 'CHECKAPPDBVERSCRIPT' AND ',' || PARAMVALUE || ',' NOT LIKE '%,10100,%';

UPDATE SYSACTINST SET PARAMSTR = '<PARAMS><PAM_RESATPOS>1</PAM_RESATPOS><PAM_SITEATPOS>0</PAM_SITEATPOS><PAM_SPIDERRESID>10101</PAM_SPIDERRESID><PAM_SUBSHEETID>10102</PAM_SUBSHEETID><PAM_AFTERADDACTINSIDS>3075</PAM_AFTERADDACTINSIDS></PARAMS>'
  WHERE ACTINSID = 3071;
UPDATE SYSACTINST SET PARAMSTR = '<PARAMS><PAM_BBSTEMPLID>@PAM_RESINSTID@</PAM_BBSTEMPLID><PAM_SUBSHEETID>10102</PAM_SUBSHEETID><PAM_AFTERADDACTINSIDS>3075</PAM_AFTERADDACTINSIDS></PARAMS>'
  WHERE ACTINSID = 3072;

UPDATE SysCardField SET FIELDPROP = '<ROOT><InputType>110</InputType><Left>214</Left><Top>72</Top><Width>90</Width><Height>30</Height><Caption>订阅</Caption><BN_CLICKED>3076,1061,160</BN_CLICKED></ROOT>'
  WHERE FIELDID = 3423 AND SYSCARDID = 3006;

UPDATE SYSAPPPARAM SET PARAMVALUE = '1.6' WHERE PARAMID = 1 AND PARAMNAME = 'APPVERSION' AND
  PARAMVALUE = '1.5';
