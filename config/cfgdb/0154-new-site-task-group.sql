-- The tasks pane's 新建站点 through the main frame, as its 网站新闻站点 (7010): the pane knows no
-- group, so the wizard got none and the new site was filed under no group whatever the tree
-- showed; the main frame hands it the group chosen in the tree ("SPIDERITEMID").
-- Ids 10450-10499. Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

INSERT OR REPLACE INTO SYSACTINST(ACTINSID, SYSACTID, INSTNAME, POWERID, PARAMSTR, EXECMODE) VALUES
  (10450, 3018, '新建站点(主窗口)', 4, '<PARAMS><PAM_LOADACTINSTMETHOD>1</PAM_LOADACTINSTMETHOD><PAM_ACTINSTIDS>1010</PAM_ACTINSTIDS><PAM_RUNINMAINFRAME>1</PAM_RUNINMAINFRAME></PARAMS>', 0);
UPDATE SysCardField SET FieldProp = '<PROPS><APPEARANCE>1</APPEARANCE><NORMALIMAGE>1000</NORMALIMAGE><BN_CLICKED>10450</BN_CLICKED></PROPS>'
  WHERE FIELDID = 1121 AND SYSCARDID = 1003;
