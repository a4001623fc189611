-- The new field card offers the field type as a drop-down list of the type names (字符型 ...
-- 备注型) whose values are the type codes; the user typed a bare code 0-4 there before.
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

INSERT OR REPLACE INTO SysCardField(FIELDID, SYSCARDID, DISPORDER, FIELDNAME, FIELDPROP) VALUES
  (3376, 3004, 6, 'FIELDTYPE', '<ROOT><InputType>113</InputType><Left>104</Left><Top>84</Top><Width>260</Width><Height>28</Height><Type>2</Type><DataSource>0</DataSource><ListValue>字符型,0;日期时间型,1;整型,2;双精度,3;备注型,4</ListValue><DefaultValue>0</DefaultValue></ROOT>');
