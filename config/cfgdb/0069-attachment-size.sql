-- The attachment page's 大小 (SYSATTACHMENT.FILESIZE) stayed 0 after a download: the attachment
-- store now names that column ("PAM_RECORDATT_FILESIZEFIELD"), and the gathering server writes the
-- file's bytes there when it records the download.
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

UPDATE SYSACTINST SET PARAMSTR = REPLACE(PARAMSTR, '</PARAMS>',
  '<PAM_RECORDATT_FILESIZEFIELD>FILESIZE</PAM_RECORDATT_FILESIZEFIELD></PARAMS>')
WHERE ACTINSID = 1002 AND PARAMSTR NOT LIKE '%PAM_RECORDATT_FILESIZEFIELD%';
