-- Window fixes. The platform cards' edit boxes get their labels (kind 117) left of them: the password dialog's
-- three fields, the user's, the role's and the parameter's.
INSERT OR REPLACE INTO SysCardField(FIELDID, SYSCARDID, FIELDNAME, Caption, InputType, ReadOnly, IsNotNull,
  Top, Left, Width, Height, DISPORDER, FieldProp) VALUES
  (5041, 5003, 'L_OLDPASSWORD', '原密码:', 117, 0, 0, 24, 16, 90, 22, 0, ''),
  (5042, 5003, 'L_NEWPASSWORD', '新密码:', 117, 0, 0, 60, 16, 90, 22, 0, ''),
  (5043, 5003, 'L_VRFYPSWD', '确认新密码:', 117, 0, 0, 96, 16, 90, 22, 0, ''),
  (5044, 5001, 'L_LOGONNAME', '登录名:', 117, 0, 0, 24, 16, 90, 22, 0, ''),
  (5045, 5001, 'L_USERNAME', '姓名:', 117, 0, 0, 60, 16, 90, 22, 0, ''),
  (5046, 5002, 'L_ROLECODE', '代码:', 117, 0, 0, 24, 16, 90, 22, 0, ''),
  (5047, 5002, 'L_ROLENAME', '角色:', 117, 0, 0, 60, 16, 90, 22, 0, ''),
  (5048, 5004, 'L_PARAMNAME', '参数:', 117, 0, 0, 24, 16, 90, 22, 0, ''),
  (5049, 5004, 'L_PARAMVALUE', '值:', 117, 0, 0, 60, 16, 90, 22, 0, '');

-- The read view under the record grid reads the record again after a card saved it (message 3002),
-- so it shows the new title.
DELETE FROM SYSMSGDEALER WHERE MSGDEALERID = 3006;
INSERT INTO SYSMSGDEALER(MSGDEALERID, SRCACTINSID, ACTMSGID, ACTTYPE, DSTACTINSID, DEALACTINSIDSTR, EXEORDER)
  VALUES (3006, 3062, 3002, 0, 3005, '3010', 3);

-- The record grid's menu keeps only items that open something from it: 编辑正文 and 列表设置 make
-- in-place windows, which a menu gives no place; their act instances go with them.
DELETE FROM SYSMENUNODE WHERE MENUID = 3001 AND NODEID IN (4, 7);
DELETE FROM SYSACTINST WHERE ACTINSID IN (3011, 3013);

-- Tool bar 2 sits in the record page, whose context holds the grid's chosen rows but not the main
-- window's: its 查看 opens the chosen record of the page's sheet, and Excel, 打包 and 发布 run the
-- grid menu's act instances.
INSERT OR REPLACE INTO SYSACTINST(ACTINSID, SYSACTID, INSTNAME, POWERID, PARAMSTR, EXECMODE) VALUES
  (3069, 3001, '查看选中记录', 2, '<PARAMS><PAM_SYSCARDID>@SHEETID@</PAM_SYSCARDID><PAM_CARDCREATEFLAG>4</PAM_CARDCREATEFLAG><PAM_RESID>@SHEETID@</PAM_RESID><PAM_RESINSTID>@PAM_RESINSTID@</PAM_RESINSTID></PARAMS>', 0);
UPDATE SYSTOOLBARBTN SET BTNACTINSIDS = '3069' WHERE BUTTONID = 3001;
UPDATE SYSTOOLBARBTN SET BTNACTINSIDS = '3036' WHERE BUTTONID = 3005;
UPDATE SYSTOOLBARBTN SET BTNACTINSIDS = '3038' WHERE BUTTONID = 3007;
UPDATE SYSTOOLBARBTN SET BTNACTINSIDS = '3039' WHERE BUTTONID = 3008;
