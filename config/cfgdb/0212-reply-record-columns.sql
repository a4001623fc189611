-- A forum thread's replies are added to 贴子回复 (BBSREPLY) as they stand, past the gathering
-- server that fills a record's own columns, so every reply kept an empty 网址, 采集时间, 站点,
-- 网址哈希, 版块, 表单 and 用户: the reply grid's 采集时间 column stayed blank and a board site's
-- replies named no site. The reply sheet's fields now take them on insertion from the values the
-- crawler hands with each reply (the thread page's address, hash, site, board and sheet;
-- AutoValueMethod 7 with RefFieldName) and the time of the insertion (AutoValueMethod 8). A value
-- the record already holds is kept. 用户 stays empty: the crawler hands the site's user (-1 for
-- none), not the one the gathering server writes.
-- No ids of its own. Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

UPDATE SysFieldDict SET FIELDPROP =
  '<ROOT><AutoValueMethod>7</AutoValueMethod><RefFieldName>PAM_RECORD_URLADDR</RefFieldName></ROOT>'
  WHERE FIELDID = 10135 AND TABLENAME = 'BBSREPLY' AND FIELDNAME = 'URLADDR';
UPDATE SysFieldDict SET FIELDPROP =
  '<ROOT><AutoValueMethod>8</AutoValueMethod><DateTimeFormat>%Y-%m-%d %H:%M:%S</DateTimeFormat></ROOT>'
  WHERE FIELDID = 10136 AND TABLENAME = 'BBSREPLY' AND FIELDNAME = 'ADDDATETIME';
UPDATE SysFieldDict SET FIELDPROP =
  '<ROOT><IndexFlag>1</IndexFlag><AutoValueMethod>7</AutoValueMethod><RefFieldName>PAM_RECORD_SITEID</RefFieldName></ROOT>'
  WHERE FIELDID = 10137 AND TABLENAME = 'BBSREPLY' AND FIELDNAME = 'SITEID';
UPDATE SysFieldDict SET FIELDPROP =
  '<ROOT><IndexFlag>1</IndexFlag><AutoValueMethod>7</AutoValueMethod><RefFieldName>PAM_RECORD_URLHASH</RefFieldName></ROOT>'
  WHERE FIELDID = 10138 AND TABLENAME = 'BBSREPLY' AND FIELDNAME = 'URLHASH';
UPDATE SysFieldDict SET FIELDPROP =
  '<ROOT><AutoValueMethod>7</AutoValueMethod><RefFieldName>PAM_RECORD_ITEMID</RefFieldName></ROOT>'
  WHERE FIELDID = 10139 AND TABLENAME = 'BBSREPLY' AND FIELDNAME = 'ITEMID';
UPDATE SysFieldDict SET FIELDPROP =
  '<ROOT><AutoValueMethod>7</AutoValueMethod><RefFieldName>PAM_RECORD_SHEETID</RefFieldName></ROOT>'
  WHERE FIELDID = 10140 AND TABLENAME = 'BBSREPLY' AND FIELDNAME = 'SHEETID';
