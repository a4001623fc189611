-- The status bar's user pane (pane 3 "USER") shows the logged-on user's name: the logon puts every
-- column of the user's row into the run-time parameters, and act instance 46, run at start after
-- the logon with the other panes' act instances ("InitActInstIDs"), sets the pane's text to the
-- macro @USERNAME@ expanded from them (a user is registered only with a USERNAME).
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

INSERT OR REPLACE INTO SYSACTINST(ACTINSID, SYSACTID, INSTNAME, POWERID, PARAMSTR, EXECMODE) VALUES
  (46, 9, '当前用户', 0, '<PARAMS><PAM_STATUSBARPANEID>3</PAM_STATUSBARPANEID><PAM_NEEDREPLACETEXT>1</PAM_NEEDREPLACETEXT><PAM_STATUSBARPANETEXT>@USERNAME@</PAM_STATUSBARPANETEXT></PARAMS>', 0);

UPDATE SYSAPPPARAM SET PARAMVALUE = CASE WHEN PARAMVALUE = '' THEN '46' ELSE PARAMVALUE || ',46' END
  WHERE PARAMNAME = 'InitActInstIDs' AND ',' || PARAMVALUE || ',' NOT LIKE '%,46,%';
