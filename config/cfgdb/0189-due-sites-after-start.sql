-- A program started after its sites' times had passed gathered them only at the due-site timer's
-- first tick, "AUTOSPIDERINTERVAL" minutes after the start. A start-up dealer (11350) runs the
-- due-site act (1060, quiet when no site is due) once, 30 seconds after the start-up timer, while
-- "AUTOSPIDERTIMER" is 1: each site whose time has passed is gathered once, however many of its
-- times were missed, and a site a killed run left cut short goes on.
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

INSERT OR REPLACE INTO SYSTIMERDEALER(DEALERID, DEALERCODE, DEALERNAME, DEALORDER, TIMINGTYPE, ACTINSIDS,
  INTERVAL, STARTUPTIME, TIMERUNIT, ENABLECONTROL, ENABLEEXPRESS, TIMERPROP) VALUES
  (11350, 'AUTOSPIDERSTART', '启动后采集到期站点', 11, 1, '1060', '', '30', 0, 1, '@AUTOSPIDERTIMER@=1', '');
