-- 系统 → 用户 → 移除角色 (act instance 114) named @ROLEID@, which no row of the user grid holds, so it
-- removed nothing and said nothing. It now names a role selection of its own (13121): card 13120,
-- as 选择角色 (5005), holding grid 13120 over the role template (3012, read in the application
-- database), which takes the filter the action hands it (the roles of the user on the row) as a
-- grid of its own statement would not. The roles chosen there are taken away; a user without a
-- role of their own is told so. The menu item opens a dialog, so its name ends in "...".
-- Ids 13120-13139. Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

INSERT OR REPLACE INTO SYSDBGRID(DBGRIDID, GRIDNAME, SYSRESID, RESATPOS, LOADDATA, GRIDSQL, SQLEXEPOS,
  ORDERBYFIELDS, RMENUID, DBKACTINSIDS, READONLY, GRIDPROP) VALUES
  (13120, '用户的角色', 3012, 0, 1, '', 1, 'ROLEID', 0, '', 1, '<ROOT><GridStyle>1</GridStyle></ROOT>');
-- Its headers take the role grid's (5002) language ids.
INSERT OR REPLACE INTO SYSDBGRIDFIELD(FIELDID, DBGRIDID, FIELDNAME, FIELDCODE, FIELDTITLE, DISPORDER, VISIBLE,
  POWERID, COLUMNWIDTH) VALUES
  (13120, 13120, 'ROLEID', 'ID_TABLE_SYSROLE_ROLEID', '编号', 1, 0, 0, 60),
  (13121, 13120, 'ROLECODE', 'ID_TABLE_SYSROLE_ROLECODE', '代码', 2, 1, 0, 120),
  (13122, 13120, 'ROLENAME', 'ID_TABLE_SYSROLE_ROLENAME', '角色', 3, 1, 0, 160);

INSERT OR REPLACE INTO SYSACTINST(ACTINSID, SYSACTID, INSTNAME, POWERID, PARAMSTR, EXECMODE) VALUES
  (13120, 14, '用户的角色列表', 0, '<PARAMS><DBGRIDID>13120</DBGRIDID><PAM_CREATEFLAG>64</PAM_CREATEFLAG></PARAMS>', 0),
  (13121, 61, '选择要移除的角色', 0, '<PARAMS><PAM_SYSCARDID>13120</PAM_SYSCARDID><PAM_CREATEFLAG>16</PAM_CREATEFLAG></PARAMS>', 0);

INSERT OR REPLACE INTO SysCard(SysCardID, SysResID, ResAtPos, CardCode, CARDNAME, Caption, AutoLoad, ReadOnly,
  Width, Height, SQLExePos, CardProp) VALUES
  (13120, 0, 0, 'SELECT_USERROLE', '选择要移除的角色', '选择角色', 0, 0, 420, 320, 1, '<PROPS><Border>1</Border></PROPS>');
INSERT OR REPLACE INTO SysCardField(FIELDID, SYSCARDID, FIELDNAME, ParentID, Caption, InputType, ReadOnly, IsNotNull,
  Top, Left, Width, Height, DISPORDER, FieldProp) VALUES
  (13130, 13120, 'LIST', 0, '', 134, 0, 0, 10, 10, 390, 230, 1, '<PROPS><ACTINSTID>13120</ACTINSTID></PROPS>'),
  (13131, 13120, 'OK', 0, '确定', 110, 0, 0, 250, 210, 90, 30, 2, '<PROPS><BN_CLICKED>169,160</BN_CLICKED></PROPS>'),
  (13132, 13120, 'CANCEL', 0, '取消', 110, 0, 0, 250, 310, 90, 30, 3, '<PROPS><BN_CLICKED>161</BN_CLICKED></PROPS>');

UPDATE SYSACTINST SET PARAMSTR = '<PARAMS><PAM_USERID>@USERID@</PAM_USERID><PAM_AVAILABLE>0</PAM_AVAILABLE><PAM_AUTHORIZEACTINSTID>13121</PAM_AUTHORIZEACTINSTID></PARAMS>'
  WHERE ACTINSID = 114;
UPDATE SYSMENUNODE SET NODENAME = '移除角色...' WHERE MENUID = 7 AND NODEID = 3;
