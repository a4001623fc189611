-- The programs gathering a site now: two programs on one application database may gather one site
-- at once, and the first to end wrote 完成 into the site's state while the other still gathered it.
-- Each program keeps a row of its own in SYSSPIDERSITERUN while it gathers a site (RUNKEY is the
-- site id and the program's code), and writes a site's state other than 正在采集 only while no
-- other program holds a row of the site. Made in the application database by its upgrade;
-- "APPVERSION" goes to 1.7 from any version an earlier script shipped (a value the user set
-- stays), so that an application database made before gets the table.
-- Ids 10400-10449. Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

INSERT OR REPLACE INTO SYSRESTEMPL(SYSRESID, SYSRESCODE, SYSRESNAME, TABLENAME, SYSRESTYPE) VALUES
  (10400, 'RES_SYSSPIDERSITERUN', '站点采集进程', 'SYSSPIDERSITERUN', 0);

INSERT OR REPLACE INTO SYSTABLEDICT(SYSTABLEID, TABLENAME, TABLECHNNAME, KEYFIELDNAME, TABLEVERSION,
  ENBLEPUBFLAG, CHECKVERFLAG) VALUES
  (10400, 'SYSSPIDERSITERUN', '站点采集进程', 'RUNKEY', '1.0', 1, 1);

-- Field types: 0 text, 2 integer.
INSERT OR REPLACE INTO SysFieldDict(FIELDID, TABLENAME, FIELDNAME, FIELDCHNNAME, FIELDTYPE, FIELDLEN,
  TABLEORDER, FIELDPROP) VALUES
  (10401, 'SYSSPIDERSITERUN', 'RUNKEY', '编号', 0, 50, 0, '<ROOT><PrimaryFlag>1</PrimaryFlag></ROOT>'),
  (10402, 'SYSSPIDERSITERUN', 'SITEID', '站点', 2, 0, 1, '<ROOT><IndexFlag>1</IndexFlag></ROOT>'),
  (10403, 'SYSSPIDERSITERUN', 'RUNNERCODE', '采集进程', 0, 40, 2, ''),
  (10404, 'SYSSPIDERSITERUN', 'STARTTIME', '开始时间', 0, 30, 3, '');

UPDATE SYSAPPPARAM SET PARAMVALUE = '1.7' WHERE PARAMID = 1 AND PARAMNAME = 'APPVERSION' AND
  PARAMVALUE IN ('1.2', '1.3', '1.4', '1.5', '1.6');
