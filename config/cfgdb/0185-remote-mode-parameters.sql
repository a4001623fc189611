-- 系统参数 on a client of the communication server ("AppDBConnMthd" 1) listed the client's own
-- application-database settings (engine kind, file, host, port, database, user, password,
-- character set, connection string), which such a client never uses: the server's settings are
-- the ones that apply. The parameter grid leaves those rows of the group "AppDB" out while the
-- stored "AppDBConnMthd" is 1, and keeps "AppDBConnMthd" itself and the remote settings.
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

UPDATE SYSDBGRID SET
  GRIDSQL = 'SELECT PARAMID, PARAMNAME, PARAMVALUE FROM SYSAPPPARAM WHERE PARAMTYPE=1 AND GROUPFLAG=0 '
    || 'AND NOT (PARENTID = 101 AND PARAMNAME <> ''AppDBConnMthd'' AND EXISTS (SELECT 1 FROM SYSAPPPARAM m '
    || 'WHERE m.PARAMNAME = ''AppDBConnMthd'' AND m.PARAMTYPE = 1 AND TRIM(m.PARAMVALUE) = ''1'')) '
    || 'ORDER BY (SELECT g.PARAMORDER FROM SYSAPPPARAM g WHERE g.PARAMID = SYSAPPPARAM.PARENTID), PARENTID, '
    || 'PARAMORDER, PARAMID'
  WHERE DBGRIDID = 5003;
