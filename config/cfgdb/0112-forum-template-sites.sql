-- A forum template keeps its thread rules in a site of the configuration database, which had no
-- sites table: 论坛模板's 新建模板 lost the whole wizard on "no such table: SYSSPIDERSITE". The
-- table has the columns of the application database's sites.
-- 新建模板 also named position 0 for the template's record sheet, where the news sheet is not
-- served, so the wizard's field pages listed no field; the sheets live at position 1.
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

CREATE TABLE IF NOT EXISTS SYSSPIDERSITE(SITEID INT PRIMARY KEY, SITECODE VARCHAR(120), SITEURL VARCHAR(250),
  SITENAME VARCHAR(100), SITERULE TEXT, HASHCODE VARCHAR(50), SITEUSERID VARCHAR(20), CREATEDATETIME VARCHAR(30),
  SPIDERCOUNT INT, LASTSPIDERTIME VARCHAR(30), PAGESCANED INT, SPIDERSTATUS INT, ENABLEFLAG INT, SHEETID INT,
  ITEMID INT, RESATPOS INT, SITEORDER INT);

UPDATE SYSACTINST SET PARAMSTR = '<PARAMS><PAM_RESATPOS>1</PAM_RESATPOS><PAM_SITEATPOS>0</PAM_SITEATPOS><PAM_SPIDERRESID>3001</PAM_SPIDERRESID><PAM_AFTERADDACTINSIDS>3075</PAM_AFTERADDACTINSIDS></PARAMS>'
  WHERE ACTINSID = 3071;

-- The template grid read SYSBBSTEMPL at position 1, an empty table of the application database,
-- so a template the user had just made never showed there and could not be changed or deleted.
UPDATE SYSDBGRID SET SQLEXEPOS = 0 WHERE DBGRIDID = 3005;
