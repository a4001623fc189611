-- A sheet another client of the communication server deleted stayed under 采集数据 in this client's
-- navigation tree and in its 表单管理 list until a restart: "sheets changed" (3005) reaches only the
-- client that deleted it. In remote mode ("AppDBConnMthd" 1) the timer dealer 11381 sends "sheets
-- read again" (11381, act instance 11382) every "SHEETTREEREFRESHSEC" seconds (user parameter, 30;
-- 0 stops it): the tree (1052) reads 采集数据 (node 3001) again changing only what differs (11381: a
-- deleted sheet goes, a renamed one shows its name, a new one is added), keeping the selection and
-- what is expanded, and 表单管理 (3052) reads its sheet list again (3063), keeping the chosen rows.
-- Ids 11381-11390. Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

INSERT OR IGNORE INTO SYSAPPPARAM(PARAMID, PARAMNAME, PARAMVALUE, PARAMTYPE, GROUPFLAG, PARENTID, PARAMORDER,
  PARAMOPEN, PARAMPROP) VALUES
  (11381, 'SHEETTREEREFRESHSEC', '30', 1, 0, 1000, 19, 0, '');

INSERT OR REPLACE INTO SYSACTMSG(ACTMSGID, MSGNAME, SYSACTID, SENDTYPE, DESTIP) VALUES
  (11381, '表单重读', 3006, 0, '');

INSERT OR REPLACE INTO SYSACTINST(ACTINSID, SYSACTID, INSTNAME, POWERID, PARAMSTR, EXECMODE) VALUES
  (11381, 6204, '跟随表单变化', 0, '<PARAMS><PAM_GETNODEMETHOD>2</PAM_GETNODEMETHOD><PAM_TREENODEID>3001</PAM_TREENODEID><PAM_FOLLOWCHANGES>1</PAM_FOLLOWCHANGES></PARAMS>', 0),
  (11382, 3006, '表单重读', 0, '<PARAMS><PAM_ACTMSGID>11381</PAM_ACTMSGID></PARAMS>', 0);

DELETE FROM SYSMSGDEALER WHERE MSGDEALERID BETWEEN 11381 AND 11382;
INSERT INTO SYSMSGDEALER(MSGDEALERID, SRCACTINSID, ACTMSGID, ACTTYPE, DSTACTINSID, DEALACTINSIDSTR, EXEORDER) VALUES
  (11381, 11382, 11381, 0, 1052, '11381', 1),
  (11382, 11382, 11381, 0, 3052, '3063', 2);

INSERT OR REPLACE INTO SYSTIMERDEALER(DEALERID, DEALERCODE, DEALERNAME, DEALORDER, TIMINGTYPE, ACTINSIDS,
  INTERVAL, STARTUPTIME, TIMERUNIT, ENABLECONTROL, ENABLEEXPRESS, TIMERPROP) VALUES
  (11381, 'SHEETTREEREFRESH', '刷新表单', 23, 0, '11382', '@SHEETTREEREFRESHSEC@', '', 0, 1,
   '@AppDBConnMthd@=1', '');
