-- A double click on a row of the user grid opens that user's card (6001: 登录名 shown, 姓名 and 启用
-- to change, 保存 and 取消) on the row it was opened on; it opened the empty new-user card (126),
-- whose 保存 registers another user. The card has no password: 修改密码 changes one's own.
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

INSERT OR REPLACE INTO SYSACTINST(ACTINSID, SYSACTID, INSTNAME, POWERID, PARAMSTR, EXECMODE) VALUES
  (6003, 61, '用户卡片', 8, '<PARAMS><PAM_SYSCARDID>6001</PAM_SYSCARDID><PAM_CREATEFLAG>16</PAM_CREATEFLAG><PAM_CARDCREATEFLAG>4</PAM_CARDCREATEFLAG><PAM_RESID>3011</PAM_RESID><PAM_RESINSTID>@USERID@</PAM_RESINSTID></PARAMS>', 0),
  (6004, 65, '保存用户', 8, '<PARAMS><PAM_ONLYUPDATE>1</PAM_ONLYUPDATE></PARAMS>', 0);

INSERT OR REPLACE INTO SysCard(SysCardID, SysResID, ResAtPos, CardCode, CARDNAME, Caption, AutoLoad, ReadOnly,
  Width, Height, SQLExePos, CardProp) VALUES
  (6001, 3011, 0, 'CARD_USEREDIT', '用户', '用户', 1, 0, 360, 200, 1, '<PROPS><Border>1</Border></PROPS>');
INSERT OR REPLACE INTO SysCardField(FIELDID, SYSCARDID, FIELDNAME, Caption, InputType, ReadOnly, IsNotNull,
  Top, Left, Width, Height, DISPORDER, FieldProp) VALUES
  (6001, 6001, 'L_LOGONNAME', '登录名:', 117, 0, 0, 24, 16, 90, 22, 0, ''),
  (6002, 6001, 'LOGONNAME', '登录名', 112, 1, 1, 20, 110, 220, 26, 1, ''),
  (6003, 6001, 'L_USERNAME', '姓名:', 117, 0, 0, 60, 16, 90, 22, 0, ''),
  (6004, 6001, 'USERNAME', '姓名', 112, 0, 0, 56, 110, 220, 26, 2, ''),
  (6005, 6001, 'ENABLEFLAG', '启用', 111, 0, 0, 92, 110, 220, 26, 3, ''),
  (6006, 6001, 'SAVE', '保存', 110, 0, 0, 136, 140, 90, 30, 4, '<PROPS><BN_CLICKED>6004,165,160</BN_CLICKED></PROPS>'),
  (6007, 6001, 'CANCEL', '取消', 110, 0, 0, 136, 240, 90, 30, 5, '<PROPS><BN_CLICKED>161</BN_CLICKED></PROPS>');

UPDATE SYSDBGRID SET DBKACTINSIDS = '6003' WHERE DBGRIDID = 5001;
