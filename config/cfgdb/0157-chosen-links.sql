-- 采集选定链接 gathers links a user picked in a page. Its links came only from the browser's context
-- menu, which this system does not have, so the menu item always answered "请选择一个或多个链接地址".
-- It now opens card 10600: the site address panel fetches a page and narrows its links by the words
-- an address must hold and must not hold (a double click on a link adds its address); the links it
-- shows kept are the ones gathered, into the channel chosen below, each as one news record. When
-- the task ends a popup says how many links were gathered and how many failed (script 10600).
-- Ids 10600-10649. Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

INSERT OR REPLACE INTO SYSAPPSCRIPT(SCRIPTID, SCRIPT, ENCRYPTFLAG, SCRIPTNAME, SCRIPTTYPE) VALUES(10600,
'-- 采集选定链接结束时运行（act instance 10603）。params：COUNT 已采集的链接数，FAILED 失败的链接数。
-- Runs when gathering chosen links ends: COUNT links gathered, FAILED links that failed.
function main(params)
  local count = tonumber(string.match(params or "", "<COUNT>(%d+)</COUNT>")) or 0
  local failed = tonumber(string.match(params or "", "<FAILED>(%d+)</FAILED>")) or 0
  if failed > 0 then
    ShowPopupMesage("已采集 " .. count .. " 个链接，" .. failed .. " 个链接采集失败，详见日志")
  else
    ShowPopupMesage("已采集 " .. count .. " 个链接")
  end
  return ""
end
', '0', '采集选定链接完成', 0);

UPDATE SYSACT SET PARAINNAMESTR = 'PAM_SELECTEDURL;PAM_SPIDERITEMID;PAM_AFTERACTINSTIDS' WHERE SYSACTID = 1020;

INSERT OR REPLACE INTO SYSACTINST(ACTINSID, SYSACTID, INSTNAME, POWERID, PARAMSTR, EXECMODE) VALUES
  (10600, 1102, '选择链接面板', 0, '<PARAMS><PAM_SHOWSPIDERDEPTH>0</PAM_SHOWSPIDERDEPTH></PARAMS>', 0),
  (10601, 1020, '采集卡片中选定的链接', 4, '<PARAMS><PAM_SELECTEDURL>@SUBSITE@</PAM_SELECTEDURL><PAM_SPIDERITEMID>@SPIDERITEMID@</PAM_SPIDERITEMID><PAM_AFTERACTINSTIDS>10603</PAM_AFTERACTINSTIDS></PARAMS>', 0),
  (10602, 1083, '采集选定链接卡片', 4, '<PARAMS><PAM_SYSCARDID>10600</PAM_SYSCARDID><PAM_CREATEFLAG>16</PAM_CREATEFLAG><PAM_PRESETVALUES>&lt;SPIDERITEMID&gt;@SPIDERITEMID@&lt;/SPIDERITEMID&gt;</PAM_PRESETVALUES></PARAMS>', 0),
  (10603, 46, '采集选定链接完成', 0, '<PARAMS><PAM_LOADMETHOD>0</PAM_LOADMETHOD><PAM_SCRIPTID>10600</PAM_SCRIPTID><PAM_SCRIPTPARAMS>&lt;COUNT&gt;@PAM_LINKRECORDCOUNT@&lt;/COUNT&gt;&lt;FAILED&gt;@PAM_LINKFAILCOUNT@&lt;/FAILED&gt;</PAM_SCRIPTPARAMS></PARAMS>', 0);

INSERT OR REPLACE INTO SysCard(SysCardID, SysResID, ResAtPos, CardCode, CARDNAME, Caption, AutoLoad, ReadOnly,
  Width, Height, SQLExePos, CardProp) VALUES
  (10600, 0, 0, 'CHOSENLINKS', '采集选定链接', '采集选定链接', 0, 0, 600, 460, 0, '<PROPS><Border>1</Border></PROPS>');
INSERT OR REPLACE INTO SysCardField(FIELDID, SYSCARDID, FIELDNAME, ParentID, Caption, InputType, ReadOnly, IsNotNull,
  Top, Left, Width, Height, DISPORDER, FieldProp) VALUES
  (10600, 10600, 'SUBSITE', 0, '', 134, 0, 0, 10, 10, 570, 360, 1, '<PROPS><ACTINSTID>10600</ACTINSTID></PROPS>'),
  (10601, 10600, 'L_SPIDERITEMID', 0, '保存频道:', 117, 0, 0, 386, 10, 70, 22, 2, ''),
  (10602, 10600, 'SPIDERITEMID', 0, '保存频道', 113, 0, 1, 383, 80, 170, 28, 3, '<PROPS><Type>2</Type><DataSource>2</DataSource><SQL>SELECT ITEMID, ITEMNAME FROM SYSITEMINFO WHERE SHEETID IN (SELECT SHEETID FROM SYSSHEETINFO WHERE SHEETCODE = ''TBLTEXTSHEET'') ORDER BY ITEMORDER, ITEMID</SQL><SQLExePos>1</SQLExePos><LabelFieldName>ITEMNAME</LabelFieldName><DataFieldName>ITEMID</DataFieldName></PROPS>'),
  (10603, 10600, 'NEWCHANNEL', 0, '新建频道...', 110, 0, 0, 382, 258, 100, 30, 4, '<PROPS><BN_CLICKED>6202,6203,6204,6205,6208</BN_CLICKED></PROPS>'),
  (10604, 10600, 'OK', 0, '确定', 110, 0, 0, 382, 380, 90, 30, 5, '<PROPS><BN_CLICKED>10601,160</BN_CLICKED></PROPS>'),
  (10605, 10600, 'CANCEL', 0, '取消', 110, 0, 0, 382, 480, 90, 30, 6, '<PROPS><BN_CLICKED>161</BN_CLICKED></PROPS>');

-- The menu item was the only user of act instance 1024, which named no links.
DELETE FROM SYSACTINST WHERE ACTINSID = 1024;
UPDATE SYSMENUNODE SET ACTINSIDS = '10602', NODETIP = '采集一个网页中选定的链接'
  WHERE MENUID = 1 AND NODEID = 1025;
