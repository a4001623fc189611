-- A client of the communication server says in the status bar's text pane that the server cannot
-- be reached, once, when its first call fails; the rows its lists show stay. When a call is
-- answered again the pane says 就绪 (40) and the site grid reads the sites again (1061). The
-- transport runs the act instances its system parameters name.
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

INSERT OR REPLACE INTO SYSACTINST(ACTINSID, SYSACTID, INSTNAME, POWERID, PARAMSTR, EXECMODE) VALUES
  (8700, 9, '通信服务器无法连接', 0, '<PARAMS><PAM_STATUSBARPANEID>1</PAM_STATUSBARPANEID><PAM_STATUSBARPANETEXT>无法连接通信服务器，列表显示的是上次读取的数据</PAM_STATUSBARPANETEXT></PARAMS>', 0);

INSERT OR IGNORE INTO SYSAPPPARAM(PARAMID, PARAMNAME, PARAMVALUE, PARAMTYPE, GROUPFLAG, PARENTID, PARAMORDER,
  PARAMOPEN, PARAMPROP) VALUES
  (8700, 'RMTOUTAGEACTINSTIDS', '8700', 0, 0, 0, 0, 0, ''),
  (8701, 'RMTREACHEDACTINSTIDS', '40,1061', 0, 0, 0, 0, 0, '');
