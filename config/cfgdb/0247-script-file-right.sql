-- 工具's 运行脚本文件 (act instance 118) did nothing: it named a script path (load method 1) it never
-- had, where the user is to choose the file (method 2, with its file types). And it needed no right,
-- so any user could run a script file, which does all a script may (SQL on either database, any
-- act): it takes 结构修改 (power 7), as 脚本编辑 and 运行采集脚本文件 do, and its menu item (node 66)
-- is shown only to a user who holds it. A script that fails is said once, by the menu that ran it
-- ("PAM_SILENCE" 1: the act answers the failure without a box of its own, and it has no follow-up).
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

UPDATE SYSACTINST SET POWERID = 7,
  PARAMSTR = '<PARAMS><PAM_LOADMETHOD>2</PAM_LOADMETHOD><PAM_FILEFILTER>脚本文件 (*.txt)|*.txt|所有文件 (*.*)|*.*</PAM_FILEFILTER><PAM_SILENCE>1</PAM_SILENCE></PARAMS>'
  WHERE ACTINSID = 118;
UPDATE SYSMENUNODE SET POWERID = 7 WHERE NODEID = 66;
