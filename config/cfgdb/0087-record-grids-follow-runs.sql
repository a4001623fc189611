-- An open record page shows what a run gathered: a site's end (the spider module's event
-- PAM_ONSPIDER_SITEEND) also sends "records gathered" (message 7700, act instance 7700), dealt
-- to the record grids (3004) and the attachment grids (3006), which read their rows again (3063)
-- keeping their page, search and chosen rows. Without it the page showed the records of when it
-- was opened until 全部 was pressed.
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

INSERT OR REPLACE INTO SYSACTMSG(ACTMSGID, MSGNAME, SYSACTID, SENDTYPE, DESTIP) VALUES
  (7700, '记录已采集', 3006, 0, '');
INSERT OR REPLACE INTO SYSACTINST(ACTINSID, SYSACTID, INSTNAME, POWERID, PARAMSTR, EXECMODE) VALUES
  (7700, 3006, '记录已采集', 0, '<PARAMS><PAM_ACTMSGID>7700</PAM_ACTMSGID></PARAMS>', 0);
DELETE FROM SYSMSGDEALER WHERE MSGDEALERID BETWEEN 7700 AND 7701;
INSERT INTO SYSMSGDEALER(MSGDEALERID, SRCACTINSID, ACTMSGID, ACTTYPE, DSTACTINSID, DEALACTINSIDSTR, EXEORDER)
  VALUES
  (7700, 7700, 7700, 0, 3004, '3063', 1),
  (7701, 7700, 7700, 0, 3006, '3063', 2);

UPDATE SYSACTINST SET PARAMSTR = replace(PARAMSTR,
    '<PAM_ONSPIDER_SITEEND>1100,1061</PAM_ONSPIDER_SITEEND>',
    '<PAM_ONSPIDER_SITEEND>1100,1061,7700</PAM_ONSPIDER_SITEEND>')
  WHERE ACTINSID = 1000;
