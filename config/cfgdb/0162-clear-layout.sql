-- 工具 → 清除窗口布局 deleted the stored window layouts, but the windows stored theirs again when
-- they closed, so the next start opened with the same layout, and the user was told nothing. It runs
-- the metadata object's own clear (act 10621), after which nothing is stored before the next start,
-- and says so (10622).
-- Ids 10620-10629. Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

INSERT OR REPLACE INTO SYSACT(SYSACTID, SYSACTNAME, ACTTYPE, DLLNAME, INTERFACENAME, FUNNAME, PARAINNAMESTR,
  PUBVARNAMESTR, PUBACTNAMESTR, RESID) VALUES
  (10621, '清除窗口布局', 1, '', 'GUID_OVCOMCLIENTMOD', 'CallClearUserGUIConfig', '', '', '', 0);

UPDATE SYSACTINST SET SYSACTID = 10621, PARAMSTR = '<PARAMS></PARAMS>' WHERE ACTINSID = 116;

INSERT OR REPLACE INTO SYSACTINST(ACTINSID, SYSACTID, INSTNAME, POWERID, PARAMSTR, EXECMODE) VALUES
  (10622, 10, '窗口布局已清除', 0, '<PARAMS><PAM_AUTOCLOSE>1</PAM_AUTOCLOSE><PAM_AUTOCLOSESECOND>5</PAM_AUTOCLOSESECOND><PAM_SHOWMESSAGETEXT>窗口布局已清除，程序下次启动时使用默认布局</PAM_SHOWMESSAGETEXT></PARAMS>', 0);

UPDATE SYSMENUNODE SET ACTINSIDS = '116,135,10622' WHERE MENUID = 1 AND NODEID = 68;
