-- The attachment page showed an empty half beside its grid: the window container there named no
-- window to hold. The grid now fills the page; a double click still opens the attachment's card.
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

DELETE FROM SYSMPAGETABCELL WHERE CELLID = 3004;
DELETE FROM SYSMPAGETABSPLIT WHERE PAGESPLITID BETWEEN 3004 AND 3006;
UPDATE SYSMPAGETABCELL SET PAGESPLITID = 0 WHERE CELLID = 3003;
DELETE FROM SYSACTINST WHERE ACTINSID = 3027;
-- The grid's 状态 column shows 未下载 or 已下载, not the stored 0 or 1.
UPDATE SYSDBGRIDFIELD SET FIELDPROP = '<ROOT><NeedTranslate>1</NeedTranslate><TranslateMthd>0</TranslateMthd><TransBySGroupID>3001</TransBySGroupID></ROOT>'
  WHERE FIELDID = 3204;
