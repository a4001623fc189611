-- The desks a user works at now: two programs of one user on one application database shared the
-- user's on-line mark (SYSUSER.ONLINEFLAG), so the first to log out cleared it while the other still
-- worked, and a killed program left its user on line for good. Each program logged on to the
-- application database in process keeps a row of its own in SYSUSERDESK (DESKKEY the program's
-- code: the machine and the application folder) naming its user, tells it at least once a minute
-- (BEATTIME, UTC "2026-12-18T03:04:05Z"), and deletes it at the logout or when it leaves the
-- database for another; a row untold for ten minutes is of a program gone. ONLINEFLAG stays the
-- mark the user grid and older programs read: it goes to 0 only while no fresh row names the user.
-- Made in the application database by its upgrade; "APPVERSION" goes to 1.11 from any version an
-- earlier script shipped (a value the user set stays), so that a database made before gets it.
-- Ids 13010-13019. Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

INSERT OR REPLACE INTO SYSRESTEMPL(SYSRESID, SYSRESCODE, SYSRESNAME, TABLENAME, SYSRESTYPE) VALUES
  (13010, 'RES_SYSUSERDESK', '用户在线桌面', 'SYSUSERDESK', 0);

INSERT OR REPLACE INTO SYSTABLEDICT(SYSTABLEID, TABLENAME, TABLECHNNAME, KEYFIELDNAME, TABLEVERSION,
  ENBLEPUBFLAG, CHECKVERFLAG) VALUES
  (13010, 'SYSUSERDESK', '用户在线桌面', 'DESKKEY', '1.0', 1, 1);

-- Field types: 0 text, 2 integer.
INSERT OR REPLACE INTO SysFieldDict(FIELDID, TABLENAME, FIELDNAME, FIELDCHNNAME, FIELDTYPE, FIELDLEN,
  TABLEORDER, FIELDPROP) VALUES
  (13011, 'SYSUSERDESK', 'DESKKEY', '桌面', 0, 50, 0, '<ROOT><PrimaryFlag>1</PrimaryFlag></ROOT>'),
  (13012, 'SYSUSERDESK', 'USERID', '用户', 2, 0, 1, '<ROOT><IndexFlag>1</IndexFlag></ROOT>'),
  (13013, 'SYSUSERDESK', 'BEATTIME', '最后心跳', 0, 30, 2, '');

UPDATE SYSAPPPARAM SET PARAMVALUE = '1.11' WHERE PARAMID = 1 AND PARAMNAME = 'APPVERSION' AND
  PARAMVALUE IN ('1.2', '1.3', '1.4', '1.5', '1.6', '1.7', '1.8', '1.9', '1.10');
