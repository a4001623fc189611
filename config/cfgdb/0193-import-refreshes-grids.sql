-- The record grids did not show the records an Excel import had just stored: the sheet had to be
-- opened again. The import from the grid's menu (3033) and from 数据 (3040) ends by sending
-- "records gathered" (act instance 7700, message 7700), so the open record grids read their rows
-- again as after a run.
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

UPDATE SYSACTINST
  SET PARAMSTR = REPLACE(PARAMSTR, '</PARAMS>',
                         '<PAM_ONIMPORTDONEACTINSIDS>7700</PAM_ONIMPORTDONEACTINSIDS></PARAMS>')
  WHERE ACTINSID IN (3033, 3040) AND PARAMSTR NOT LIKE '%PAM_ONIMPORTDONEACTINSIDS%';
