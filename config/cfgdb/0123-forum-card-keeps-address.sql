-- 订阅论坛's 订阅 showed a failure (no board sheets, a forum that cannot be read, no template that
-- fits it) in a box and then closed the card, losing the address the user typed. The action now
-- answers the failure (PAM_SILENCE 1): the card says it and stays open with the address.
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

UPDATE SYSACTINST SET PARAMSTR = '<PARAMS><PAM_BBSFORUMURL>@BBSFORUMURL@</PAM_BBSFORUMURL><PAM_SILENCE>1</PAM_SILENCE></PARAMS>'
  WHERE ACTINSID = 3076;
