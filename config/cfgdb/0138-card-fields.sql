-- Small faults of the pages a user meets:
-- - The attachment card showed its 状态 as the stored code ("1") where the grid shows 已下载: the
--   card's field was a plain read-only edit. It is now a drop list of the download states, shown
--   disabled, as the state is the downloader's to set.
-- - A field added with 表单管理's 新建字段 card was stored without 列表显示 (ISCANLIST NULL), so the
--   sheet's record grid never showed it. The card offers 列表显示, ticked, as the field card does.
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

UPDATE SysCardField SET FIELDPROP = '<ROOT><InputType>113</InputType><Left>104</Left><Top>186</Top><Width>300</Width><Height>28</Height><Type>2</Type><DataSource>1</DataSource><StatusGroupID>3001</StatusGroupID><Enable>0</Enable></ROOT>'
  WHERE FIELDID = 3342;

UPDATE SysCard SET CardProp = replace(CardProp, '<Height>240</Height>', '<Height>280</Height>')
  WHERE SysCardID = 3004;
UPDATE SysCardField SET FIELDPROP = replace(FIELDPROP, '<Top>160</Top>', '<Top>196</Top>'),
  DISPORDER = DISPORDER + 1
  WHERE FIELDID IN (3391, 3392) AND SYSCARDID = 3004;
INSERT OR REPLACE INTO SysCardField(FIELDID, SYSCARDID, DISPORDER, FIELDNAME, FIELDPROP) VALUES
  (9700, 3004, 9, 'ISCANLIST', '<ROOT><InputType>111</InputType><Left>104</Left><Top>156</Top><Width>260</Width><Height>26</Height><Caption>列表显示</Caption><DefaultValue>1</DefaultValue></ROOT>');
