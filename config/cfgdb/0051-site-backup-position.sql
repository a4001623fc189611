-- 采集's 备份站点 and 恢复站点 named no site position, so they read and saved the sites in the
-- configuration database: the backup held no site and the restore failed on "no such table".
-- The sites live in the application database, as the site grid's own 备份 and 恢复备份 say.
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

UPDATE SYSACTINST SET PARAMSTR = '<PARAMS><PAM_SPIDERSITEIDS>@SPIDERSITEIDS@</PAM_SPIDERSITEIDS><PAM_SITEATPOSTION>1</PAM_SITEATPOSTION></PARAMS>'
  WHERE ACTINSID = 1015;
UPDATE SYSACTINST SET PARAMSTR = '<PARAMS><PAM_SITEATPOSTION>1</PAM_SITEATPOSTION></PARAMS>'
  WHERE ACTINSID = 1016;
