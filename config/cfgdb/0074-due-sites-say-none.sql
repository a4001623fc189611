-- 采集到期站点 of the 采集 menu, tool bar 1 and the common-tasks pane (act instance 1021) did
-- nothing visible when no site was due. It now asks the action to say so in a popup
-- ("PAM_NOTIFYMSG" 1); the due-site timer (1060) stays quiet.
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

UPDATE SYSACT SET PARAINNAMESTR = 'PAM_CHECKSITETYPE;PAM_NOTIFYMSG' WHERE SYSACTID = 1022;
UPDATE SYSACTINST SET PARAMSTR = '<PARAMS><PAM_CHECKSITETYPE>0</PAM_CHECKSITETYPE><PAM_NOTIFYMSG>1</PAM_NOTIFYMSG></PARAMS>'
  WHERE ACTINSID = 1021;
