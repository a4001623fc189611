-- 关于 OrvoSpider said "版本 1.0" whatever the version: its text (and its language texts) name the
-- system parameter "APPVERSION", the version the update check compares too.
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

UPDATE SYSACTINST SET PARAMSTR = '<PARAMS><PAM_SHOWMESSAGETEXT>OrvoSpider 网络信息采集\n版本 @APPVERSION@</PAM_SHOWMESSAGETEXT><PAM_MESSAGECODE>ID_MSG_ABOUT</PAM_MESSAGECODE></PARAMS>'
  WHERE ACTINSID = 35;
