-- 工具 → 应用日志 made an empty log list with no window to hold it, so nothing showed: it opens the
-- program's log file ("APPLOGFILE", set at start) with the desktop's program for it (act 3010).
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

UPDATE SYSACTINST SET SYSACTID = 3010,
  PARAMSTR = '<PARAMS><PAM_EXECFILEPATH>@APPLOGFILE@</PAM_EXECFILEPATH></PARAMS>'
  WHERE ACTINSID = 3016;
