-- A sheet's fields could be added but never changed afterwards: the field grid of 表单管理 had no
-- way to a field's title, length or list display, so a new field (added with no list display)
-- never showed in the record list; 表单属性 opened a property list that had no window to sit in,
-- and 保存表单属性 saved nothing.
-- - 字段属性... on the field grid's menu, or a double click on a field, opens card 9520 on that
--   field: its title, length, 列表显示 and column width (name and type stay); 保存 (9522) saves
--   through the sheet designer's action, which changes the column when the length changed and
--   marks the sheet's record grid and card to be rebuilt; the field grid reads again (3082).
-- - 表单属性 opens card 9530 on the sheet: its title (the table name stays); 保存 (9532) saves
--   and the sheet grid reads again (3081); the property list it opened before (3026) goes.
--   保存表单属性 is no longer shown.
-- Ids 9520-9539. Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

INSERT OR REPLACE INTO SYSACTINST(ACTINSID, SYSACTID, INSTNAME, POWERID, PARAMSTR, EXECMODE) VALUES
  (9521, 1083, '字段属性卡片', 7, '<PARAMS><PAM_SYSCARDID>9520</PAM_SYSCARDID><PAM_CREATEFLAG>16</PAM_CREATEFLAG><PAM_CARDCREATEFLAG>4</PAM_CARDCREATEFLAG><PAM_RESID>3005</PAM_RESID><PAM_RESINSTID>@FIELDID@</PAM_RESINSTID></PARAMS>', 0),
  (9522, 3039, '保存字段属性', 7, '<PARAMS><PAM_SPIDERSHEETID>@SHEETID@</PAM_SPIDERSHEETID><PAM_FIELDNAMEFIELD>FIELDNAME</PAM_FIELDNAMEFIELD><PAM_FIELDTITLEFIELD>FIELDTITLE</PAM_FIELDTITLEFIELD><PAM_FIELDTYPEFIELD>FIELDTYPE</PAM_FIELDTYPEFIELD><PAM_FIELDSIZEFIELD>FIELDLENGTH</PAM_FIELDSIZEFIELD></PARAMS>', 0),
  (9531, 1083, '表单属性卡片', 7, '<PARAMS><PAM_SYSCARDID>9530</PAM_SYSCARDID><PAM_CREATEFLAG>16</PAM_CREATEFLAG><PAM_CARDCREATEFLAG>4</PAM_CARDCREATEFLAG><PAM_RESID>3004</PAM_RESID><PAM_RESINSTID>@SHEETID@</PAM_RESINSTID></PARAMS>', 0),
  (9532, 3039, '保存表单属性', 7, '<PARAMS><PAM_SPIDERSHEETID>@SHEETID@</PAM_SPIDERSHEETID><PAM_TABLENAMEFIELD>SHEETNAME</PAM_TABLENAMEFIELD><PAM_TABLETITLEFIELD>SHEETTITLE</PAM_TABLETITLEFIELD></PARAMS>', 0);

INSERT OR REPLACE INTO SysCard(SysCardID, SysResID, ResAtPos, CardCode, CARDNAME, Caption, AutoLoad, ReadOnly,
  Width, Height, SQLExePos, CardProp) VALUES
  (9520, 3005, 0, 'FIELDPROPS', '字段属性', '字段属性', 1, 0, 400, 300, 1, '<PROPS><Border>1</Border></PROPS>'),
  (9530, 3004, 0, 'SHEETPROPS', '表单属性', '表单属性', 1, 0, 400, 170, 1, '<PROPS><Border>1</Border></PROPS>');
INSERT OR REPLACE INTO SysCardField(FIELDID, SYSCARDID, FIELDNAME, Caption, InputType, ReadOnly, IsNotNull,
  Top, Left, Width, Height, DISPORDER, FieldProp) VALUES
  (9520, 9520, 'L_FIELDNAME', '字段名:', 117, 0, 0, 20, 16, 80, 22, 0, ''),
  (9521, 9520, 'FIELDNAME', '字段名', 112, 1, 0, 16, 104, 260, 28, 1, ''),
  (9522, 9520, 'L_FIELDTITLE', '标题:', 117, 0, 0, 54, 16, 80, 22, 2, ''),
  (9523, 9520, 'FIELDTITLE', '标题', 112, 0, 1, 50, 104, 260, 28, 3, ''),
  (9524, 9520, 'L_FIELDLENGTH', '长度:', 117, 0, 0, 88, 16, 80, 22, 4, ''),
  (9525, 9520, 'FIELDLENGTH', '长度', 112, 0, 0, 84, 104, 260, 28, 5, '<PROPS><ValidCharacter>0123456789</ValidCharacter></PROPS>'),
  (9526, 9520, 'ISCANLIST', '列表显示', 111, 0, 0, 118, 104, 260, 26, 6, ''),
  (9527, 9520, 'L_LISTWIDTH', '列宽:', 117, 0, 0, 156, 16, 80, 22, 7, ''),
  (9528, 9520, 'LISTWIDTH', '列宽', 112, 0, 0, 152, 104, 260, 28, 8, '<PROPS><ValidCharacter>0123456789</ValidCharacter></PROPS>'),
  (9529, 9520, 'SAVE', '保存', 110, 0, 0, 200, 164, 90, 30, 9, '<PROPS><BN_CLICKED>9522,3082,160</BN_CLICKED></PROPS>'),
  (9530, 9520, 'CANCEL', '取消', 110, 0, 0, 200, 264, 90, 30, 10, '<PROPS><BN_CLICKED>161</BN_CLICKED></PROPS>'),
  (9531, 9530, 'L_SHEETNAME', '表名:', 117, 0, 0, 20, 16, 80, 22, 0, ''),
  (9532, 9530, 'SHEETNAME', '表名', 112, 1, 0, 16, 104, 260, 28, 1, ''),
  (9533, 9530, 'L_SHEETTITLE', '名称:', 117, 0, 0, 54, 16, 80, 22, 2, ''),
  (9534, 9530, 'SHEETTITLE', '名称', 112, 0, 1, 50, 104, 260, 28, 3, ''),
  (9535, 9530, 'SAVE', '保存', 110, 0, 0, 96, 164, 90, 30, 4, '<PROPS><BN_CLICKED>9532,3081,160</BN_CLICKED></PROPS>'),
  (9536, 9530, 'CANCEL', '取消', 110, 0, 0, 96, 264, 90, 30, 5, '<PROPS><BN_CLICKED>161</BN_CLICKED></PROPS>');

-- The field grid: 字段属性... on its menu and a double click on a field.
UPDATE SYSDBGRID SET GRIDPROP = REPLACE(GRIDPROP, '<RMenuID>3003</RMenuID>',
  '<DBKActInsIDs>9521</DBKActInsIDs><RMenuID>3003</RMenuID>') WHERE DBGRIDID = 3003;
DELETE FROM SYSMENUNODE WHERE MENUID = 3003 AND NODEID IN (9520, 9521);
INSERT INTO SYSMENUNODE(NODEID, MENUID, PARENTID, NODETYPE, NODECODE, NODENAME, NODETIP, ACTINSIDS, VISIBLE,
  NODEORDER, LEGENDID, POWERID) VALUES
  (9520, 3003, 0, 1, '', '', '', '', 1, 5, 0, 0),
  (9521, 3003, 0, 0, 'ID_FIELD_PROPS', '字段属性...', '字段的标题、长度、列表显示和列宽', '9521', 1, 6, 0, 7);
-- The sheet grid: 表单属性 opens the sheet's card; 保存表单属性 goes.
UPDATE SYSMENUNODE SET ACTINSIDS = '9531' WHERE MENUID = 3004 AND NODECODE = 'ID_SHEET_PROPS';
DELETE FROM SYSACTINST WHERE ACTINSID = 3026;
UPDATE SYSMENUNODE SET VISIBLE = 0 WHERE MENUID = 3004 AND NODECODE = 'ID_SHEET_SAVEPROPS';
