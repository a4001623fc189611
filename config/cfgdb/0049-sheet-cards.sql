-- The 新建表单 and 新建字段 cards close after they made the sheet or the field, and each has 取消
-- (they had no way out but making something); the sheet grid of 表单管理 (3052) and the field grid
-- of a sheet (3054) read their rows again after a new sheet (message 3005) or field (3006). The
-- 新建字段 card takes its sheet from the field grid it was opened from (it answered
-- "没有待创建字段的表单" for every field).
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

INSERT OR REPLACE INTO SYSACTMSG(ACTMSGID, MSGNAME, SYSACTID, SENDTYPE, DESTIP) VALUES
  (3005, '表单已改变', 3006, 0, ''),
  (3006, '字段已改变', 3006, 0, '');
INSERT OR REPLACE INTO SYSACTINST(ACTINSID, SYSACTID, INSTNAME, POWERID, PARAMSTR, EXECMODE) VALUES
  (3044, 3001, '新建字段卡片', 7, '<PARAMS><PAM_SYSCARDID>3004</PAM_SYSCARDID><PAM_CREATEFLAG>16</PAM_CREATEFLAG><SHEETID>@SHEETID@</SHEETID><PAM_PRESETVALUES>&lt;SHEETID&gt;@SHEETID@&lt;/SHEETID&gt;</PAM_PRESETVALUES></PARAMS>', 0),
  (3081, 3006, '表单已改变', 0, '<PARAMS><PAM_ACTMSGID>3005</PAM_ACTMSGID></PARAMS>', 0),
  (3082, 3006, '字段已改变', 0, '<PARAMS><PAM_ACTMSGID>3006</PAM_ACTMSGID></PARAMS>', 0);
DELETE FROM SYSMSGDEALER WHERE MSGDEALERID IN (3008, 3009);
INSERT INTO SYSMSGDEALER(MSGDEALERID, SRCACTINSID, ACTMSGID, ACTTYPE, DSTACTINSID, DEALACTINSIDSTR, EXEORDER)
  VALUES (3008, 3081, 3005, 0, 3052, '3063', 1),
         (3009, 3082, 3006, 0, 3054, '3063', 1);

INSERT OR REPLACE INTO SysCardField(FIELDID, SYSCARDID, DISPORDER, FIELDNAME, FIELDPROP) VALUES
  (3361, 3003, 5, 'OK', '<ROOT><InputType>110</InputType><Left>164</Left><Top>92</Top><Width>90</Width><Height>30</Height><Caption>创建</Caption><BN_CLICKED>3042,3081,160</BN_CLICKED></ROOT>'),
  (3362, 3003, 6, 'CANCEL', '<ROOT><InputType>110</InputType><Left>264</Left><Top>92</Top><Width>90</Width><Height>30</Height><Caption>取消</Caption><BN_CLICKED>161</BN_CLICKED></ROOT>'),
  (3391, 3004, 9, 'OK', '<ROOT><InputType>110</InputType><Left>164</Left><Top>160</Top><Width>90</Width><Height>30</Height><Caption>添加</Caption><BN_CLICKED>3045,3082,160</BN_CLICKED></ROOT>'),
  (3392, 3004, 10, 'CANCEL', '<ROOT><InputType>110</InputType><Left>264</Left><Top>160</Top><Width>90</Width><Height>30</Height><Caption>取消</Caption><BN_CLICKED>161</BN_CLICKED></ROOT>');

-- The sheet grid's menu makes a new sheet too, so that the grid it was opened from follows.
INSERT OR REPLACE INTO SYSMENUNODE(NODEID, MENUID, PARENTID, NODETYPE, NODECODE, NODENAME, NODETIP, ACTINSIDS,
  VISIBLE, NODEORDER, LEGENDID, POWERID) VALUES
  (8, 3004, 0, 0, 'ID_SHEET_NEW', '新建表单...', '', '3041', 1, 0, 0, 7);
