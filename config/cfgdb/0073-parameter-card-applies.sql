-- The parameter card's 保存 wrote the row but the running program kept the old value until a
-- restart, so 定时采集 ("AUTOSPIDERTIMER" 1) could not be switched on from the windows. 保存 now
-- also sets the user parameter of the row (act instance 6800) and arms or stops the interval timers
-- again (6801): the due-site timer starts, stops or takes its new "AUTOSPIDERINTERVAL" at once.
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

INSERT OR REPLACE INTO SYSACTINST(ACTINSID, SYSACTID, INSTNAME, POWERID, PARAMSTR, EXECMODE) VALUES
  (6800, 26, '应用参数', 9, '<PARAMS><PAM_APPUSERPARAMS>&lt;@PARAMNAME@&gt;@PARAMVALUE@&lt;/@PARAMNAME@&gt;</PAM_APPUSERPARAMS><PAM_NEEDCALCPARAMVAL>0</PAM_NEEDCALCPARAMVAL></PARAMS>', 0),
  (6801, 18, '重置定时任务', 0, '<PARAMS></PARAMS>', 0);

UPDATE SysCardField SET FieldProp = '<PROPS><BN_CLICKED>162,6800,6801,170,160</BN_CLICKED></PROPS>'
  WHERE FIELDID = 5033;
