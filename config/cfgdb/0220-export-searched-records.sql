-- 导出到 Excel's 全部记录 exported the whole sheet while the record grid showed a search. The grid
-- keeps the condition its rows were read with under a registry id (the marker
-- "@PAM_GRIDFILTERID@"): 3065 keeps it in the main window's values with the chosen records, and the
-- exports of tool bar 2 and 数据 (3031) and of the grid's menu (3036) hand it to the export, whose
-- 全部记录 then takes every record the search found.
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

UPDATE SYSACTINST SET PARAMSTR = REPLACE(PARAMSTR, '&lt;RECORDIDS&gt;@SELECTEDINSTIDS@&lt;/RECORDIDS&gt;',
  '&lt;RECORDIDS&gt;@SELECTEDINSTIDS@&lt;/RECORDIDS&gt;&lt;RECORDFILTERID&gt;@PAM_GRIDFILTERID@&lt;/RECORDFILTERID&gt;')
  WHERE ACTINSID = 3065 AND PARAMSTR NOT LIKE '%RECORDFILTERID%';
UPDATE SYSACTINST SET PARAMSTR = REPLACE(PARAMSTR, '</PARAMS>',
  '<PAM_EXPORTFILTERID>@RECORDFILTERID@</PAM_EXPORTFILTERID></PARAMS>')
  WHERE ACTINSID = 3031 AND PARAMSTR NOT LIKE '%PAM_EXPORTFILTERID%';
UPDATE SYSACTINST SET PARAMSTR = REPLACE(PARAMSTR, '</PARAMS>',
  '<PAM_EXPORTFILTERID>@PAM_GRIDFILTERID@</PAM_EXPORTFILTERID></PARAMS>')
  WHERE ACTINSID = 3036 AND PARAMSTR NOT LIKE '%PAM_EXPORTFILTERID%';
