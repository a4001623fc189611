-- Channels (site groups, SYSITEMINFO) kept from the navigation tree: a user could neither rename
-- nor delete one, and the tree had no menu.
-- - A channel's node (1001) has a menu (7000): 新建频道... (card 6201, then 采集站点 read again),
--   重命名 (the label edited in place; a name another channel has is refused, the label keeping
--   its old name) and 删除频道 (refused with the count while sites are filed under the channel,
--   so none is left without one; asked first otherwise). 采集站点 (node 1000) has 新建频道... too
--   (menu 7001). Tree 1 allows label edits (only nodes with ENABLELABELEDIT take them).
-- - The tasks pane's 网站新闻站点 had the card choose the first channel whatever the tree's current
--   one: the pane knows no current group. It now has the main frame run 1104 (act instance 7010),
--   as 文件's menu does, whose values hold the tree's current group.
-- Ids 7000-7099. Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

INSERT OR REPLACE INTO SYSACT(SYSACTID, SYSACTNAME, ACTTYPE, DLLNAME, INTERFACENAME, FUNNAME, PARAINNAMESTR,
  PUBVARNAMESTR, PUBACTNAMESTR, RESID) VALUES
  (7000, '编辑导航节点', 1, '', 'GUID_NAVETREEWND', 'CallEditNaveTreeNodeField', 'PAM_EDITWHICHNODE', '', '', 0),
  (7001, '删除导航记录', 1, '', 'GUID_NAVETREEWND', 'CallDeleteNavTreeRecord',
   'PAM_DELETETIP;PAM_DELETEMESSAGE;PAM_DELETEBYACTINST;PAM_DELETEACTINST;PAM_DELETECHECKSQL;PAM_DELETEREFUSEDMESSAGE', '', '', 0);

-- 7000 renames the chosen channel in place; 7001 deletes it: "?" of the check is the channel's id.
INSERT OR REPLACE INTO SYSACTINST(ACTINSID, SYSACTID, INSTNAME, POWERID, PARAMSTR, EXECMODE) VALUES
  (7000, 7000, '重命名频道', 4, '<PARAMS><PAM_EDITWHICHNODE>0</PAM_EDITWHICHNODE></PARAMS>', 0),
  (7001, 7001, '删除频道', 4, '<PARAMS><PAM_DELETETIP>1</PAM_DELETETIP><PAM_DELETEMESSAGE>您确实要删除频道“@ITEMNAME@”吗？</PAM_DELETEMESSAGE><PAM_DELETECHECKSQL>SELECT COUNT(*) AS RECORDCOUNT FROM SYSSPIDERSITE WHERE ITEMID = ?</PAM_DELETECHECKSQL><PAM_DELETEREFUSEDMESSAGE>频道“@ITEMNAME@”下还有 %d 个站点，不能删除。请先删除这些站点，或在站点的采集规则中把它们改存到其他频道。</PAM_DELETEREFUSEDMESSAGE></PARAMS>', 0);

DELETE FROM SYSMENUNODE WHERE MENUID IN (7000, 7001);
INSERT INTO SYSMENUNODE(NODEID, MENUID, PARENTID, NODETYPE, NODECODE, NODENAME, NODETIP, ACTINSIDS, VISIBLE,
  NODEORDER, LEGENDID, POWERID, BASICCOMMAND, LANGUAGEMENU) VALUES
  (7000, 7000, 0, 0, 'ID_CHANNELMENU_NEW', '新建频道...', '新建一个保存站点的频道', '6202,6208', 1, 1, 0, 4, 0, 0),
  (7001, 7000, 0, 0, 'ID_CHANNELMENU_RENAME', '重命名', '修改频道的名称', '7000', 1, 2, 0, 4, 0, 0),
  (7002, 7000, 0, 1, '', '', '', '', 1, 3, 0, 0, 0, 0),
  (7003, 7000, 0, 0, 'ID_CHANNELMENU_DELETE', '删除频道', '删除没有站点的频道', '7001', 1, 4, 0, 4, 0, 0),
  (7004, 7001, 0, 0, 'ID_CHANNELMENU_NEW', '新建频道...', '新建一个保存站点的频道', '6202,6208', 1, 1, 0, 4, 0, 0);

-- A renamed channel keeps a name no other channel has (the typed name is bound as @ITEMNAME@).
UPDATE SysNavTreeNode SET RMENUID = 7000, ENABLELABELEDIT = 1, EDITFIELDNAME = 'ITEMNAME',
  SAVECHECKSQLWHERE = 'ITEMNAME = @ITEMNAME@ AND ITEMID <> @PAM_RESINSTID@'
  WHERE NODEID = 1001;
UPDATE SysNavTreeNode SET RMENUID = 7001 WHERE NODEID = 1000;
UPDATE SysNavTree SET NavTreeProp = '<ROOT><HasButtons>1</HasButtons><HasLine>1</HasLine><LineAtRoot>1</LineAtRoot><EditLabels>1</EditLabels></ROOT>'
  WHERE NavTreeID = 1;

-- The tasks pane's 网站新闻站点 through the main frame.
INSERT OR REPLACE INTO SYSACTINST(ACTINSID, SYSACTID, INSTNAME, POWERID, PARAMSTR, EXECMODE) VALUES
  (7010, 3018, '网站新闻站点卡片(主窗口)', 4, '<PARAMS><PAM_LOADACTINSTMETHOD>1</PAM_LOADACTINSTMETHOD><PAM_ACTINSTIDS>1104</PAM_ACTINSTIDS><PAM_RUNINMAINFRAME>1</PAM_RUNINMAINFRAME></PARAMS>', 0);
UPDATE SysCardField SET FieldProp = '<PROPS><APPEARANCE>1</APPEARANCE><NORMALIMAGE>1004</NORMALIMAGE><BN_CLICKED>7010</BN_CLICKED></PROPS>'
  WHERE FIELDID = 1122 AND SYSCARDID = 1003;

-- A new channel named as one already there is refused in words a user knows (the record check of
-- the channel template's ChkExistFlag fields finds it).
UPDATE SysCard SET CardProp = '<PROPS><Border>1</Border><WM_INITDIALOG>6200</WM_INITDIALOG><SameRecordTip>已有名为“@ITEMNAME@”的频道，请换一个名称。</SameRecordTip></PROPS>'
  WHERE SysCardID = 6201;
