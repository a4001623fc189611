-- A channel's 自动采集 (SYSITEMINFO.AUTOUPDFLAG), which decides whether 定时采集 gathers its sites,
-- was nowhere to be seen or changed: every channel was made with it on, so the timer gathered the
-- sites of every channel and a user could not keep one out.
-- - The channel menu (7000) has 频道属性... (act instance 9200): card 9200 on the channel right-clicked
--   with its 频道名称 and 自动采集; 保存 (9201) writes both, tells the tree (6208) and closes.
-- - The new-channel card 6201 shows 自动采集, ticked as a new channel always was.
-- Ids 9200-9249. Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

INSERT OR REPLACE INTO SYSACTINST(ACTINSID, SYSACTID, INSTNAME, POWERID, PARAMSTR, EXECMODE) VALUES
  (9200, 1083, '频道属性卡片', 4, '<PARAMS><PAM_SYSCARDID>9200</PAM_SYSCARDID><PAM_CREATEFLAG>16</PAM_CREATEFLAG><PAM_CARDCREATEFLAG>4</PAM_CARDCREATEFLAG><PAM_RESID>1001</PAM_RESID><PAM_RESINSTID>@PAM_RESINSTID@</PAM_RESINSTID></PARAMS>', 0),
  (9201, 65, '保存频道属性', 4, '<PARAMS><PAM_ONLYUPDATE>1</PAM_ONLYUPDATE></PARAMS>', 0);

INSERT OR REPLACE INTO SysCard(SysCardID, SysResID, ResAtPos, CardCode, CARDNAME, Caption, AutoLoad, ReadOnly,
  Width, Height, SQLExePos, CardProp) VALUES
  (9200, 1001, 0, 'CHANNELPROPS', '频道属性', '频道属性', 1, 0, 400, 190, 1,
   '<PROPS><Border>1</Border><SameRecordTip>已有名为“@ITEMNAME@”的频道，请换一个名称。</SameRecordTip></PROPS>');
INSERT OR REPLACE INTO SysCardField(FIELDID, SYSCARDID, FIELDNAME, Caption, InputType, ReadOnly, IsNotNull,
  Top, Left, Width, Height, DISPORDER, FieldProp) VALUES
  (9200, 9200, 'L_ITEMNAME', '频道名称:', 117, 0, 0, 24, 16, 90, 22, 0, ''),
  (9201, 9200, 'ITEMNAME', '频道名称', 112, 0, 1, 20, 110, 260, 26, 1, ''),
  (9202, 9200, 'AUTOUPDFLAG', '自动采集', 111, 0, 0, 56, 110, 260, 26, 2, ''),
  (9203, 9200, 'L_AUTOUPDFLAG', '定时采集时采集本频道的站点', 117, 0, 0, 86, 110, 270, 22, 3, ''),
  (9204, 9200, 'SAVE', '保存', 110, 0, 0, 130, 180, 90, 30, 4, '<PROPS><BN_CLICKED>9201,6208,160</BN_CLICKED></PROPS>'),
  (9205, 9200, 'CANCEL', '取消', 110, 0, 0, 130, 280, 90, 30, 5, '<PROPS><BN_CLICKED>161</BN_CLICKED></PROPS>'),
  (9206, 6201, 'AUTOUPDFLAG', '自动采集', 111, 0, 0, 56, 110, 220, 26, 2, '');
UPDATE SysCardField SET DefaultValue = '1' WHERE FIELDID = 9206;
UPDATE SysCardField SET Top = 100, DISPORDER = 3 WHERE FIELDID = 6212;
UPDATE SysCardField SET Top = 100, DISPORDER = 4 WHERE FIELDID = 6213;
UPDATE SysCard SET Height = 170 WHERE SysCardID = 6201;

DELETE FROM SYSMENUNODE WHERE NODEID IN (9200, 9201);
INSERT INTO SYSMENUNODE(NODEID, MENUID, PARENTID, NODETYPE, NODECODE, NODENAME, NODETIP, ACTINSIDS, VISIBLE,
  NODEORDER, LEGENDID, POWERID, BASICCOMMAND, LANGUAGEMENU) VALUES
  (9200, 7000, 0, 1, '', '', '', '', 1, 5, 0, 0, 0, 0),
  (9201, 7000, 0, 0, 'ID_CHANNELMENU_PROPS', '频道属性...', '频道的名称和是否自动采集', '9200', 1, 6, 0, 4, 0, 0);
