-- Reading gathered records. The read view under a sheet's grid showed a record's pictures from the
-- site, not from the copies the gathering saved: before it reads the chosen record it loads the
-- record's attachment addresses (act instance 10850, `CallLoadHtmlImageURLMap` of the read view),
-- so an image or link whose file was downloaded shows the local file (a file kept in the database
-- fetched into apptmp/readview). The record grids (template
-- grid 3001) read their records on the grid's worker ("LoadInThread"), so a big sheet's first read,
-- a search and a filter no longer stop the window.
-- Ids 10850-10899. Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

INSERT OR REPLACE INTO SYSACT(SYSACTID, SYSACTNAME, ACTTYPE, DLLNAME, INTERFACENAME, FUNNAME,
  PARAINNAMESTR, PUBVARNAMESTR, PUBACTNAMESTR, RESID) VALUES
  (10850, '载入记录附件地址', 0, '', 'GUID_HTMLREADVIEWWND', 'CallLoadHtmlImageURLMap', '', '', '', 0);

INSERT OR REPLACE INTO SYSACTINST(ACTINSID, SYSACTID, INSTNAME, POWERID, PARAMSTR, EXECMODE) VALUES
  (10850, 10850, '载入记录附件地址', 2, '<PARAMS><PAM_FIXHTMLIMAGESQL>SELECT ATTID,SAVEPATH,FILEURL,SAVEMODE,DOWNLOADFLAG FROM SYSATTACHMENT WHERE SHEETID=@SHEETID@ AND RECORDID=@PAM_RESINSTID@</PAM_FIXHTMLIMAGESQL><PAM_FIXIMAGESQLEXEPOS>1</PAM_FIXIMAGESQLEXEPOS></PARAMS>', 0);

-- A chosen record (message 3001) and a saved one (message 3002) load the addresses first.
UPDATE SYSMSGDEALER SET DEALACTINSIDSTR = '10850,3010' WHERE MSGDEALERID IN (3001, 3006)
  AND DEALACTINSIDSTR = '3010';

UPDATE SYSDBGRID SET GRIDPROP = REPLACE(GRIDPROP, '</ROOT>', '<LoadInThread>1</LoadInThread></ROOT>')
  WHERE DBGRIDID = 3001 AND GRIDPROP NOT LIKE '%<LoadInThread>%';
