-- A desk keeps the session its logon opened (SYSSESSION.SESSIONID; 0 for a local logon). Ending
-- the desk of a program gone cleared its user's on-line mark although the user was logged on
-- elsewhere through the service (a remote session, an older program): such a desk's session is now
-- closed with it, and the mark stays while the user has another open session. "APPVERSION" goes to
-- 1.12 from any version an earlier script shipped (a value the user set stays), so that a database
-- made before gets the column. Ids 13014. Run by COXConfigSeeder in one transaction; no BEGIN or
-- COMMIT here.

UPDATE SYSTABLEDICT SET TABLEVERSION = '1.1' WHERE SYSTABLEID = 13010 AND TABLENAME = 'SYSUSERDESK';

-- Field type 2: integer.
INSERT OR REPLACE INTO SysFieldDict(FIELDID, TABLENAME, FIELDNAME, FIELDCHNNAME, FIELDTYPE, FIELDLEN,
  TABLEORDER, FIELDPROP) VALUES
  (13014, 'SYSUSERDESK', 'SESSIONID', '登录会话', 2, 0, 3, '');

UPDATE SYSAPPPARAM SET PARAMVALUE = '1.12' WHERE PARAMID = 1 AND PARAMNAME = 'APPVERSION' AND
  PARAMVALUE IN ('1.2', '1.3', '1.4', '1.5', '1.6', '1.7', '1.8', '1.9', '1.10', '1.11');
