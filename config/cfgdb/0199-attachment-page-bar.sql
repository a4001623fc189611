-- The attachment page's grid (3002) shows its page bar, as the record grid does: the page, the
-- pages and the attachments counted, and the buttons to the first, previous, next and last page.
-- Without it a site's thousands of attachments showed as the newest 50, with no count and no way
-- on but the mouse wheel. Its pages are read on the grid's worker ("LoadInThread"), so counting a
-- large attachment table no longer stops the window.
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

UPDATE SYSDBGRID SET GRIDPROP = REPLACE(GRIDPROP, '</ROOT>', '<ShowMiniToolBar>1</ShowMiniToolBar></ROOT>')
  WHERE DBGRIDID = 3002 AND GRIDPROP NOT LIKE '%<ShowMiniToolBar>%';
UPDATE SYSDBGRID SET GRIDPROP = REPLACE(GRIDPROP, '</ROOT>', '<LoadInThread>1</LoadInThread></ROOT>')
  WHERE DBGRIDID = 3002 AND GRIDPROP NOT LIKE '%<LoadInThread>%';
