-- 系统 → 用户 → 移除角色 (act instance 114) named @ROLEID@, which no row of the user grid holds, so it
-- removed nothing and said nothing. It now names the role selection (121): the dialog lists only
-- the roles of the user on the row, and the roles chosen there are taken away; a user without a
-- role of their own is told so. The menu item opens a dialog, so its name ends in "...".
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

UPDATE SYSACTINST SET PARAMSTR = '<PARAMS><PAM_USERID>@USERID@</PAM_USERID><PAM_AVAILABLE>0</PAM_AVAILABLE><PAM_AUTHORIZEACTINSTID>121</PAM_AUTHORIZEACTINSTID></PARAMS>'
  WHERE ACTINSID = 114;
UPDATE SYSMENUNODE SET NODENAME = '移除角色...' WHERE MENUID = 7 AND NODEID = 3;
