-- A news site on a fresh database: 网站新闻站点's 确定 always answered "请选择一个保存频道", since an
-- application database had no channel (site group, SYSITEMINFO) and the card offered none.
-- - Version script 6200 ships the channel 新闻 of the news sheet when the database has no channel of
--   that sheet; "APPVERSION" 1.2 -> 1.3, so that a database made before runs it too.
-- - Card 1001 has 保存频道, a drop-down list of the news sheet's channels, whose value is the
--   channel its 确定 files the site under, and 新建频道..., which opens card 6201 (频道名称) to
--   add a channel of the news sheet; the list is read again and the new channel chosen, and the
--   navigation tree's 采集站点 shows it (message 6200 "channels changed"). Opened from 文件's
--   menu, the card chooses the tree's current site group when it is such a channel.
-- Ids 6200-6299. Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

INSERT OR REPLACE INTO SYSAPPSCRIPT(SCRIPTID, SCRIPT, ENCRYPTFLAG, SCRIPTNAME, SCRIPTTYPE) VALUES(6200,
'-- The channel 新闻 of the news sheet, when the application database has no channel of it.
function main(params)
  local pos = 1
  local sheet = ReadIntegerField("SELECT SHEETID FROM SYSSHEETINFO WHERE SHEETCODE = ''TBLTEXTSHEET''",
    "SHEETID", pos)
  if sheet == nil or sheet < 1 then
    return ""
  end
  local count = ReadIntegerField("SELECT COUNT(*) AS N FROM SYSITEMINFO WHERE SHEETID = " .. sheet, "N", pos)
  if count ~= 0 then
    return ""
  end
  local id = GetNextRecordID("SYSITEMINFO", "ITEMID", pos)
  if id == nil or id < 1 then
    return ""
  end
  ExecuteSQL("INSERT INTO SYSITEMINFO(ITEMID, PARENTID, ITEMNAME, SHEETID, READMODEL, AUTOUPDFLAG, " ..
    "LEGENDID, ITEMORDER) VALUES(" .. id .. ", 0, ''新闻'', " .. sheet .. ", '''', 1, 62, 1)", pos)
  return ""
end
', '0', '默认新闻频道', 0);

UPDATE SYSAPPPARAM SET PARAMVALUE = PARAMVALUE || ',6200'
  WHERE PARAMNAME = 'CHECKAPPDBVERSCRIPT' AND ',' || PARAMVALUE || ',' NOT LIKE '%,6200,%';
UPDATE SYSAPPPARAM SET PARAMVALUE = '1.3' WHERE PARAMID = 1 AND PARAMNAME = 'APPVERSION' AND PARAMVALUE = '1.2';

-- The card's own acts: an act of one of its elements and values read into the card; the drop-down
-- list's own refill and choice, which the card runs on it through the first.
INSERT OR REPLACE INTO SYSACT(SYSACTID, SYSACTNAME, ACTTYPE, DLLNAME, INTERFACENAME, FUNNAME, PARAINNAMESTR,
  PUBVARNAMESTR, PUBACTNAMESTR, RESID) VALUES
  (6200, '卡片元素动作', 1, '', 'GUID_CARDDIALOGWND', 'CallInvokeCardElementAct', 'PAM_CARDFIELDNAME;PAM_ACTINSTID', '', '', 0),
  (6201, '卡片预设值', 1, '', 'GUID_CARDDIALOGWND', 'CallSetContextPresetValue', 'PAM_SETCTXVALMETHOD;PAM_PRESETVALUES;PAM_VALUESQL;PAM_SQLEXEPOS', '', '', 0),
  (6202, '重新填充下拉列表', 1, '', 'GUID_CARDCOMBOBOXWND', 'ResetComboBoxContent', 'PAM_RESETMETHOD;PAM_SQLQUERY;PAM_SQLEXEPOS', '', '', 0),
  (6203, '选中下拉列表项', 1, '', 'GUID_CARDCOMBOBOXWND', 'ReSelectComboBoxItem', 'PAM_SELECTMETHOD;PAM_SELECTITEMDATA', '', '', 0),
  (6204, '重读导航节点', 1, '', 'GUID_NAVETREEWND', 'CallReloadNaveTreeNode', 'PAM_GETNODEMETHOD;PAM_TREENODEID', '', '', 0);

-- The message "channels changed" (6200), sent by 6208; the navigation tree (1052) reads 采集站点
-- (node 1000) again, with its channels (6209).
INSERT OR REPLACE INTO SYSACTMSG(ACTMSGID, MSGNAME, SYSACTID, SENDTYPE, DESTIP) VALUES
  (6200, '频道已改变', 3006, 0, '');
DELETE FROM SYSMSGDEALER WHERE MSGDEALERID = 6200;
INSERT INTO SYSMSGDEALER(MSGDEALERID, SRCACTINSID, ACTMSGID, ACTTYPE, DSTACTINSID, DEALACTINSIDSTR, EXEORDER)
  VALUES (6200, 6208, 6200, 0, 1052, '6209', 1);

INSERT OR REPLACE INTO SYSACTINST(ACTINSID, SYSACTID, INSTNAME, POWERID, PARAMSTR, EXECMODE) VALUES
  -- Card 1001 opened from 文件's menu chooses the current site group of the navigation tree when
  -- it is a channel of the news sheet (else the first channel stays chosen).
  (1104, 1083, '网站新闻站点卡片', 4, '<PARAMS><PAM_SYSCARDID>1001</PAM_SYSCARDID><PAM_CREATEFLAG>16</PAM_CREATEFLAG><PAM_PRESETVALUES>&lt;SPIDERITEMID&gt;@SPIDERITEMID@&lt;/SPIDERITEMID&gt;</PAM_PRESETVALUES></PARAMS>', 0),
  -- Card 6201: the news sheet and the top level are read into the new channel; 确定 saves it.
  (6200, 6201, '新频道的表单', 4, '<PARAMS><PAM_SETCTXVALMETHOD>1</PAM_SETCTXVALMETHOD><PAM_VALUESQL>SELECT SHEETID, 0 AS PARENTID, 1 AS AUTOUPDFLAG, 62 AS LEGENDID, 1 AS ITEMORDER FROM SYSSHEETINFO WHERE SHEETCODE = ''TBLTEXTSHEET''</PAM_VALUESQL><PAM_SQLEXEPOS>1</PAM_SQLEXEPOS></PARAMS>', 0),
  (6201, 65, '保存频道', 4, '<PARAMS></PARAMS>', 0),
  -- Card 1001's 新建频道...: card 6201 (its 取消 ends the list here), then the list read again,
  -- the newest channel of the news sheet chosen and the navigation tree told.
  (6202, 1083, '新建频道卡片', 4, '<PARAMS><PAM_SYSCARDID>6201</PAM_SYSCARDID><PAM_CREATEFLAG>16</PAM_CREATEFLAG></PARAMS>', 0),
  (6203, 6200, '重读频道列表', 0, '<PARAMS><PAM_CARDFIELDNAME>SPIDERITEMID</PAM_CARDFIELDNAME><PAM_ACTINSTID>6206</PAM_ACTINSTID></PARAMS>', 0),
  (6204, 6201, '最新频道', 0, '<PARAMS><PAM_SETCTXVALMETHOD>1</PAM_SETCTXVALMETHOD><PAM_VALUESQL>SELECT MAX(ITEMID) AS NEWITEMID FROM SYSITEMINFO WHERE SHEETID IN (SELECT SHEETID FROM SYSSHEETINFO WHERE SHEETCODE = ''TBLTEXTSHEET'')</PAM_VALUESQL><PAM_SQLEXEPOS>1</PAM_SQLEXEPOS></PARAMS>', 0),
  (6205, 6200, '选中最新频道', 0, '<PARAMS><PAM_CARDFIELDNAME>SPIDERITEMID</PAM_CARDFIELDNAME><PAM_ACTINSTID>6207</PAM_ACTINSTID></PARAMS>', 0),
  (6206, 6202, '频道列表', 0, '<PARAMS><PAM_RESETMETHOD>3</PAM_RESETMETHOD><PAM_SQLQUERY>SELECT ITEMID, ITEMNAME FROM SYSITEMINFO WHERE SHEETID IN (SELECT SHEETID FROM SYSSHEETINFO WHERE SHEETCODE = ''TBLTEXTSHEET'') ORDER BY ITEMORDER, ITEMID</PAM_SQLQUERY><PAM_SQLEXEPOS>1</PAM_SQLEXEPOS></PARAMS>', 0),
  (6207, 6203, '选中频道', 0, '<PARAMS><PAM_SELECTMETHOD>0</PAM_SELECTMETHOD><PAM_SELECTITEMDATA>@NEWITEMID@</PAM_SELECTITEMDATA></PARAMS>', 0),
  (6208, 3006, '频道已改变', 0, '<PARAMS><PAM_ACTMSGID>6200</PAM_ACTMSGID></PARAMS>', 0),
  (6209, 6204, '重读采集站点', 0, '<PARAMS><PAM_GETNODEMETHOD>2</PAM_GETNODEMETHOD><PAM_TREENODEID>1000</PAM_TREENODEID></PARAMS>', 0);

-- Card 1001: 保存频道 and 新建频道... below the site address panel, left of 确定 and 取消.
INSERT OR REPLACE INTO SysCardField(FIELDID, SYSCARDID, FIELDNAME, Caption, InputType, ReadOnly, IsNotNull,
  Top, Left, Width, Height, DISPORDER, FieldProp) VALUES
  (6200, 1001, 'L_SPIDERITEMID', '保存频道:', 117, 0, 0, 386, 10, 70, 22, 0, ''),
  (6201, 1001, 'SPIDERITEMID', '保存频道', 113, 0, 1, 383, 80, 170, 28, 2, '<PROPS><Type>2</Type><DataSource>2</DataSource><SQL>SELECT ITEMID, ITEMNAME FROM SYSITEMINFO WHERE SHEETID IN (SELECT SHEETID FROM SYSSHEETINFO WHERE SHEETCODE = ''TBLTEXTSHEET'') ORDER BY ITEMORDER, ITEMID</SQL><SQLExePos>1</SQLExePos><LabelFieldName>ITEMNAME</LabelFieldName><DataFieldName>ITEMID</DataFieldName></PROPS>'),
  (6202, 1001, 'NEWCHANNEL', '新建频道...', 110, 0, 0, 382, 258, 100, 30, 3, '<PROPS><BN_CLICKED>6202,6203,6204,6205,6208</BN_CLICKED></PROPS>');
UPDATE SysCardField SET DISPORDER = 4 WHERE FIELDID = 1101;
UPDATE SysCardField SET DISPORDER = 5 WHERE FIELDID = 1102;

-- Card 6201: a channel of the news sheet (the template RES_SYSITEMINFO of the configuration
-- database, its rows in the application database).
INSERT OR REPLACE INTO SysCard(SysCardID, SysResID, ResAtPos, CardCode, CARDNAME, Caption, AutoLoad, ReadOnly,
  Width, Height, SQLExePos, CardProp) VALUES
  (6201, 1001, 0, 'NEWCHANNEL', '新建频道', '新建频道', 0, 0, 360, 130, 1, '<PROPS><Border>1</Border><WM_INITDIALOG>6200</WM_INITDIALOG></PROPS>');
INSERT OR REPLACE INTO SysCardField(FIELDID, SYSCARDID, FIELDNAME, Caption, InputType, ReadOnly, IsNotNull,
  Top, Left, Width, Height, DISPORDER, FieldProp) VALUES
  (6210, 6201, 'L_ITEMNAME', '频道名称:', 117, 0, 0, 24, 16, 90, 22, 0, ''),
  (6211, 6201, 'ITEMNAME', '频道名称', 112, 0, 1, 20, 110, 220, 26, 1, ''),
  (6212, 6201, 'OK', '确定', 110, 0, 0, 70, 140, 90, 30, 2, '<PROPS><BN_CLICKED>6201,160</BN_CLICKED></PROPS>'),
  (6213, 6201, 'CANCEL', '取消', 110, 0, 0, 70, 240, 90, 30, 3, '<PROPS><BN_CLICKED>161</BN_CLICKED></PROPS>');
