-- The platform's parameters, module and actions: the start-up and logon parameters, the remote
-- transport's defaults and its module, an act for every action of the main frame, the
-- communication client (files, attachments, SQL, users, roles and permissions) and the
-- database-management server module, their act instances, and the menu items of 文件, 视图, 工具
-- and 帮助 that run them.
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

-- System parameters (type 0).
INSERT OR IGNORE INTO SYSAPPPARAM(PARAMID, PARAMNAME, PARAMVALUE, PARAMTYPE, GROUPFLAG, PARENTID, PARAMORDER,
  PARAMOPEN, PARAMPROP) VALUES
  (15, 'APPPOWERVERSION', '1', 0, 0, 0, 0, 0, ''),
  (16, 'SHOWLOGONDIALOG', '1', 0, 0, 0, 0, 0, ''),
  (17, 'LOGONDIALOG', '109', 0, 0, 0, 0, 0, ''),
  (18, 'SHOWSPLASHWND', '0', 0, 0, 0, 0, 0, ''),
  (20, 'RMTSERVICES', 'GUID_OVSQLICESERVER,GUID_POWERICESERVER,GUID_FILETRANSICESVR,GUID_SPIDERICESERVER',
   0, 0, 0, 0, 0, ''),
  -- The communication server's side of the transport.
  (21, 'RMTSERVERHOST', '127.0.0.1', 0, 0, 0, 0, 0, ''),
  (22, 'RMTSERVERPORT', '10860', 0, 0, 0, 0, 0, ''),
  (23, 'RMTUSETLS', '0', 0, 0, 0, 0, 0, ''),
  (24, 'RMTALLOWPLAINTCP', '0', 0, 0, 0, 0, 0, ''),
  (25, 'RMTTLSCAFILE', '', 0, 0, 0, 0, 0, ''),
  (26, 'RMTTLSCERTFILE', '', 0, 0, 0, 0, 0, ''),
  (27, 'RMTTLSKEYFILE', '', 0, 0, 0, 0, 0, ''),
  (28, 'RMTTLSVERIFYCLIENT', '0', 0, 0, 0, 0, 0, ''),
  (29, 'RMTSERVERTHREADS', '16', 0, 0, 0, 0, 0, ''),
  (30, 'RMTLOGONFAILLIMIT', '5', 0, 0, 0, 0, 0, ''),
  (31, 'RMTSESSIONIDLEHOURS', '24', 0, 0, 0, 0, 0, '');

-- User parameters (type 1): how the application database is reached, and the client's side of
-- the transport (used with "AppDBConnMthd" 1).
INSERT OR IGNORE INTO SYSAPPPARAM(PARAMID, PARAMNAME, PARAMVALUE, PARAMTYPE, GROUPFLAG, PARENTID, PARAMORDER,
  PARAMOPEN, PARAMPROP) VALUES
  (108, 'AppDBConnMthd', '0', 1, 0, 101, 6, 0, ''),
  (110, 'RMT', '', 1, 1, 0, 10, 0, ''),
  (111, 'RMTSERVERHOST', '127.0.0.1', 1, 0, 110, 11, 0, ''),
  (112, 'RMTSERVERPORT', '10860', 1, 0, 110, 12, 0, ''),
  (113, 'RMTUSETLS', '0', 1, 0, 110, 13, 0, ''),
  (114, 'RMTALLOWPLAINTCP', '0', 1, 0, 110, 14, 0, ''),
  (115, 'RMTTLSCAFILE', '', 1, 0, 110, 15, 0, ''),
  (116, 'RMTTLSCERTFILE', '', 1, 0, 110, 16, 0, ''),
  (117, 'RMTTLSKEYFILE', '', 1, 0, 110, 17, 0, ''),
  (118, 'RMTCONNECTTIMEOUTMS', '5000', 1, 0, 110, 18, 0, ''),
  (119, 'RMTCALLTIMEOUTMS', '120000', 1, 0, 110, 19, 0, ''),
  (120, 'RMTIDLECLOSESEC', '300', 1, 0, 110, 20, 0, ''),
  (121, 'RMTMSGSIZEMAXKB', '32768', 1, 0, 110, 21, 0, ''),
  (122, 'RMTRETRYINTERVALS', '0 500 2000', 1, 0, 110, 22, 0, '');

-- The remote transport, loaded after the core modules.
INSERT OR REPLACE INTO SYSAPPMODULE(MODULEID, DLLNAME) VALUES(1, 'OvIceComMod');

-- Acts of the main frame's functions (with those of the main-window script).
INSERT OR REPLACE INTO SYSACT(SYSACTID, SYSACTNAME, ACTTYPE, DLLNAME, INTERFACENAME, FUNNAME, PARAINNAMESTR,
  PUBVARNAMESTR, PUBACTNAMESTR, RESID) VALUES
  (15, '创建工具栏', 1, '', 'GUID_MAINFRAMEWND', 'CreateToolBar', 'PAM_TOOLBARID', '', '', 0),
  (16, '关闭所有窗口', 1, '', 'GUID_MAINFRAMEWND', 'CloseAllAppCells', '', '', '', 0),
  (17, '重新载入窗口', 1, '', 'GUID_MAINFRAMEWND', 'ReloadAllAppCells', '', '', '', 0),
  (18, '重置定时任务', 1, '', 'GUID_MAINFRAMEWND', 'CallResetAppTimerDealer', '', '', '', 0),
  (19, '状态栏颜色', 1, '', 'GUID_MAINFRAMEWND', 'CallSetStatusBarPaneColor', '', '', '', 0),
  (20, '状态栏图标', 1, '', 'GUID_MAINFRAMEWND', 'CallSetStatusBarPaneLegend', '', '', '', 0),
  (21, '状态栏进度', 1, '', 'GUID_MAINFRAMEWND', 'CallSetStatusBarPaneProgress', '', '', '', 0),
  (22, '状态栏提示', 1, '', 'GUID_MAINFRAMEWND', 'CallSetStatusBarPaneTooltips', '', '', '', 0),
  (23, '状态栏动画', 1, '', 'GUID_MAINFRAMEWND', 'CallSetStatusBarPaneAnimate', '', '', '', 0),
  (24, '询问', 1, '', 'GUID_MAINFRAMEWND', 'MessageQuestionBox', '', '', '', 0),
  (25, '设置窗口上下文', 1, '', 'GUID_MAINFRAMEWND', 'CallSetMDIFrameContextValue', '', '', '', 0),
  (26, '设置用户参数', 1, '', 'GUID_MAINFRAMEWND', 'CallSetAppUserParam', '', '', '', 0),
  (27, '日志级别', 1, '', 'GUID_MAINFRAMEWND', 'CallSetAppLogLevel', '', '', '', 0);

-- Acts of the communication client: files and attachments, SQL, users, roles and permissions.
INSERT OR REPLACE INTO SYSACT(SYSACTID, SYSACTNAME, ACTTYPE, DLLNAME, INTERFACENAME, FUNNAME, PARAINNAMESTR,
  PUBVARNAMESTR, PUBACTNAMESTR, RESID) VALUES
  (30, '文件信息', 1, '', 'GUID_OVCOMCLIENTMOD', 'CallGetFileInfoFormFilePath', '', '', '', 0),
  (31, '附件类型', 1, '', 'GUID_OVCOMCLIENTMOD', 'CallGetRecordAttFileType', '', '', '', 0),
  (32, '附件存入数据库', 1, '', 'GUID_OVCOMCLIENTMOD', 'CallSaveAttFileToDatabase', '', '', '', 0),
  (33, '附件取出', 1, '', 'GUID_OVCOMCLIENTMOD', 'CallLoadAttFileFromDatabase', '', '', '', 0),
  (34, '附件删除', 1, '', 'GUID_OVCOMCLIENTMOD', 'CallDeleteFileFromDatabase', '', '', '', 0),
  (35, '执行SQL', 1, '', 'GUID_OVCOMCLIENTMOD', 'CallExecuteSQL', '', '', '', 0),
  (36, '新增记录', 1, '', 'GUID_OVCOMCLIENTMOD', 'CallAddTableRecord', '', '', '', 0),
  (37, '登录', 1, '', 'GUID_OVCOMCLIENTMOD', 'CallLogonAppServer', '', '', '', 0),
  (38, '注册用户', 1, '', 'GUID_OVCOMCLIENTMOD', 'CallRegisterAppUser', '', '', '', 0),
  (39, '修改密码', 1, '', 'GUID_OVCOMCLIENTMOD', 'CallChangeUserPassword', '', '', '', 0),
  (40, '注销', 1, '', 'GUID_OVCOMCLIENTMOD', 'CallLogoutAppServer', '', '', '', 0),
  (41, '角色授权', 1, '', 'GUID_OVCOMCLIENTMOD', 'CallAuthorizePowerTo', '', '', '', 0),
  (42, '分配角色', 1, '', 'GUID_OVCOMCLIENTMOD', 'CallAuthorizeUserRoleTo', '', '', '', 0),
  (43, '加入用户组', 1, '', 'GUID_OVCOMCLIENTMOD', 'CallAuthorizeUserGroupTo', '', '', '', 0),
  (44, '移除角色', 1, '', 'GUID_OVCOMCLIENTMOD', 'CallAssignRoleToUser', '', '', '', 0),
  (45, '绑定权限', 1, '', 'GUID_OVCOMCLIENTMOD', 'CallAttachResInsToPowerID', '', '', '', 0),
  (46, '运行脚本文件', 1, '', 'GUID_OVCOMCLIENTMOD', 'CallExecuteScript', '', '', '', 0);

-- Acts of the database-management module of the communication server.
INSERT OR REPLACE INTO SYSACT(SYSACTID, SYSACTNAME, ACTTYPE, DLLNAME, INTERFACENAME, FUNNAME, PARAINNAMESTR,
  PUBVARNAMESTR, PUBACTNAMESTR, RESID) VALUES
  (50, '连接数据库', 1, '', 'GUID_OVCOMSERVERMOD', 'CallConnectAppDatabase', '', '', '', 0),
  (51, '新建数据库', 1, '', 'GUID_OVCOMSERVERMOD', 'CallCreateAppDatabase', '', '', '', 0),
  (52, '新建数据表', 1, '', 'GUID_OVCOMSERVERMOD', 'CallCreateAppDBTable', '', '', '', 0),
  (53, '删除数据表', 1, '', 'GUID_OVCOMSERVERMOD', 'CallDropAppDBTable', '', '', '', 0),
  (54, '数据表改名', 1, '', 'GUID_OVCOMSERVERMOD', 'CallRenameAppDBTable', '', '', '', 0),
  (55, '新建字段', 1, '', 'GUID_OVCOMSERVERMOD', 'CallCreateTableField', '', '', '', 0),
  (56, '删除字段', 1, '', 'GUID_OVCOMSERVERMOD', 'CallDeleteTableField', '', '', '', 0),
  (57, '修改字段', 1, '', 'GUID_OVCOMSERVERMOD', 'CallAlterTableField', '', '', '', 0),
  (58, '压缩数据库', 1, '', 'GUID_OVCOMSERVERMOD', 'CallCompactAccessDBFile', '', '', '', 0),
  (59, '备份数据库', 1, '', 'GUID_OVCOMSERVERMOD', 'CallBackupAccessDBFile', '', '', '', 0);

-- Acts of the GUI module that the platform's pages and dialogs run.
INSERT OR REPLACE INTO SYSACT(SYSACTID, SYSACTNAME, ACTTYPE, DLLNAME, INTERFACENAME, FUNNAME, PARAINNAMESTR,
  PUBVARNAMESTR, PUBACTNAMESTR, RESID) VALUES
  (61, '卡片', 1, '', 'GUID_OVAPPGUIMODULE', 'CallAutoCard', 'PAM_SYSCARDID;PAM_CREATEFLAG', '', '', 0),
  (62, '密码确认', 1, '', 'GUID_OVAPPGUIMODULE', 'CallCheckPasswordIsSame', '', '', '', 0);

-- Act instances. The status bar at start (named by "InitActInstIDs"): pane 3 the user with its
-- tip, icon and colour, pane 2 an empty gathering bar.
INSERT OR REPLACE INTO SYSACTINST(ACTINSID, SYSACTID, INSTNAME, POWERID, PARAMSTR, EXECMODE) VALUES
  (41, 22, '用户提示', 0, '<PARAMS><PAM_STATUSBARPANEID>3</PAM_STATUSBARPANEID><PAM_STATUSBARPANETIPS>当前用户，双击修改密码</PAM_STATUSBARPANETIPS></PARAMS>', 0),
  (42, 20, '用户图标', 0, '<PARAMS><PAM_STATUSBARPANEID>3</PAM_STATUSBARPANEID><PAM_LEGENDID>5</PAM_LEGENDID></PARAMS>', 0),
  (43, 19, '用户颜色', 0, '<PARAMS><PAM_STATUSBARPANEID>3</PAM_STATUSBARPANEID><PAM_USETEXTCOLOR>1</PAM_USETEXTCOLOR><PAM_TEXTCOLOR>8388608</PAM_TEXTCOLOR></PARAMS>', 0),
  (44, 21, '采集进度', 0, '<PARAMS><PAM_STATUSBARPANEID>2</PAM_STATUSBARPANEID><PAM_PROGRESSACTION>0</PAM_PROGRESSACTION><PAM_PROGRESSRANGEMAX>100</PAM_PROGRESSRANGEMAX></PARAMS>', 0),
  (45, 23, '进度动画', 0, '<PARAMS><PAM_STATUSBARPANEID>2</PAM_STATUSBARPANEID></PARAMS>', 0);

-- The frame: tool bar 2 of the record pages, the windows, the timers, the log level.
INSERT OR REPLACE INTO SYSACTINST(ACTINSID, SYSACTID, INSTNAME, POWERID, PARAMSTR, EXECMODE) VALUES
  (100, 15, '记录工具栏', 0, '<PARAMS><PAM_TOOLBARID>2</PAM_TOOLBARID></PARAMS>', 0),
  (101, 16, '关闭所有窗口', 0, '', 0),
  (102, 17, '重新载入窗口', 0, '', 0),
  (103, 18, '重置定时任务', 0, '', 0),
  (130, 26, '日志: 错误', 0, '<PARAMS><PAM_APPUSERPARAMS>&lt;APPLOGLEVEL&gt;1&lt;/APPLOGLEVEL&gt;</PAM_APPUSERPARAMS></PARAMS>', 0),
  (131, 26, '日志: 警告', 0, '<PARAMS><PAM_APPUSERPARAMS>&lt;APPLOGLEVEL&gt;2&lt;/APPLOGLEVEL&gt;</PAM_APPUSERPARAMS></PARAMS>', 0),
  (132, 26, '日志: 信息', 0, '<PARAMS><PAM_APPUSERPARAMS>&lt;APPLOGLEVEL&gt;3&lt;/APPLOGLEVEL&gt;</PAM_APPUSERPARAMS></PARAMS>', 0),
  (133, 26, '日志: 调试', 0, '<PARAMS><PAM_APPUSERPARAMS>&lt;APPLOGLEVEL&gt;4&lt;/APPLOGLEVEL&gt;</PAM_APPUSERPARAMS></PARAMS>', 0),
  (134, 27, '应用日志级别', 0, '', 0),
  (135, 25, '清空窗口上下文', 0, '<PARAMS><PAM_SETCTXVALMETHOD>0</PAM_SETCTXVALMETHOD><PAM_PRESETVALUES></PAM_PRESETVALUES></PARAMS>', 0);

-- Logon, password, logout. The password dialog is card 5003; its button checks that the two new
-- passwords match, then changes the password.
INSERT OR REPLACE INTO SYSACTINST(ACTINSID, SYSACTID, INSTNAME, POWERID, PARAMSTR, EXECMODE) VALUES
  (104, 61, '修改密码', 0, '<PARAMS><PAM_SYSCARDID>5003</PAM_SYSCARDID><PAM_CREATEFLAG>16</PAM_CREATEFLAG></PARAMS>', 0),
  (105, 39, '修改密码', 0, '<PARAMS><PAM_OLDPASSWORD>@OLDPASSWORD@</PAM_OLDPASSWORD><PAM_NEWPASSWORD>@NEWPASSWORD@</PAM_NEWPASSWORD></PARAMS>', 0),
  (106, 62, '新密码确认', 0, '<PARAMS><PAM_PASSWORD>@NEWPASSWORD@</PAM_PASSWORD><PAM_VRFYPSWD>@VRFYPSWD@</PAM_VRFYPSWD></PARAMS>', 0),
  (107, 40, '注销', 0, '', 0),
  (108, 24, '注销确认', 0, '<PARAMS><PAM_MESSAGECODE>ID_MSG_LOGOUTQUESTION</PAM_MESSAGECODE><PAM_MESSAGETEXT>确定要注销当前用户吗？</PAM_MESSAGETEXT><PAM_MESSAGETYPE>3</PAM_MESSAGETYPE></PARAMS>', 0),
  (109, 37, '登录', 0, '', 0);

-- Users, roles and permissions (the 系统 pages and their menus); changes need power 8.
INSERT OR REPLACE INTO SYSACTINST(ACTINSID, SYSACTID, INSTNAME, POWERID, PARAMSTR, EXECMODE) VALUES
  (110, 38, '注册用户', 8, '<PARAMS><PAM_RESINSTPROPS>@PAM_RESINSTPROPS@</PAM_RESINSTPROPS></PARAMS>', 0),
  (111, 41, '角色授权', 8, '<PARAMS><PAM_AUTHORIZEOBJECTTYPE>0</PAM_AUTHORIZEOBJECTTYPE><PAM_AUTHORIZEOBJECTID>@ROLEID@</PAM_AUTHORIZEOBJECTID><PAM_AUTHORIZEACTINSTID>120</PAM_AUTHORIZEACTINSTID></PARAMS>', 0),
  (112, 42, '分配角色', 8, '<PARAMS><PAM_AUTHORIZEOBJECTTYPE>2</PAM_AUTHORIZEOBJECTTYPE><PAM_AUTHORIZEOBJECTID>@USERID@</PAM_AUTHORIZEOBJECTID><PAM_AUTHORIZEACTINSTID>121</PAM_AUTHORIZEACTINSTID></PARAMS>', 0),
  (113, 43, '加入用户组', 8, '<PARAMS><PAM_AUTHORIZEOBJECTID>@USERID@</PAM_AUTHORIZEOBJECTID><PAM_AUTHORIZEACTINSTID>122</PAM_AUTHORIZEACTINSTID></PARAMS>', 0),
  (114, 44, '移除角色', 8, '<PARAMS><PAM_ROLEID>@ROLEID@</PAM_ROLEID><PAM_USERID>@USERID@</PAM_USERID><PAM_AVAILABLE>0</PAM_AVAILABLE></PARAMS>', 0),
  (115, 45, '参数权限', 8, '<PARAMS><PAM_ATTACHRESID>5004</PAM_ATTACHRESID><PAM_ATTACHRESPOSITION>0</PAM_ATTACHRESPOSITION><PAM_ATTACHRESINSID>@PARAMID@</PAM_ATTACHRESINSID><PAM_SELECTACTINSID>120</PAM_SELECTACTINSID></PARAMS>', 0),
  (116, 35, '清除窗口布局', 0, '<PARAMS><PAM_SQL>DELETE FROM USRGUICONFIG</PAM_SQL><PAM_SQLEXEPOS>2</PAM_SQLEXEPOS></PARAMS>', 0),
  (117, 36, '新增参数', 9, '<PARAMS><PAM_RESID>5004</PAM_RESID><PAM_RESPOSITION>0</PAM_RESPOSITION><PAM_SQLEXEPOS>0</PAM_SQLEXEPOS><PAM_PRESETRECORDSFIELDS>&lt;PARAMTYPE&gt;1&lt;/PARAMTYPE&gt;</PAM_PRESETRECORDSFIELDS></PARAMS>', 0),
  (118, 46, '运行脚本文件', 0, '<PARAMS><PAM_LOADMETHOD>1</PAM_LOADMETHOD><PAM_FILEFILTER>脚本文件 (*.txt)|*.txt|所有文件 (*.*)|*.*</PAM_FILEFILTER></PARAMS>', 0),
  -- The system pages: grids of users, roles and parameters; selection lists of powers, roles, groups.
  (120, 14, '选择权限', 0, '<PARAMS><DBGRIDID>5004</DBGRIDID><PAM_CREATEFLAG>24</PAM_CREATEFLAG></PARAMS>', 0),
  (121, 14, '选择角色', 0, '<PARAMS><DBGRIDID>5002</DBGRIDID><PAM_CREATEFLAG>24</PAM_CREATEFLAG></PARAMS>', 0),
  (122, 14, '选择用户组', 0, '<PARAMS><DBGRIDID>5005</DBGRIDID><PAM_CREATEFLAG>24</PAM_CREATEFLAG></PARAMS>', 0),
  (123, 14, '用户', 0, '<PARAMS><DBGRIDID>5001</DBGRIDID></PARAMS>', 0),
  (124, 14, '角色', 0, '<PARAMS><DBGRIDID>5002</DBGRIDID></PARAMS>', 0),
  (125, 14, '系统参数', 0, '<PARAMS><DBGRIDID>5003</DBGRIDID></PARAMS>', 0),
  (126, 61, '用户卡片', 0, '<PARAMS><PAM_SYSCARDID>5001</PAM_SYSCARDID><PAM_CREATEFLAG>16</PAM_CREATEFLAG></PARAMS>', 0),
  (127, 61, '角色卡片', 0, '<PARAMS><PAM_SYSCARDID>5002</PAM_SYSCARDID><PAM_CREATEFLAG>16</PAM_CREATEFLAG></PARAMS>', 0),
  (128, 61, '参数卡片', 0, '<PARAMS><PAM_SYSCARDID>5004</PAM_SYSCARDID><PAM_CREATEFLAG>16</PAM_CREATEFLAG></PARAMS>', 0),
  (129, 14, '数据表', 0, '<PARAMS><DBGRIDID>5006</DBGRIDID></PARAMS>', 0);

-- Files and attachments of the selected attachment rows (popup menu 5 of the attachment grids).
INSERT OR REPLACE INTO SYSACTINST(ACTINSID, SYSACTID, INSTNAME, POWERID, PARAMSTR, EXECMODE) VALUES
  (140, 30, '文件信息', 0, '<PARAMS><PAM_FILEPATH>@ATTFILEPATH@</PAM_FILEPATH><PAM_GETINFOTYPE>0</PAM_GETINFOTYPE></PARAMS>', 0),
  (141, 31, '附件类型', 0, '<PARAMS><PAM_ATTFILEPATH>@ATTFILEPATH@</PAM_ATTFILEPATH></PARAMS>', 0),
  (142, 32, '存入数据库', 5, '<PARAMS><PAM_ATTFILEPATH>@ATTFILEPATH@</PAM_ATTFILEPATH><PAM_FILESAVEMODE>1</PAM_FILESAVEMODE><PAM_COMPACTFLAG>1</PAM_COMPACTFLAG><PAM_DELETEORGFILE>0</PAM_DELETEORGFILE></PARAMS>', 0),
  (143, 33, '取出到文件夹', 0, '<PARAMS><PAM_READATTINSMETHOD>0</PAM_READATTINSMETHOD><PAM_LOADPATHMETHOD>1</PAM_LOADPATHMETHOD></PARAMS>', 0),
  (144, 34, '删除文件', 6, '<PARAMS><PAM_BLOBINSIDS>@SELECTEDINSTIDS@</PAM_BLOBINSIDS></PARAMS>', 0);

-- The application database (工具 menu) and its tables (popup menu 6 of the table dictionary).
INSERT OR REPLACE INTO SYSACTINST(ACTINSID, SYSACTID, INSTNAME, POWERID, PARAMSTR, EXECMODE) VALUES
  (150, 50, '数据库连接', 9, '<PARAMS><PAM_OPENDBCONNDLG>1</PAM_OPENDBCONNDLG></PARAMS>', 0),
  (151, 51, '新建数据库', 9, '<PARAMS><PAM_DBFILEFILTER>SQLite 数据库 (*.db)|*.db</PAM_DBFILEFILTER><PAM_DBFILEDEFEXT>db</PAM_DBFILEDEFEXT></PARAMS>', 0),
  (152, 52, '新建数据表', 7, '<PARAMS><PAM_TABLENAME>@TABLENAME@</PAM_TABLENAME></PARAMS>', 0),
  (153, 53, '删除数据表', 7, '<PARAMS><PAM_TABLENAME>@TABLENAME@</PAM_TABLENAME></PARAMS>', 0),
  (154, 54, '数据表改名', 7, '<PARAMS><PAM_OLDTABLENAME>@TABLENAME@</PAM_OLDTABLENAME><PAM_NEWTABLENAME>@PAM_NEWTABLENAME@</PAM_NEWTABLENAME></PARAMS>', 0),
  (155, 55, '新建字段', 7, '<PARAMS><PAM_TABLENAME>@TABLENAME@</PAM_TABLENAME><PAM_FIELDNAME>@FIELDNAME@</PAM_FIELDNAME><PAM_FIELDTYPE>@FIELDTYPE@</PAM_FIELDTYPE><PAM_FIELDSIZE>@FIELDLEN@</PAM_FIELDSIZE></PARAMS>', 0),
  (156, 56, '删除字段', 7, '<PARAMS><PAM_TABLENAME>@TABLENAME@</PAM_TABLENAME><PAM_FIELDNAME>@FIELDNAME@</PAM_FIELDNAME></PARAMS>', 0),
  (157, 57, '修改字段', 7, '<PARAMS><PAM_TABLENAME>@TABLENAME@</PAM_TABLENAME><PAM_OLDFIELDNAME>@FIELDNAME@</PAM_OLDFIELDNAME><PAM_NEWFIELDNAME>@PAM_NEWFIELDNAME@</PAM_NEWFIELDNAME><PAM_FIELDTYPE>@FIELDTYPE@</PAM_FIELDTYPE><PAM_FIELDSIZE>@FIELDLEN@</PAM_FIELDSIZE></PARAMS>', 0),
  (158, 58, '压缩数据库', 9, '', 0),
  (159, 59, '备份数据库', 0, '<PARAMS><PAM_DBFILEFILTER>SQLite 数据库 (*.db)|*.db</PAM_DBFILEFILTER><PAM_DBFILEDEFEXT>db</PAM_DBFILEDEFEXT></PARAMS>', 0);

-- Menu 1, the platform's items (NODEORDER 70-99 in each top-level menu).
INSERT OR REPLACE INTO SYSMENUNODE(NODEID, MENUID, PARENTID, NODETYPE, NODECODE, NODENAME, NODETIP, ACTINSIDS,
  VISIBLE, NODEORDER, LEGENDID, POWERID, BASICCOMMAND, LANGUAGEMENU, CHECKCONTROL, CHECKEXPRESS, RADIOCONTROL,
  RADIOEXPRESS) VALUES
  (15, 1, 1, 1, '', '', '', '', 1, 74, 0, 0, 0, 0, 0, '', 0, ''),
  (16, 1, 1, 0, 'ID_MENU_FILE_PASSWORD', '修改密码(&P)...', '修改当前用户的密码', '104', 1, 75, 0, 0, 1, 0, 0, '', 0, ''),
  (17, 1, 1, 0, 'ID_MENU_FILE_LOGOUT', '注销(&O)', '注销当前用户', '108,107', 1, 76, 0, 0, 1, 0, 0, '', 0, ''),
  (26, 1, 2, 1, '', '', '', '', 1, 75, 0, 0, 0, 0, 0, '', 0, ''),
  (27, 1, 2, 0, 'ID_MENU_VIEW_CLOSEALL', '关闭所有窗口(&C)', '关闭打开的窗口', '101', 1, 76, 0, 0, 1, 0, 0, '', 0, ''),
  (28, 1, 2, 0, 'ID_MENU_VIEW_RELOAD', '重新载入窗口(&R)', '重新打开启动时的窗口', '102', 1, 77, 0, 0, 1, 0, 0, '', 0, ''),
  (29, 1, 2, 0, 'ID_MENU_VIEW_RECORDBAR', '记录工具栏(&B)', '显示记录页的工具栏', '100', 1, 78, 0, 0, 0, 0, 0, '', 0, ''),
  (60, 1, 2, 2, 'ID_MENU_VIEW_LOGLEVEL', '日志级别(&G)', '', '', 1, 79, 0, 0, 0, 0, 0, '', 0, ''),
  (601, 1, 60, 0, 'ID_MENU_VIEW_LOGERROR', '错误', '', '130,134', 1, 1, 0, 0, 0, 0, 0, '', 1, '@APPLOGLEVEL@=1'),
  (602, 1, 60, 0, 'ID_MENU_VIEW_LOGWARN', '警告', '', '131,134', 1, 2, 0, 0, 0, 0, 0, '', 1, '@APPLOGLEVEL@=2'),
  (603, 1, 60, 0, 'ID_MENU_VIEW_LOGINFO', '信息', '', '132,134', 1, 3, 0, 0, 0, 0, 0, '', 1, '@APPLOGLEVEL@=3'),
  (604, 1, 60, 0, 'ID_MENU_VIEW_LOGDEBUG', '调试', '', '133,134', 1, 4, 0, 0, 0, 0, 0, '', 1, '@APPLOGLEVEL@=4'),
  (61, 1, 6, 0, 'ID_MENU_TOOLS_DBCONNECT', '数据库连接(&C)...', '设置应用数据库的连接', '150', 1, 70, 5, 9, 1, 0, 0, '', 0, ''),
  (62, 1, 6, 0, 'ID_MENU_TOOLS_DBCREATE', '新建数据库(&N)...', '新建应用数据库文件', '151', 1, 71, 0, 9, 1, 0, 0, '', 0, ''),
  (63, 1, 6, 0, 'ID_MENU_TOOLS_DBBACKUP', '备份数据库(&B)...', '把应用数据库复制到一个文件', '159', 1, 72, 0, 0, 1, 0, 0, '', 0, ''),
  (64, 1, 6, 0, 'ID_MENU_TOOLS_DBCOMPACT', '压缩数据库(&M)', '压缩应用数据库文件', '158', 1, 73, 0, 9, 1, 0, 0, '', 0, ''),
  (65, 1, 6, 1, '', '', '', '', 1, 74, 0, 0, 0, 0, 0, '', 0, ''),
  (66, 1, 6, 0, 'ID_MENU_TOOLS_SCRIPTFILE', '运行脚本文件(&S)...', '运行一个脚本文件', '118', 1, 75, 0, 0, 1, 0, 0, '', 0, ''),
  (67, 1, 6, 0, 'ID_MENU_TOOLS_TIMERS', '重置定时任务(&T)', '重新读取定时任务', '103', 1, 76, 0, 0, 1, 0, 0, '', 0, ''),
  (68, 1, 6, 0, 'ID_MENU_TOOLS_RESETLAYOUT', '清除窗口布局(&L)', '清除保存的列宽和排序', '116,135', 1, 77, 0, 0, 1, 0, 0, '', 0, '');

-- Popup menu 5: the attachment rows. Popup menu 6: the table dictionary's rows. Popup menu 7: users.
-- Popup menu 8: roles. Popup menu 9: parameters.
INSERT OR REPLACE INTO SYSMENUNODE(NODEID, MENUID, PARENTID, NODETYPE, NODECODE, NODENAME, NODETIP, ACTINSIDS,
  VISIBLE, NODEORDER, LEGENDID, POWERID, BASICCOMMAND, LANGUAGEMENU) VALUES
  (1, 5, 0, 0, '', '存入数据库', '', '142', 1, 1, 0, 5, 0, 0),
  (2, 5, 0, 0, '', '取出到文件夹...', '', '143', 1, 2, 0, 0, 0, 0),
  (3, 5, 0, 0, '', '文件信息', '', '140', 1, 3, 0, 0, 0, 0),
  (4, 5, 0, 0, '', '文件类型', '', '141', 1, 4, 0, 0, 0, 0),
  (5, 5, 0, 1, '', '', '', '', 1, 5, 0, 0, 0, 0),
  (6, 5, 0, 0, '', '删除文件', '', '144', 1, 6, 0, 6, 0, 0),
  (1, 6, 0, 0, '', '新建数据表', '', '152', 1, 1, 0, 7, 0, 0),
  (2, 6, 0, 0, '', '数据表改名', '', '154', 1, 2, 0, 7, 0, 0),
  (3, 6, 0, 0, '', '删除数据表', '', '153', 1, 3, 0, 7, 0, 0),
  (4, 6, 0, 1, '', '', '', '', 1, 4, 0, 0, 0, 0),
  (5, 6, 0, 0, '', '新建字段', '', '155', 1, 5, 0, 7, 0, 0),
  (6, 6, 0, 0, '', '修改字段', '', '157', 1, 6, 0, 7, 0, 0),
  (7, 6, 0, 0, '', '删除字段', '', '156', 1, 7, 0, 7, 0, 0),
  (1, 7, 0, 0, '', '新建用户...', '', '126', 1, 1, 0, 8, 0, 0),
  (2, 7, 0, 0, '', '分配角色...', '', '112', 1, 2, 0, 8, 0, 0),
  (3, 7, 0, 0, '', '移除角色', '', '114', 1, 3, 0, 8, 0, 0),
  (4, 7, 0, 0, '', '加入用户组...', '', '113', 1, 4, 0, 8, 0, 0),
  (1, 8, 0, 0, '', '授权...', '', '111', 1, 1, 0, 8, 0, 0),
  (1, 9, 0, 0, '', '新增参数', '', '117', 1, 1, 0, 9, 0, 0),
  (2, 9, 0, 0, '', '设置权限...', '', '115', 1, 2, 0, 9, 0, 0);

-- The 系统 pages. Templates of the configuration database's own tables (position 0).
INSERT OR REPLACE INTO SYSRESTEMPL(SYSRESID, SYSRESCODE, SYSRESNAME, TABLENAME, SYSRESTYPE, FILTERSQL, RESPROP)
  VALUES
  (5004, 'RES_SYSAPPPARAM', '系统参数', 'SYSAPPPARAM', 0, '', ''),
  (5006, 'RES_SYSTABLEDICT', '数据表', 'SYSTABLEDICT', 0, '', '');

-- Grids over the configuration database (SQLEXEPOS 0): users, roles, user parameters, powers,
-- user groups and the table dictionary. A double click opens the row's card, the right button the
-- grid's popup menu.
INSERT OR REPLACE INTO SYSDBGRID(DBGRIDID, GRIDNAME, SYSRESID, RESATPOS, GRIDSQL, SQLEXEPOS, ORDERBYFIELDS,
  RMENUID, DBKACTINSIDS, CLKACTINSIDS, READONLY, GRIDPROP) VALUES
  (5001, '用户', 0, 0, 'SELECT USERID, LOGONNAME, USERNAME, ENABLEFLAG, ONLINEFLAG FROM SYSUSER', 0, 'USERID', 7,
   '126', '', 1, '<ROOT><GridStyle>1</GridStyle></ROOT>'),
  (5002, '角色', 0, 0, 'SELECT ROLEID, ROLECODE, ROLENAME FROM SYSROLE', 0, 'ROLEID', 8, '127', '', 1, '<ROOT><GridStyle>1</GridStyle></ROOT>'),
  (5003, '系统参数', 5004, 0,
   'SELECT PARAMID, PARAMNAME, PARAMVALUE FROM SYSAPPPARAM WHERE PARAMTYPE=1 AND GROUPFLAG=0', 0, 'PARAMORDER',
   9, '128', '', 1, '<ROOT><GridStyle>1</GridStyle></ROOT>'),
  (5004, '权限', 0, 0, 'SELECT POWERID, POWERCODE, POWERNAME FROM SYSPOWER', 0, 'POWERID', 0, '', '', 1, '<ROOT><GridStyle>1</GridStyle></ROOT>'),
  (5005, '用户组', 0, 0, 'SELECT GROUPID, GROUPCODE, GROUPNAME FROM SYSUSERGROUP', 0, 'GROUPID', 0, '', '', 1,
   '<ROOT><GridStyle>1</GridStyle></ROOT>'),
  (5006, '数据表', 5006, 0,
   'SELECT SYSTABLEID, TABLENAME, TABLECHNNAME, TABLEVERSION FROM SYSTABLEDICT', 0, 'SYSTABLEID', 6, '', '', 1,
   '<ROOT><GridStyle>1</GridStyle></ROOT>');
INSERT OR REPLACE INTO SYSDBGRIDFIELD(FIELDID, DBGRIDID, FIELDNAME, FIELDTITLE, DISPORDER, VISIBLE, POWERID,
  COLUMNWIDTH) VALUES
  (5001, 5001, 'USERID', '编号', 1, 0, 0, 60),
  (5002, 5001, 'LOGONNAME', '登录名', 2, 1, 0, 120),
  (5003, 5001, 'USERNAME', '姓名', 3, 1, 0, 140),
  (5004, 5001, 'ENABLEFLAG', '启用', 4, 1, 0, 60),
  (5005, 5001, 'ONLINEFLAG', '在线', 5, 1, 0, 60),
  (5011, 5002, 'ROLEID', '编号', 1, 0, 0, 60),
  (5012, 5002, 'ROLECODE', '代码', 2, 1, 0, 120),
  (5013, 5002, 'ROLENAME', '角色', 3, 1, 0, 160),
  (5021, 5003, 'PARAMID', '编号', 1, 0, 0, 60),
  (5022, 5003, 'PARAMNAME', '参数', 2, 1, 0, 180),
  (5023, 5003, 'PARAMVALUE', '值', 3, 1, 0, 240),
  (5031, 5004, 'POWERID', '编号', 1, 0, 0, 60),
  (5032, 5004, 'POWERCODE', '代码', 2, 1, 0, 120),
  (5033, 5004, 'POWERNAME', '权限', 3, 1, 0, 160),
  (5041, 5005, 'GROUPID', '编号', 1, 0, 0, 60),
  (5042, 5005, 'GROUPCODE', '代码', 2, 1, 0, 120),
  (5043, 5005, 'GROUPNAME', '用户组', 3, 1, 0, 160),
  (5051, 5006, 'SYSTABLEID', '编号', 1, 0, 0, 60),
  (5052, 5006, 'TABLENAME', '表名', 2, 1, 0, 160),
  (5053, 5006, 'TABLECHNNAME', '名称', 3, 1, 0, 160),
  (5054, 5006, 'TABLEVERSION', '版本', 4, 1, 0, 80);

-- Cards: a user, a role, the password dialog and a parameter. Edits are controls of kind 112,
-- buttons of kind 110 (their BN_CLICKED names the act instances a click runs).
INSERT OR REPLACE INTO SysCard(SysCardID, SysResID, ResAtPos, CardCode, CARDNAME, Caption, AutoLoad, ReadOnly,
  Width, Height, SQLExePos, CardProp) VALUES
  (5001, 0, 0, 'CARD_USER', '用户', '用户', 1, 0, 360, 220, 0, '<PROPS><Border>1</Border></PROPS>'),
  (5002, 0, 0, 'CARD_ROLE', '角色', '角色', 1, 0, 360, 180, 0, '<PROPS><Border>1</Border></PROPS>'),
  (5003, 0, 0, 'CARD_PASSWORD', '修改密码', '修改密码', 0, 0, 360, 220, 0, '<PROPS><Border>1</Border></PROPS>'),
  (5004, 5004, 0, 'CARD_APPPARAM', '系统参数', '系统参数', 1, 0, 420, 180, 0, '<PROPS><Border>1</Border></PROPS>');
INSERT OR REPLACE INTO SysCardField(FIELDID, SYSCARDID, FIELDNAME, Caption, InputType, ReadOnly, IsNotNull,
  Top, Left, Width, Height, DISPORDER, FieldProp) VALUES
  (5001, 5001, 'LOGONNAME', '登录名', 112, 0, 1, 20, 110, 220, 26, 1, ''),
  (5002, 5001, 'USERNAME', '姓名', 112, 0, 0, 56, 110, 220, 26, 2, ''),
  (5003, 5001, 'ENABLEFLAG', '启用', 111, 0, 0, 92, 110, 220, 26, 3, ''),
  (5004, 5001, 'REGISTER', '保存', 110, 0, 0, 140, 240, 90, 30, 4, '<PROPS><BN_CLICKED>110</BN_CLICKED></PROPS>'),
  (5011, 5002, 'ROLECODE', '代码', 112, 1, 0, 20, 110, 220, 26, 1, ''),
  (5012, 5002, 'ROLENAME', '角色', 112, 1, 0, 56, 110, 220, 26, 2, ''),
  (5013, 5002, 'AUTHORIZE', '授权...', 110, 0, 0, 100, 240, 90, 30, 3,
   '<PROPS><BN_CLICKED>111</BN_CLICKED></PROPS>'),
  (5021, 5003, 'OLDPASSWORD', '原密码', 112, 0, 1, 20, 110, 220, 26, 1, '<PROPS><Password>1</Password></PROPS>'),
  (5022, 5003, 'NEWPASSWORD', '新密码', 112, 0, 1, 56, 110, 220, 26, 2, '<PROPS><Password>1</Password></PROPS>'),
  (5023, 5003, 'VRFYPSWD', '确认新密码', 112, 0, 1, 92, 110, 220, 26, 3, '<PROPS><Password>1</Password></PROPS>'),
  (5024, 5003, 'CHANGE', '确定', 110, 0, 0, 140, 240, 90, 30, 4, '<PROPS><BN_CLICKED>106,105</BN_CLICKED></PROPS>'),
  (5031, 5004, 'PARAMNAME', '参数', 112, 1, 0, 20, 110, 280, 26, 1, ''),
  (5032, 5004, 'PARAMVALUE', '值', 112, 0, 0, 56, 110, 280, 26, 2, '');

-- Navigation tree 1: 系统 (NODEORDER 50) with users, roles, parameters and tables.
INSERT OR REPLACE INTO SysNavTreeNode(NODEID, NAVTREEID, PARENTID, NODETYPE, NODECODE, NODENAME, NODETEXT,
  NODESQL, SQLPARAM, SQLEXEPOS, RESID, RESATPOS, POWERID, CLKACTINSIDS, DBKACTINSIDS, NODEORDER, NODEPROP)
  VALUES
  (50, 1, 0, 0, '', 'SYSTEM', '系统', '', '', 0, 0, 0, 0, '', '', 50, ''),
  (501, 1, 50, 0, '', 'USERS', '用户', '', '', 0, 0, 0, 8, '123', '', 1, ''),
  (502, 1, 50, 0, '', 'ROLES', '角色', '', '', 0, 0, 0, 8, '124', '', 2, ''),
  (503, 1, 50, 0, '', 'PARAMS', '系统参数', '', '', 0, 0, 0, 9, '125', '', 3, ''),
  (504, 1, 50, 0, '', 'TABLES', '数据表', '', '', 0, 0, 0, 7, '129', '', 4, '');
