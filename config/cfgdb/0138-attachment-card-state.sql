-- The attachment card showed its 状态 as the stored code ("1") where the grid shows 已下载: the
-- card's field was a plain read-only edit. It is now a drop list of the download states, shown
-- disabled, as the state is the downloader's to set.
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

UPDATE SysCardField SET FIELDPROP = '<ROOT><InputType>113</InputType><Left>104</Left><Top>186</Top><Width>300</Width><Height>28</Height><Type>2</Type><DataSource>1</DataSource><StatusGroupID>3001</StatusGroupID><Enable>0</Enable></ROOT>'
  WHERE FIELDID = 3342;
