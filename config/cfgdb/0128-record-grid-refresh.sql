-- The record pages of a client of the communication server follow the records other clients
-- gather, change or delete: they read again only after a run of their own or on 全部, so another
-- client's new record did not show and a deleted one stayed. In remote mode ("AppDBConnMthd" 1)
-- the timer dealer 9300 sends "records gathered" (7700) every "RECORDGRIDREFRESHSEC" seconds (user
-- parameter, 30; 0 stops it): the record and attachment grids read their page again, keeping
-- their search and chosen rows, and a grid whose cell is being edited reads once the edit ends.
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

INSERT OR IGNORE INTO SYSAPPPARAM(PARAMID, PARAMNAME, PARAMVALUE, PARAMTYPE, GROUPFLAG, PARENTID, PARAMORDER,
  PARAMOPEN, PARAMPROP) VALUES
  (9300, 'RECORDGRIDREFRESHSEC', '30', 1, 0, 1000, 17, 0, '');

INSERT OR REPLACE INTO SYSTIMERDEALER(DEALERID, DEALERCODE, DEALERNAME, DEALORDER, TIMINGTYPE, ACTINSIDS,
  INTERVAL, STARTUPTIME, TIMERUNIT, ENABLECONTROL, ENABLEEXPRESS, TIMERPROP) VALUES
  (9300, 'RECORDGRIDREFRESH', '刷新记录列表', 21, 0, '7700', '@RECORDGRIDREFRESHSEC@', '', 0, 1,
   '@AppDBConnMthd@=1', '');
