-- Tool bar 2's Word, like its Excel, 打包 and 发布, runs the grid menu's act instance: the record
-- page's context holds the page's sheet and the grid's chosen rows, not the main window's values.
-- The Word reports read the chosen records by their ids (method 1).
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

UPDATE SYSTOOLBARBTN SET BTNACTINSIDS = '3037' WHERE BUTTONID = 3006;
UPDATE SYSACTINST SET PARAMSTR = replace(PARAMSTR, '</PARAMS>', '<PAM_LOADRECORDMETHOD>1</PAM_LOADRECORDMETHOD></PARAMS>')
  WHERE ACTINSID IN (3032, 3037) AND PARAMSTR NOT LIKE '%PAM_LOADRECORDMETHOD%';
