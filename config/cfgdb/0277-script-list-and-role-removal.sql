-- - The script editor's list (grid 9500) showed its headers in Chinese in the English interface: its
--   columns had no language ids.
-- - The role selection of 移除角色 (grid 13120) read 20 roles a page but showed no page bar, while the
--   other selection dialogs show theirs (a 21st role of the user could not be reached).
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

UPDATE SYSDBGRIDFIELD SET FIELDCODE = 'ID_TABLE_SYSAPPSCRIPT_' || FIELDNAME
  WHERE DBGRIDID = 9500 AND FIELDNAME IN ('SCRIPTID', 'SCRIPTNAME', 'SCRIPTTYPE', 'ENCRYPTFLAG');
UPDATE SYSDBGRID SET SHOWMINITOOLBAR = 1 WHERE DBGRIDID = 13120;

-- The script editor page's tab and its 保存 button were Chinese in English too.
UPDATE SYSMPAGETAB SET TABPAGECODE = 'SCRIPTS' WHERE TABPAGEID = 9500 AND (TABPAGECODE IS NULL OR TABPAGECODE = '');
UPDATE SYSTOOLBARBTN SET BUTTONCODE = 'ID_SCRIPTBAR_SAVE' WHERE BUTTONID = 9501 AND (BUTTONCODE IS NULL OR BUTTONCODE = '');
