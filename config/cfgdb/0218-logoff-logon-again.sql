-- 注销 logged the user out and left the window as it was: menus, tool bars, the tree and the open
-- windows stayed those of the old user's rights, the status bar kept the old name, and nothing
-- offered to log on again. After its question (108) it now runs the main frame's LogoffMainApp
-- (act 12400, act instance 12400), which asks about a gathering run going on and starts the
-- program again, asking who logs on, so everything is built anew for the new user's rights; the
-- log-out is the exit's, after the gathering's threads have ended.
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

INSERT OR REPLACE INTO SYSACT(SYSACTID, SYSACTNAME, ACTTYPE, DLLNAME, INTERFACENAME, FUNNAME, PARAINNAMESTR,
  PUBVARNAMESTR, PUBACTNAMESTR, RESID) VALUES
  (12400, '注销并重新登录', 1, '', 'GUID_MAINFRAMEWND', 'LogoffMainApp', '', '', '', 0);

INSERT OR REPLACE INTO SYSACTINST(ACTINSID, SYSACTID, INSTNAME, POWERID, PARAMSTR, EXECMODE) VALUES
  (12400, 12400, '注销并重新登录', 0, '<PARAMS></PARAMS>', 0);

UPDATE SYSMENUNODE SET ACTINSIDS = '108,12400' WHERE MENUID = 1 AND NODEID = 17 AND ACTINSIDS = '108,107';

-- 注销's log-out of its own (act 40) goes: the exit logs out.
DELETE FROM SYSACTINST WHERE ACTINSID = 107;

-- While the application database does not answer (a MariaDB server stopped, say), the status bar's
-- text pane says so (act instance 12401), once, when an operation first fails on a connection that
-- cannot reach it; the first operation that succeeds after it puts back 就绪 (40) and the site grid
-- reads again (1061). The SQL service runs the act instances its system parameters name.
INSERT OR REPLACE INTO SYSACTINST(ACTINSID, SYSACTID, INSTNAME, POWERID, PARAMSTR, EXECMODE) VALUES
  (12401, 9, '应用数据库无法连接', 0, '<PARAMS><PAM_STATUSBARPANEID>1</PAM_STATUSBARPANEID><PAM_MESSAGECODE>ID_MSG_APPDBAWAY</PAM_MESSAGECODE><PAM_STATUSBARPANETEXT>应用数据库没有应答，列表显示的是上次读取的数据</PAM_STATUSBARPANETEXT></PARAMS>', 0);

INSERT OR IGNORE INTO SYSAPPPARAM(PARAMID, PARAMNAME, PARAMVALUE, PARAMTYPE, GROUPFLAG, PARENTID, PARAMORDER,
  PARAMOPEN, PARAMPROP) VALUES
  (12400, 'APPDBOUTAGEACTINSTIDS', '12401', 0, 0, 0, 0, 0, ''),
  (12401, 'APPDBREACHEDACTINSTIDS', '40,1061', 0, 0, 0, 0, 0, '');
