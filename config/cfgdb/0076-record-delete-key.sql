-- The Delete key in a record page's grid did nothing: it now deletes the chosen records as the
-- grid's 删除记录 does (act instance 6300: asked first, their attachments with them).
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

UPDATE SYSDBGRID SET GRIDPROP = REPLACE(GRIDPROP, '</ROOT>', '<VK_DELETE>6300</VK_DELETE></ROOT>')
  WHERE DBGRIDID = 3001 AND GRIDPROP NOT LIKE '%<VK_DELETE>%';
