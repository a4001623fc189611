-- The column widths, the column order and the sort a user gives a grid are kept for that user
-- and shown again when the grid opens next, also after a restart: every shipped grid (and so
-- every sheet's record grid, which takes grid 3001's settings) has EnableSaveRestore.
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

UPDATE SYSDBGRID SET GRIDPROP = replace(GRIDPROP, '</ROOT>', '<EnableSaveRestore>1</EnableSaveRestore></ROOT>')
  WHERE GRIDPROP LIKE '%</ROOT>' AND GRIDPROP NOT LIKE '%<EnableSaveRestore>%';

-- F5 in a grid reads its records again (act instance 3063, 刷新记录列表), as 刷新 does.
UPDATE SYSDBGRID SET GRIDPROP = replace(GRIDPROP, '</ROOT>', '<VK_F5>3063</VK_F5></ROOT>')
  WHERE GRIDPROP LIKE '%</ROOT>' AND GRIDPROP NOT LIKE '%<VK_F5>%';
