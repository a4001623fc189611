-- The site grid of a client of the communication server follows the sites other clients make,
-- change or delete: it read the sites once and showed another client's new site only after a
-- restart. In remote mode ("AppDBConnMthd" 1) the timer dealer 6401 sends "sites changed" (1061)
-- every "SITEGRIDREFRESHSEC" seconds (user parameter, 30; 0 stops it), so the grid reads again
-- and keeps the chosen rows; the site grid's menu has 刷新 for reading again at once, in either
-- mode.
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

INSERT OR IGNORE INTO SYSAPPPARAM(PARAMID, PARAMNAME, PARAMVALUE, PARAMTYPE, GROUPFLAG, PARENTID, PARAMORDER,
  PARAMOPEN, PARAMPROP) VALUES
  (6401, 'SITEGRIDREFRESHSEC', '30', 1, 0, 1000, 16, 0, '');

INSERT OR REPLACE INTO SYSTIMERDEALER(DEALERID, DEALERCODE, DEALERNAME, DEALORDER, TIMINGTYPE, ACTINSIDS,
  INTERVAL, STARTUPTIME, TIMERUNIT, ENABLECONTROL, ENABLEEXPRESS, TIMERPROP) VALUES
  (6401, 'SITEGRIDREFRESH', '刷新站点列表', 20, 0, '1061', '@SITEGRIDREFRESHSEC@', '', 0, 1,
   '@AppDBConnMthd@=1', '');

INSERT OR REPLACE INTO SYSMENUNODE(NODEID, MENUID, PARENTID, NODETYPE, NODECODE, NODENAME, NODETIP, ACTINSIDS,
  VISIBLE, NODEORDER, LEGENDID, POWERID, BASICCOMMAND, LANGUAGEMENU) VALUES
  (6401, 1000, 0, 1, '', '', '', '', 1, 14, 0, 0, 0, 0),
  (6402, 1000, 0, 0, '', '刷新(&F)', '重新读取站点列表', '1061', 1, 15, 0, 0, 0, 0);
