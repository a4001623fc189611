-- Sheets and fields as a user meets them every day:
-- - Enter in the 新建表单 and 新建字段 cards did nothing: it runs the card's 创建 or 添加 now (the
--   card's "WM_ENTERKEYDOWN" list; a multi-line edit keeps its new lines).
-- - The field grid of a sheet (3003) showed the type codes 0-4 and 列表显示 as 0 or 1: it shows the
--   type names (status group 8550) and 是 or 否 (8551), and the 新建字段 card's type list reads the
--   same names, so both speak English with the English language package.
-- - The site states (1000), the enabled flag (1001) and the download states (3001) name their
--   language texts, so the site and attachment grids speak English too.
-- Ids 8550-8599. Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

UPDATE SysCard SET CardProp = replace(CardProp, '</ROOT>', '<WM_ENTERKEYDOWN>3042,3081,160</WM_ENTERKEYDOWN></ROOT>')
  WHERE SysCardID = 3003 AND CardProp NOT LIKE '%WM_ENTERKEYDOWN%';
UPDATE SysCard SET CardProp = replace(CardProp, '</ROOT>', '<WM_ENTERKEYDOWN>3045,3082,160</WM_ENTERKEYDOWN></ROOT>')
  WHERE SysCardID = 3004 AND CardProp NOT LIKE '%WM_ENTERKEYDOWN%';

INSERT OR REPLACE INTO SYSSTATUSGROUP(SGROUPID, SGROUPNAME, RETURNFIELD) VALUES
  (8550, '字段类型', 0),
  (8551, '是否', 0);
DELETE FROM SYSSTATUSDICT WHERE SGROUPID IN (8550, 8551);
INSERT INTO SYSSTATUSDICT(SGROUPID, SYSRESID, STATUSNAME, DISPORDER, STATUSPROP) VALUES
  (8550, 0, '字符型', 1, '<StatusCode>ID_DBFIELDTYPE_VARCHAR</StatusCode><StatusSection>DBFIELDTYPE</StatusSection>'),
  (8550, 1, '日期时间型', 2, '<StatusCode>ID_DBFIELDTYPE_DATETIME</StatusCode><StatusSection>DBFIELDTYPE</StatusSection>'),
  (8550, 2, '整型', 3, '<StatusCode>ID_DBFIELDTYPE_INTEGER</StatusCode><StatusSection>DBFIELDTYPE</StatusSection>'),
  (8550, 3, '双精度', 4, '<StatusCode>ID_DBFIELDTYPE_DOUBLE</StatusCode><StatusSection>DBFIELDTYPE</StatusSection>'),
  (8550, 4, '备注型', 5, '<StatusCode>ID_DBFIELDTYPE_LONGTEXT</StatusCode><StatusSection>DBFIELDTYPE</StatusSection>'),
  (8551, 0, '否', 1, '<StatusCode>ID_STATUS_NO</StatusCode>'),
  (8551, 1, '是', 2, '<StatusCode>ID_STATUS_YES</StatusCode>');

UPDATE SYSDBGRIDFIELD SET FIELDPROP = '<ROOT><NeedTranslate>1</NeedTranslate><TranslateMthd>0</TranslateMthd><TransBySGroupID>8550</TransBySGroupID></ROOT>'
  WHERE FIELDID = 3213 AND DBGRIDID = 3003;
UPDATE SYSDBGRIDFIELD SET FIELDPROP = '<ROOT><NeedTranslate>1</NeedTranslate><TranslateMthd>0</TranslateMthd><TransBySGroupID>8551</TransBySGroupID></ROOT>'
  WHERE FIELDID = 3215 AND DBGRIDID = 3003;
UPDATE SysCardField SET FIELDPROP = '<ROOT><InputType>113</InputType><Left>104</Left><Top>84</Top><Width>260</Width><Height>28</Height><Type>2</Type><DataSource>1</DataSource><StatusGroupID>8550</StatusGroupID><DefaultValue>0</DefaultValue></ROOT>'
  WHERE FIELDID = 3376 AND SYSCARDID = 3004;

UPDATE SYSSTATUSDICT SET STATUSPROP = '<StatusCode>ID_SITESTATUS_' || SYSRESID || '</StatusCode>'
  WHERE SGROUPID = 1000 AND STATUSPROP = '';
UPDATE SYSSTATUSDICT SET STATUSPROP = '<StatusCode>ID_ENABLESTATUS_' || SYSRESID || '</StatusCode>'
  WHERE SGROUPID = 1001 AND STATUSPROP = '';
UPDATE SYSSTATUSDICT SET STATUSPROP = '<StatusCode>ID_DOWNLOADSTATUS_' || SYSRESID || '</StatusCode>'
  WHERE SGROUPID = 3001 AND STATUSPROP = '';
