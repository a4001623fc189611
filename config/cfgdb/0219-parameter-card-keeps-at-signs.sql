-- The parameter card's 保存 set the running program's value with every "@...@" in it emptied as a
-- macro: "http://user@mail:pass/word@host/..." in POSTPUBLISHURL became "http://userhost/..."
-- until a restart. Act instance 6800 takes the row's value as written.
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

UPDATE SYSACTINST SET PARAMSTR = '<PARAMS><PAM_APPUSERPARAMS>&lt;@PARAMNAME@&gt;@PARAMVALUE@&lt;/@PARAMNAME@&gt;</PAM_APPUSERPARAMS><PAM_NEEDCALCPARAMVAL>0</PAM_NEEDCALCPARAMVAL><PAM_VALUESASWRITTEN>1</PAM_VALUESASWRITTEN></PARAMS>'
  WHERE ACTINSID = 6800;
