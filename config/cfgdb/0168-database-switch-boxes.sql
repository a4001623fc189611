-- 工具's 数据库连接 and 新建数据库 run their acts through the menu's chain, which shows an act's
-- error itself: the acts are silenced, so a switch that fails says so in one box, not two.
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

UPDATE SYSACTINST SET PARAMSTR = REPLACE(PARAMSTR, '</PARAMS>', '<PAM_SILENCE>1</PAM_SILENCE></PARAMS>')
  WHERE ACTINSID IN (150, 151) AND PARAMSTR LIKE '%</PARAMS>' AND PARAMSTR NOT LIKE '%PAM_SILENCE%';
