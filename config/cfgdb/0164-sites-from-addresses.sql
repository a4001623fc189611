-- 文件 → 新建其他站点 → 由网址列表新建 answered "请输入一个或多个采集站点" at once: nothing asked for
-- the addresses. It opens card 10640: the addresses one per line, the site the new sites follow
-- (its rule, and its sheet for their records) and the channel they are filed under; 确定 makes
-- one site per address (act instance 1011) and tells the site grid.
-- Ids 10640-10649. Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

UPDATE SYSACTINST SET PARAMSTR = '<PARAMS><PAM_SITEURLS>@SITEURLS@</PAM_SITEURLS><PAM_SAVETOUSERITEM>@SPIDERITEMID@</PAM_SAVETOUSERITEM><PAM_TEMPLATESITEID>@TEMPLATESITEID@</PAM_TEMPLATESITEID><PAM_SPIDERSHEETID>0</PAM_SPIDERSHEETID></PARAMS>'
  WHERE ACTINSID = 1011;

INSERT OR REPLACE INTO SYSACTINST(ACTINSID, SYSACTID, INSTNAME, POWERID, PARAMSTR, EXECMODE) VALUES
  (10640, 1083, '由网址列表新建卡片', 4, '<PARAMS><PAM_SYSCARDID>10640</PAM_SYSCARDID><PAM_CREATEFLAG>16</PAM_CREATEFLAG><PAM_PRESETVALUES>&lt;SPIDERITEMID&gt;@SPIDERITEMID@&lt;/SPIDERITEMID&gt;</PAM_PRESETVALUES></PARAMS>', 0);

INSERT OR REPLACE INTO SysCard(SysCardID, SysResID, ResAtPos, CardCode, CARDNAME, Caption, AutoLoad, ReadOnly,
  Width, Height, SQLExePos, CardProp) VALUES
  (10640, 0, 0, 'SITEURLS', '由网址列表新建', '由网址列表新建', 0, 0, 520, 400, 0, '<PROPS><Border>1</Border></PROPS>');
INSERT OR REPLACE INTO SysCardField(FIELDID, SYSCARDID, FIELDNAME, ParentID, Caption, InputType, ReadOnly, IsNotNull,
  Top, Left, Width, Height, DISPORDER, FieldProp) VALUES
  (10640, 10640, 'L_SITEURLS', 0, '网址(每行一个):', 117, 0, 0, 12, 10, 200, 22, 1, ''),
  (10641, 10640, 'SITEURLS', 0, '网址', 112, 0, 1, 36, 10, 490, 220, 2, '<PROPS><Multiline>1</Multiline><HorizontalScroll>1</HorizontalScroll></PROPS>'),
  (10642, 10640, 'L_TEMPLATESITEID', 0, '参照站点:', 117, 0, 0, 272, 10, 80, 22, 3, ''),
  (10643, 10640, 'TEMPLATESITEID', 0, '参照站点', 113, 0, 1, 268, 100, 400, 28, 4, '<PROPS><Type>2</Type><DataSource>2</DataSource><SQL>SELECT SITEID, SITENAME FROM SYSSPIDERSITE ORDER BY SITEID</SQL><SQLExePos>1</SQLExePos><LabelFieldName>SITENAME</LabelFieldName><DataFieldName>SITEID</DataFieldName></PROPS>'),
  (10644, 10640, 'L_SPIDERITEMID', 0, '保存频道:', 117, 0, 0, 308, 10, 80, 22, 5, ''),
  (10645, 10640, 'SPIDERITEMID', 0, '保存频道', 113, 0, 1, 304, 100, 400, 28, 6, '<PROPS><Type>2</Type><DataSource>2</DataSource><SQL>SELECT ITEMID, ITEMNAME FROM SYSITEMINFO ORDER BY ITEMORDER, ITEMID</SQL><SQLExePos>1</SQLExePos><LabelFieldName>ITEMNAME</LabelFieldName><DataFieldName>ITEMID</DataFieldName></PROPS>'),
  (10646, 10640, 'OK', 0, '确定', 110, 0, 0, 350, 300, 90, 30, 7, '<PROPS><BN_CLICKED>1011,1061,160</BN_CLICKED></PROPS>'),
  (10647, 10640, 'CANCEL', 0, '取消', 110, 0, 0, 350, 410, 90, 30, 8, '<PROPS><BN_CLICKED>161</BN_CLICKED></PROPS>');

UPDATE SYSMENUNODE SET ACTINSIDS = '10640' WHERE MENUID = 1 AND NODEID = 1002;
