-- 工具's 数据库连接 opens the connection dialog (act instance 150 in mode 0: engine kind, server,
-- port, database, user, password, character set or a connection string, or a database file), so
-- the application database can be put on a MySQL/MariaDB server; before, it only chose a SQLite
-- file. The ten settings of the application database are kept in "<name>.ini" (section AppDB,
-- the password DES-encrypted), so the database chosen there is the one the next start connects.
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

UPDATE SYSACTINST SET PARAMSTR = '<PARAMS><PAM_OPENDBCONNDLG>0</PAM_OPENDBCONNDLG></PARAMS>'
  WHERE ACTINSID = 150;

UPDATE SYSAPPPARAM SET PARAMOPEN = 1 WHERE PARAMID IN (102, 103);
INSERT OR IGNORE INTO SYSAPPPARAM(PARAMID, PARAMNAME, PARAMVALUE, PARAMTYPE, GROUPFLAG, PARENTID, PARAMORDER,
  PARAMOPEN, PARAMPROP) VALUES
  (7800, 'UseConnectionStr', '0', 1, 0, 101, 3, 1, ''),
  (7801, 'DBConnectionStr', '', 1, 0, 101, 3, 1, '<P><DATAENCRYPT>1</DATAENCRYPT></P>'),
  (7802, 'DBHost', '', 1, 0, 101, 4, 1, ''),
  (7803, 'DatabasePort', '', 1, 0, 101, 4, 1, ''),
  (7804, 'DatabaseName', '', 1, 0, 101, 4, 1, ''),
  (7805, 'DBUserName', '', 1, 0, 101, 5, 1, ''),
  (7806, 'DBUserPswd', '', 1, 0, 101, 5, 1, '<P><DATAENCRYPT>1</DATAENCRYPT></P>'),
  (7807, 'DBCharset', '', 1, 0, 101, 5, 1, '');
