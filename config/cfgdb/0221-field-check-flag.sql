-- Which fields of a sheet make a record a duplicate (查重, CHKEXISTFLAG) could be set only by SQL:
-- the 字段属性 card ticks it (its 保存 saves it with the field's other properties, and the next
-- record added to the sheet is checked by it), and the field grid says 是 or 否 for it.
-- Ids 12800-12809. Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

UPDATE SysCard SET Height = 330 WHERE SysCardID = 9520;
UPDATE SysCardField SET Top = 234 WHERE SYSCARDID = 9520 AND FIELDNAME IN ('SAVE', 'CANCEL');
INSERT OR REPLACE INTO SysCardField(FIELDID, SYSCARDID, FIELDNAME, Caption, InputType, ReadOnly, IsNotNull,
  Top, Left, Width, Height, DISPORDER, FieldProp) VALUES
  (12800, 9520, 'CHKEXISTFLAG', '查重(相同的值视为重复记录)', 111, 0, 0, 190, 104, 260, 26, 9, '');
UPDATE SysCardField SET DISPORDER = DISPORDER + 1 WHERE SYSCARDID = 9520 AND FIELDNAME IN ('SAVE', 'CANCEL');
UPDATE SYSMENUNODE SET NODETIP = '字段的标题、长度、列表显示、列宽和查重' WHERE MENUID = 3003 AND NODEID = 9521;

DELETE FROM SYSDBGRIDFIELD WHERE FIELDID = 12801;
INSERT INTO SYSDBGRIDFIELD(FIELDID, DBGRIDID, FIELDNAME, DISPFIELDNAME, FIELDCODE, FIELDTITLE, DISPORDER,
  VISIBLE, POWERID, COLUMNWIDTH, FIELDPROP) VALUES
  (12801, 3003, 'CHKEXISTFLAG', 'CHKEXISTFLAG', 'ID_TABLE_SYSFIELDINFO_CHKEXISTFLAG', '查重', 6, 1, 0, 50,
   '<ROOT><NeedTranslate>1</NeedTranslate><TranslateMthd>0</TranslateMthd><TransBySGroupID>8551</TransBySGroupID></ROOT>');
