-- The publishing address and the 系统 pages as a user meets them.
-- - "POSTPUBLISHURL" (where 发布 posts records) had no row, so the 系统参数 page never showed it
--   and only SQL could set it: it is shipped with its default, under 采集's parameters.
-- - The role page's menu offered only 授权...: 新建角色... opens card 7500 (代码, 角色), whose 确定
--   saves the role (a code another role has is refused) and reads the role grid again
--   (message 7500).
-- - A new user's 启用 box started unticked, so a user registered without a second look could not
--   log on: the new-user card starts with it ticked.
-- Ids 7500-7599. Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

INSERT INTO SYSAPPPARAM(PARAMID, PARAMNAME, PARAMVALUE, PARAMTYPE, GROUPFLAG, PARENTID, PARAMORDER,
  PARAMOPEN, PARAMPROP)
  SELECT 7500, 'POSTPUBLISHURL', 'http://127.0.0.1:8080/website-app/importManuscript.action', 1, 0, 1000, 16, 0, ''
  WHERE NOT EXISTS (SELECT 1 FROM SYSAPPPARAM WHERE PARAMNAME = 'POSTPUBLISHURL');

UPDATE SYSACTINST SET PARAMSTR = '<PARAMS><PAM_SYSCARDID>5001</PAM_SYSCARDID><PAM_CREATEFLAG>16</PAM_CREATEFLAG><PAM_PRESETVALUES>&lt;ENABLEFLAG&gt;1&lt;/ENABLEFLAG&gt;</PAM_PRESETVALUES></PARAMS>'
  WHERE ACTINSID = 126;

INSERT OR REPLACE INTO SYSACTINST(ACTINSID, SYSACTID, INSTNAME, POWERID, PARAMSTR, EXECMODE) VALUES
  (7500, 61, '新建角色卡片', 8, '<PARAMS><PAM_SYSCARDID>7500</PAM_SYSCARDID><PAM_CREATEFLAG>16</PAM_CREATEFLAG><PAM_PRESETVALUES>&lt;PARENTID&gt;0&lt;/PARENTID&gt;</PAM_PRESETVALUES></PARAMS>', 0),
  (7501, 65, '保存角色', 8, '<PARAMS></PARAMS>', 0),
  (7502, 3006, '角色已改变', 0, '<PARAMS><PAM_ACTMSGID>7500</PAM_ACTMSGID></PARAMS>', 0);

-- Message 7500 "roles changed": the role grid that 角色 opened (124) reads its rows again.
INSERT OR REPLACE INTO SYSACTMSG(ACTMSGID, MSGNAME, SYSACTID, SENDTYPE, DESTIP) VALUES
  (7500, '角色已改变', 3006, 0, '');
DELETE FROM SYSMSGDEALER WHERE MSGDEALERID = 7500;
INSERT INTO SYSMSGDEALER(MSGDEALERID, SRCACTINSID, ACTMSGID, ACTTYPE, DSTACTINSID, DEALACTINSIDSTR, EXEORDER)
  VALUES (7500, 7502, 7500, 0, 124, '3063', 1);

DELETE FROM SYSMENUNODE WHERE MENUID = 8 AND NODEID = 7500;
INSERT INTO SYSMENUNODE(NODEID, MENUID, PARENTID, NODETYPE, NODECODE, NODENAME, NODETIP, ACTINSIDS, VISIBLE,
  NODEORDER, LEGENDID, POWERID, BASICCOMMAND, LANGUAGEMENU) VALUES
  (7500, 8, 0, 0, 'ID_ROLEMENU_NEW', '新建角色...', '新建一个角色', '7500', 1, 0, 0, 8, 0, 0);

-- A role's code is its own.
UPDATE SysFieldDict SET FIELDPROP = '<ROOT><ChkExistFlag>1</ChkExistFlag></ROOT>'
  WHERE TABLENAME = 'SYSROLE' AND FIELDNAME = 'ROLECODE';

INSERT OR REPLACE INTO SysCard(SysCardID, SysResID, ResAtPos, CardCode, CARDNAME, Caption, AutoLoad, ReadOnly,
  Width, Height, SQLExePos, CardProp) VALUES
  (7500, 3012, 0, 'CARD_NEWROLE', '新建角色', '新建角色', 0, 0, 360, 160, 1,
   '<PROPS><Border>1</Border><SameRecordTip>已有代码为“@ROLECODE@”的角色，请换一个代码。</SameRecordTip></PROPS>');
INSERT OR REPLACE INTO SysCardField(FIELDID, SYSCARDID, FIELDNAME, Caption, InputType, ReadOnly, IsNotNull,
  Top, Left, Width, Height, DISPORDER, FieldProp) VALUES
  (7500, 7500, 'L_ROLECODE', '代码:', 117, 0, 0, 24, 16, 90, 22, 0, ''),
  (7501, 7500, 'ROLECODE', '代码', 112, 0, 1, 20, 110, 220, 26, 1, ''),
  (7502, 7500, 'L_ROLENAME', '角色:', 117, 0, 0, 60, 16, 90, 22, 0, ''),
  (7503, 7500, 'ROLENAME', '角色', 112, 0, 1, 56, 110, 220, 26, 2, ''),
  (7504, 7500, 'OK', '确定', 110, 0, 0, 100, 140, 90, 30, 3, '<PROPS><BN_CLICKED>7501,7502,160</BN_CLICKED></PROPS>'),
  (7505, 7500, 'CANCEL', '取消', 110, 0, 0, 100, 240, 90, 30, 4, '<PROPS><BN_CLICKED>161</BN_CLICKED></PROPS>');
