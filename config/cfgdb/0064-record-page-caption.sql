-- A sheet's node of 采集数据 opens a record page of its own (one per sheet, where once the second
-- sheet's node showed the first sheet's page); each page's tab is named after its sheet
-- ("PAM_PAGECAPTION" of act instance 3001), so two open record pages can be told apart.
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

INSERT OR REPLACE INTO SYSACTINST(ACTINSID, SYSACTID, INSTNAME, POWERID, PARAMSTR, EXECMODE) VALUES
  (3001, 3002, '表单记录页', 2, '<PARAMS><MPAGEID>3001</MPAGEID><PAM_CREATEFLAG>128</PAM_CREATEFLAG><PAM_TOOLBARIDS>2</PAM_TOOLBARIDS><SHEETID>@SHEETID@</SHEETID><PAM_PAGECAPTION>@SHEETTITLE@</PAM_PAGECAPTION></PARAMS>', 0);
