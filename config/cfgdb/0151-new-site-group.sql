-- 新建站点 (act instance 1010) names the site group chosen in the tree ("SPIDERITEMID", as
-- 新建网站新闻站点 does), so a site made with the wizard joins that group: its base page has no
-- channel list, and the site was saved outside every group, so 采集当前分组 never gathered it.
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

UPDATE SYSACTINST SET PARAMSTR = '<PARAMS><PAM_SITEATPOS>1</PAM_SITEATPOS><PAM_RESPOSITION>1</PAM_RESPOSITION><PAM_SQLEXEPOS>1</PAM_SQLEXEPOS><PAM_LISTTABLESQL>SELECT SHEETID AS PAM_RECORDID, SHEETTITLE AS PAM_SHOWNAME FROM SYSSHEETINFO ORDER BY SHEETID</PAM_LISTTABLESQL><PAM_PRESETITEMID>@SPIDERITEMID@</PAM_PRESETITEMID><PAM_AFTERADDACTINSIDS>1061</PAM_AFTERADDACTINSIDS></PARAMS>'
  WHERE ACTINSID = 1010;
