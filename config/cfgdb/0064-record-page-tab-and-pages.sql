-- A sheet's node of 采集数据 opens a record page of its own (one per sheet, where once the second
-- sheet's node showed the first sheet's page); each page's tab is named after its sheet
-- ("PAM_PAGECAPTION" of act instance 3001), so two open record pages can be told apart.
-- The record grid (3001) shows its page bar: the page, the pages and the records counted, and the
-- buttons to the first, previous, next and last page. Without it a sheet of more than 50 records
-- showed its first 50 with no count and no way on but the mouse wheel.
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

INSERT OR REPLACE INTO SYSACTINST(ACTINSID, SYSACTID, INSTNAME, POWERID, PARAMSTR, EXECMODE) VALUES
  (3001, 3002, '表单记录页', 2, '<PARAMS><MPAGEID>3001</MPAGEID><PAM_CREATEFLAG>128</PAM_CREATEFLAG><PAM_TOOLBARIDS>2</PAM_TOOLBARIDS><SHEETID>@SHEETID@</SHEETID><PAM_PAGECAPTION>@SHEETTITLE@</PAM_PAGECAPTION></PARAMS>', 0);

INSERT OR REPLACE INTO SYSDBGRID(DBGRIDID, GRIDNAME, SYSRESID, GRIDSQL, SQLEXEPOS, GRIDPROP) VALUES
  (3001, '采集记录', 3001, '', 1, '<ROOT><GridStyle>1</GridStyle><ResAtPos>1</ResAtPos><LoadData>1</LoadData><ShowAsPage>1</ShowAsPage><PageSize>50</PageSize><OrderByFields>RECID DESC</OrderByFields><SelectWholeRow>1</SelectWholeRow><EnableHeader>1</EnableHeader><SortMarker>1</SortMarker><VerticalGrid>1</VerticalGrid><HorizontGrid>1</HorizontGrid><MoveColumn>1</MoveColumn><DBKActInsIDs>3007</DBKActInsIDs><CLKActInsIDs>3025</CLKActInsIDs><SelChgActInsIDs>3065</SelChgActInsIDs><RMenuID>3001</RMenuID><ShowMiniToolBar>1</ShowMiniToolBar></ROOT>');
