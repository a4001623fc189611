-- 注销's question ("确定要注销当前用户吗？") showed as a warning with 确定 alone, so the user could
-- not say no and was always logged out: it is a question box (type 0), whose No stops the chain
-- before act instance 107 logs out.
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

UPDATE SYSACTINST SET PARAMSTR = '<PARAMS><PAM_MESSAGECODE>ID_MSG_LOGOUTQUESTION</PAM_MESSAGECODE><PAM_MESSAGETEXT>确定要注销当前用户吗？</PAM_MESSAGETEXT><PAM_MESSAGETYPE>0</PAM_MESSAGETYPE></PARAMS>'
  WHERE ACTINSID = 108;
