-- Gathering by search engine: 采集 → 搜索引擎采集 ran the action with no keyword and no engine, so it
-- always answered "请输入一个或多个采集关键词", and no menu opened the site wizard in its search-engine
-- mode, so no search engine could be defined.
-- - 文件 → 新建其他站点 → 搜索引擎 (act instance 8900) opens the wizard in search-engine mode; the
--   engine is kept in the sites table of the configuration database (position 0), beside the forum
--   templates' sites, so it is never gathered itself and never shows in the site grid.
-- - 采集 → 搜索引擎采集 opens card 8900: 关键词, 关键词文件, 保存频道 (every channel, the tree's
--   current one chosen), the search engines (grid 8900 in place: the rows chosen are the engines;
--   its menu makes, changes and deletes engines and the grid reads them again, message 8900), and
--   创建站点, which makes one site per keyword and engine in the channel (its sheet), tells the site
--   grid (1061) and closes. A refusal is said on the card, which stays open with what was typed.
-- Ids 8900-8949. Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

UPDATE SYSACT SET PARAINNAMESTR = 'PAM_SEARCHKEYWORDS;PAM_KEYWORDSFILE;PAM_SPIDERSHEETID;PAM_SPIDERITEMID;PAM_SITEATPOS;PAM_SEARCHENGINES'
  WHERE SYSACTID = 1000;

INSERT OR REPLACE INTO SYSACTINST(ACTINSID, SYSACTID, INSTNAME, POWERID, PARAMSTR, EXECMODE) VALUES
  -- A new engine: the wizard in search-engine mode, its records in a sheet of the application
  -- database, the engine itself at position 0.
  (8900, 1030, '新建搜索引擎', 4, '<PARAMS><PAM_ENGINEFLAG>1</PAM_ENGINEFLAG><PAM_SITEATPOS>0</PAM_SITEATPOS><PAM_RESPOSITION>1</PAM_RESPOSITION><PAM_SQLEXEPOS>1</PAM_SQLEXEPOS><PAM_LISTTABLESQL>SELECT SHEETID AS PAM_RECORDID, SHEETTITLE AS PAM_SHOWNAME FROM SYSSHEETINFO ORDER BY SHEETID</PAM_LISTTABLESQL><PAM_AFTERADDACTINSIDS>8904</PAM_AFTERADDACTINSIDS></PARAMS>', 0),
  (8901, 1083, '搜索引擎采集卡片', 1, '<PARAMS><PAM_SYSCARDID>8900</PAM_SYSCARDID><PAM_CREATEFLAG>16</PAM_CREATEFLAG><PAM_PRESETVALUES>&lt;SPIDERITEMID&gt;@SPIDERITEMID@&lt;/SPIDERITEMID&gt;</PAM_PRESETVALUES></PARAMS>', 0),
  (8902, 14, '搜索引擎列表', 0, '<PARAMS><DBGRIDID>8900</DBGRIDID><PAM_CREATEFLAG>64</PAM_CREATEFLAG></PARAMS>', 0),
  -- Card 8900's 创建站点: the engines are the grid's chosen rows.
  (8903, 1000, '搜索引擎采集', 1, '<PARAMS><PAM_SEARCHKEYWORDS>@KEYWORDS@</PAM_SEARCHKEYWORDS><PAM_KEYWORDSFILE>@KEYWORDSFILE@</PAM_KEYWORDSFILE><PAM_SPIDERITEMID>@SPIDERITEMID@</PAM_SPIDERITEMID><PAM_SITEATPOS>0</PAM_SITEATPOS><PAM_SEARCHENGINES>@ENGINES@</PAM_SEARCHENGINES></PARAMS>', 0),
  (8904, 3006, '搜索引擎已改变', 0, '<PARAMS><PAM_ACTMSGID>8900</PAM_ACTMSGID></PARAMS>', 0),
  (8905, 1031, '修改搜索引擎', 4, '<PARAMS><PAM_SITEID>@PAM_RESINSTID@</PAM_SITEID><PAM_SITEATPOS>0</PAM_SITEATPOS><PAM_RESPOSITION>1</PAM_RESPOSITION><PAM_SQLEXEPOS>1</PAM_SQLEXEPOS><PAM_LISTTABLESQL>SELECT SHEETID AS PAM_RECORDID, SHEETTITLE AS PAM_SHOWNAME FROM SYSSHEETINFO ORDER BY SHEETID</PAM_LISTTABLESQL><PAM_AFTEREDITACTINSIDS>8904</PAM_AFTEREDITACTINSIDS></PARAMS>', 0),
  (8906, 1043, '删除搜索引擎', 4, '<PARAMS><PAM_SPIDERSITEIDS>@SELECTEDINSTIDS@</PAM_SPIDERSITEIDS><PAM_SPIDERSITEATPOS>0</PAM_SPIDERSITEATPOS></PARAMS>', 0);

-- "search engines changed" (8900): the engine grid in card 8900 reads its rows again.
INSERT OR REPLACE INTO SYSACTMSG(ACTMSGID, MSGNAME, SYSACTID, SENDTYPE, DESTIP) VALUES
  (8900, '搜索引擎已改变', 3006, 0, '');
DELETE FROM SYSMSGDEALER WHERE MSGDEALERID = 8900;
INSERT INTO SYSMSGDEALER(MSGDEALERID, SRCACTINSID, ACTMSGID, ACTTYPE, DSTACTINSID, DEALACTINSIDSTR, EXEORDER)
  VALUES (8900, 8904, 8900, 0, 8902, '3063', 1);

-- Grid 8900: the engines are the sites of the configuration database that no forum template owns;
-- every row is an engine when chosen ("SELECTED" 1), its query template as "ENGINEURL".
INSERT OR REPLACE INTO SYSDBGRID(DBGRIDID, GRIDNAME, SYSRESID, GRIDSQL, SQLEXEPOS, GRIDPROP) VALUES
  (8900, '搜索引擎', 1000, 'SELECT SITEID, SITENAME, SITEURL AS ENGINEURL, 1 AS SELECTED, 1000 AS PAM_RESID, SITEID AS PAM_RESINSTID FROM SYSSPIDERSITE WHERE SITEID NOT IN (SELECT SITEID FROM SYSBBSTEMPL WHERE SITEID IS NOT NULL) ORDER BY SITEID', 0,
   '<ROOT><GridStyle>1</GridStyle><ResAtPos>0</ResAtPos><LoadData>1</LoadData><SelectWholeRow>1</SelectWholeRow><EnableHeader>1</EnableHeader><VerticalGrid>1</VerticalGrid><HorizontGrid>1</HorizontGrid><DBKActInsIDs>8905</DBKActInsIDs><RMenuID>8900</RMenuID></ROOT>');
DELETE FROM SYSDBGRIDFIELD WHERE DBGRIDID = 8900;
INSERT INTO SYSDBGRIDFIELD(FIELDID, DBGRIDID, FIELDNAME, DISPFIELDNAME, FIELDCODE, FIELDTITLE, DISPORDER, VISIBLE,
  POWERID, COLUMNWIDTH, FIELDPROP) VALUES
  (8900, 8900, 'SITENAME', 'SITENAME', 'ID_TABLE_SEARCHENGINE_SITENAME', '搜索引擎', 1, 1, 0, 160, ''),
  (8901, 8900, 'ENGINEURL', 'ENGINEURL', 'ID_TABLE_SEARCHENGINE_ENGINEURL', '搜索查询模板', 2, 1, 0, 360, '');

DELETE FROM SYSMENUNODE WHERE MENUID = 8900;
INSERT INTO SYSMENUNODE(NODEID, MENUID, PARENTID, NODETYPE, NODECODE, NODENAME, NODETIP, ACTINSIDS, VISIBLE,
  NODEORDER, LEGENDID, POWERID) VALUES
  (1, 8900, 0, 0, 'ID_SEARCHENGINEMENU_NEW', '新建搜索引擎...', '', '8900', 1, 1, 0, 4),
  (2, 8900, 0, 0, 'ID_SEARCHENGINEMENU_MODIFY', '修改搜索引擎...', '', '8905', 1, 2, 0, 4),
  (3, 8900, 0, 0, 'ID_SEARCHENGINEMENU_DELETE', '删除搜索引擎', '', '8906,8904', 1, 3, 0, 4);

-- Card 8900.
INSERT OR REPLACE INTO SysCard(SysCardID, SysResID, ResAtPos, CardCode, CARDNAME, Caption, AutoLoad, ReadOnly,
  Width, Height, SQLExePos, CardProp) VALUES
  (8900, 0, 0, 'SEARCHENGINESPIDER', '搜索引擎采集', '搜索引擎采集', 0, 0, 600, 450, 1, '<PROPS><Border>1</Border></PROPS>');
DELETE FROM SysCardField WHERE SYSCARDID = 8900;
INSERT INTO SysCardField(FIELDID, SYSCARDID, FIELDNAME, ParentID, Caption, InputType, ReadOnly, IsNotNull,
  Top, Left, Width, Height, DISPORDER, FieldProp) VALUES
  (8900, 8900, 'L_KEYWORDS', 0, '关键词:', 117, 0, 0, 20, 16, 100, 22, 0, ''),
  (8901, 8900, 'KEYWORDS', 0, '关键词', 112, 0, 0, 16, 120, 450, 26, 1, ''),
  (8902, 8900, 'L_KEYWORDSFILE', 0, '关键词文件:', 117, 0, 0, 54, 16, 100, 22, 0, ''),
  (8903, 8900, 'KEYWORDSFILE', 0, '关键词文件', 131, 0, 0, 50, 120, 450, 26, 2, ''),
  (8904, 8900, 'L_SPIDERITEMID', 0, '保存频道:', 117, 0, 0, 90, 16, 100, 22, 0, ''),
  (8905, 8900, 'SPIDERITEMID', 0, '保存频道', 113, 0, 1, 86, 120, 220, 28, 3, '<PROPS><Type>2</Type><DataSource>2</DataSource><SQL>SELECT ITEMID, ITEMNAME FROM SYSITEMINFO ORDER BY ITEMORDER, ITEMID</SQL><SQLExePos>1</SQLExePos><LabelFieldName>ITEMNAME</LabelFieldName><DataFieldName>ITEMID</DataFieldName></PROPS>'),
  (8906, 8900, 'L_ENGINES', 0, '搜索引擎(选中一个或多个):', 117, 0, 0, 126, 16, 300, 22, 0, ''),
  (8907, 8900, 'ENGINES', 0, '', 134, 0, 0, 150, 16, 554, 210, 4, '<PROPS><ACTINSTID>8902</ACTINSTID></PROPS>'),
  (8908, 8900, 'NEWENGINE', 0, '新建搜索引擎...', 110, 0, 0, 372, 16, 130, 30, 5, '<PROPS><BN_CLICKED>8900</BN_CLICKED></PROPS>'),
  (8909, 8900, 'OK', 0, '创建站点', 110, 0, 0, 372, 380, 90, 30, 6, '<PROPS><BN_CLICKED>8903,1061,160</BN_CLICKED></PROPS>'),
  (8910, 8900, 'CANCEL', 0, '取消', 110, 0, 0, 372, 480, 90, 30, 7, '<PROPS><BN_CLICKED>161</BN_CLICKED></PROPS>');

-- Menus: 采集 → 搜索引擎采集 opens the card (the act instance it ran, 1025, is retired); 文件 →
-- 新建其他站点 → 搜索引擎 makes an engine.
UPDATE SYSMENUNODE SET ACTINSIDS = '8901' WHERE MENUID = 1 AND NODEID = 1026;
DELETE FROM SYSACTINST WHERE ACTINSID = 1025;
INSERT OR REPLACE INTO SYSMENUNODE(NODEID, MENUID, PARENTID, NODETYPE, NODECODE, NODENAME, NODETIP, ACTINSIDS,
  VISIBLE, NODEORDER, LEGENDID, POWERID, BASICCOMMAND, LANGUAGEMENU) VALUES
  (8900, 1, 1001, 0, 'ID_GATHERMENU_SEARCHENGINESITE', '搜索引擎(&E)...', '用向导定义一个搜索引擎', '8900', 1, 4, 0, 0, 0, 0);
