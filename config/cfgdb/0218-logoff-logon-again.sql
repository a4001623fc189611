-- 注销 logged the user out and left the window as it was: menus, tool bars, the tree and the open
-- windows stayed those of the old user's rights, the status bar kept the old name, and nothing
-- offered to log on again. After its question (108) it now runs the main frame's LogoffMainApp
-- (act 12400, act instance 12400), which asks about a gathering run going on, logs out through
-- act instance 107 and starts the program again, asking who logs on, so everything is built
-- anew for the new user's rights.
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

INSERT OR REPLACE INTO SYSACT(SYSACTID, SYSACTNAME, ACTTYPE, DLLNAME, INTERFACENAME, FUNNAME, PARAINNAMESTR,
  PUBVARNAMESTR, PUBACTNAMESTR, RESID) VALUES
  (12400, '注销并重新登录', 1, '', 'GUID_MAINFRAMEWND', 'LogoffMainApp', '', '', '', 0);

INSERT OR REPLACE INTO SYSACTINST(ACTINSID, SYSACTID, INSTNAME, POWERID, PARAMSTR, EXECMODE) VALUES
  (12400, 12400, '注销并重新登录', 0, '<PARAMS><PAM_LOGOUTACTINSIDS>107</PAM_LOGOUTACTINSIDS></PARAMS>', 0);

UPDATE SYSMENUNODE SET ACTINSIDS = '108,12400' WHERE MENUID = 1 AND NODEID = 17 AND ACTINSIDS = '108,107';
