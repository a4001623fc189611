-- The channels under 采集站点 in the navigation tree of a client of the communication server
-- followed only this client's own changes: a channel another client deleted or renamed stayed as it
-- was until a restart (acting on it then opened an empty list or was refused). In remote mode
-- ("AppDBConnMthd" 1) the timer dealer 9750 sends "channels read again" (9750, act instance 9751)
-- every "CHANNELTREEREFRESHSEC" seconds (user parameter, 30; 0 stops it); the tree (1052) then
-- reads 采集站点 (node 1000) again and changes only what differs (9750: a deleted channel goes, a
-- renamed one shows its name, a new one is added), keeping the selection and what is expanded;
-- when the chosen channel went, 采集站点 is chosen.
-- Ids 9750-9799. Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

INSERT OR IGNORE INTO SYSAPPPARAM(PARAMID, PARAMNAME, PARAMVALUE, PARAMTYPE, GROUPFLAG, PARENTID, PARAMORDER,
  PARAMOPEN, PARAMPROP) VALUES
  (9750, 'CHANNELTREEREFRESHSEC', '30', 1, 0, 1000, 18, 0, '');

UPDATE SYSACT SET PARAINNAMESTR = 'PAM_GETNODEMETHOD;PAM_TREENODEID;PAM_FOLLOWCHANGES' WHERE SYSACTID = 6204;

INSERT OR REPLACE INTO SYSACTMSG(ACTMSGID, MSGNAME, SYSACTID, SENDTYPE, DESTIP) VALUES
  (9750, '频道重读', 3006, 0, '');

INSERT OR REPLACE INTO SYSACTINST(ACTINSID, SYSACTID, INSTNAME, POWERID, PARAMSTR, EXECMODE) VALUES
  (9750, 6204, '跟随频道变化', 0, '<PARAMS><PAM_GETNODEMETHOD>2</PAM_GETNODEMETHOD><PAM_TREENODEID>1000</PAM_TREENODEID><PAM_FOLLOWCHANGES>1</PAM_FOLLOWCHANGES></PARAMS>', 0),
  (9751, 3006, '频道重读', 0, '<PARAMS><PAM_ACTMSGID>9750</PAM_ACTMSGID></PARAMS>', 0);

DELETE FROM SYSMSGDEALER WHERE MSGDEALERID = 9750;
INSERT INTO SYSMSGDEALER(MSGDEALERID, SRCACTINSID, ACTMSGID, ACTTYPE, DSTACTINSID, DEALACTINSIDSTR, EXEORDER)
  VALUES (9750, 9751, 9750, 0, 1052, '9750', 1);

INSERT OR REPLACE INTO SYSTIMERDEALER(DEALERID, DEALERCODE, DEALERNAME, DEALORDER, TIMINGTYPE, ACTINSIDS,
  INTERVAL, STARTUPTIME, TIMERUNIT, ENABLECONTROL, ENABLEEXPRESS, TIMERPROP) VALUES
  (9750, 'CHANNELTREEREFRESH', '刷新频道', 22, 0, '9751', '@CHANNELTREEREFRESHSEC@', '', 0, 1,
   '@AppDBConnMthd@=1', '');
