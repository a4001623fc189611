-- The card dialog's own actions as acts (a card runs them itself; their InterfaceName is the card
-- window kind "GUID_CARDDIALOGWND" of the GUI module) and the buttons of the platform's cards: the
-- user, role, password and parameter cards save or act and then close, and each can be cancelled.
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

INSERT OR REPLACE INTO SYSACT(SYSACTID, SYSACTNAME, ACTTYPE, DLLNAME, INTERFACENAME, FUNNAME, PARAINNAMESTR,
  PUBVARNAMESTR, PUBACTNAMESTR, RESID) VALUES
  (63, '卡片确定', 1, '', 'GUID_CARDDIALOGWND', 'CallDialogOnOK', '', '', '', 0),
  (64, '卡片取消', 1, '', 'GUID_CARDDIALOGWND', 'CallDialogOnCancel', '', '', '', 0),
  (65, '保存卡片记录', 1, '', 'GUID_CARDDIALOGWND', 'CallSaveResRecord', '', '', '', 0);

-- 160 and 161 close any card; 162 saves a parameter (power 9).
INSERT OR REPLACE INTO SYSACTINST(ACTINSID, SYSACTID, INSTNAME, POWERID, PARAMSTR, EXECMODE) VALUES
  (160, 63, '确定', 0, '<PARAMS></PARAMS>', 0),
  (161, 64, '取消', 0, '<PARAMS></PARAMS>', 0),
  (162, 65, '保存参数', 9, '<PARAMS></PARAMS>', 0);

-- The user card registers the user and closes; the role card authorises; the password card checks,
-- changes and closes; the parameter card saves its row and closes. Every card has 取消.
INSERT OR REPLACE INTO SysCardField(FIELDID, SYSCARDID, FIELDNAME, Caption, InputType, ReadOnly, IsNotNull,
  Top, Left, Width, Height, DISPORDER, FieldProp) VALUES
  (5004, 5001, 'REGISTER', '保存', 110, 0, 0, 140, 140, 90, 30, 4, '<PROPS><BN_CLICKED>110,160</BN_CLICKED></PROPS>'),
  (5005, 5001, 'CANCEL', '取消', 110, 0, 0, 140, 240, 90, 30, 5, '<PROPS><BN_CLICKED>161</BN_CLICKED></PROPS>'),
  (5013, 5002, 'AUTHORIZE', '授权...', 110, 0, 0, 100, 140, 90, 30, 3,
   '<PROPS><BN_CLICKED>111</BN_CLICKED></PROPS>'),
  (5014, 5002, 'CANCEL', '关闭', 110, 0, 0, 100, 240, 90, 30, 4, '<PROPS><BN_CLICKED>161</BN_CLICKED></PROPS>'),
  (5024, 5003, 'CHANGE', '确定', 110, 0, 0, 140, 140, 90, 30, 4, '<PROPS><BN_CLICKED>106,105,160</BN_CLICKED></PROPS>'),
  (5025, 5003, 'CANCEL', '取消', 110, 0, 0, 140, 240, 90, 30, 5, '<PROPS><BN_CLICKED>161</BN_CLICKED></PROPS>'),
  (5033, 5004, 'SAVE', '保存', 110, 0, 0, 100, 200, 90, 30, 3, '<PROPS><BN_CLICKED>162,160</BN_CLICKED></PROPS>'),
  (5034, 5004, 'CANCEL', '取消', 110, 0, 0, 100, 300, 90, 30, 4, '<PROPS><BN_CLICKED>161</BN_CLICKED></PROPS>');

-- The parameter card's template (RES_SYSAPPPARAM, configuration database) gets its key, so that
-- its save finds the row; the table stays out of the application database.
INSERT OR REPLACE INTO SYSTABLEDICT(SYSTABLEID, TABLENAME, TABLECHNNAME, KEYFIELDNAME, TABLEVERSION,
  ENBLEPUBFLAG, CHECKVERFLAG) VALUES
  (5004, 'SYSAPPPARAM', '系统参数', 'PARAMID', '1.0', 0, 0);
INSERT OR REPLACE INTO SysFieldDict(FIELDID, TABLENAME, FIELDNAME, FIELDCHNNAME, FIELDTYPE, FIELDLEN,
  TABLEORDER, FIELDPROP) VALUES
  (5001, 'SYSAPPPARAM', 'PARAMID', '编号', 2, 0, 0, '<ROOT><PrimaryFlag>1</PrimaryFlag></ROOT>'),
  (5002, 'SYSAPPPARAM', 'PARAMNAME', '参数', 0, 50, 1, '<ROOT><TitleFlag>1</TitleFlag></ROOT>'),
  (5003, 'SYSAPPPARAM', 'PARAMVALUE', '值', 0, 200, 2, '');
