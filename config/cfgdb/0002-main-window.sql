-- The main window's rows: system and user parameters, acts and act instances on the main
-- frame's functions, the main menu's top-level nodes and their items, the tray menu, the main tool
-- bar, the status bar (state text, gathering progress with its bar, user) and the navigation tree.
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

-- System parameters (type 0).
INSERT OR IGNORE INTO SYSAPPPARAM VALUES(1, 'APPVERSION', '1.0', 0, 0, 0, 0, 0, '');
INSERT OR IGNORE INTO SYSAPPPARAM VALUES(2, 'APPTITLE', 'OrvoSpider 网络信息采集', 0, 0, 0, 0, 0, '');
INSERT OR IGNORE INTO SYSAPPPARAM VALUES(3, 'APPTITLEFORMAT', '@APPTITLE@ (@APPBUILDDATE@)', 0, 0, 0, 0, 0, '');
INSERT OR IGNORE INTO SYSAPPPARAM VALUES(4, 'MainMenuID', '1', 0, 0, 0, 0, 0, '');
INSERT OR IGNORE INTO SYSAPPPARAM VALUES(5, 'MAINTOOLBARID', '1', 0, 0, 0, 0, 0, '');
INSERT OR IGNORE INTO SYSAPPPARAM VALUES(6, 'MainStatusBarID', '1', 0, 0, 0, 0, 0, '');
INSERT OR IGNORE INTO SYSAPPPARAM VALUES(7, 'InitActInstIDs', '40,41,42,43,44', 0, 0, 0, 0, 0, '');
INSERT OR IGNORE INTO SYSAPPPARAM VALUES(8, 'TRAYMENUID', '2', 0, 0, 0, 0, 0, '');
INSERT OR IGNORE INTO SYSAPPPARAM VALUES(9, 'NEEDEXITTIP', '1', 0, 0, 0, 0, 0, '');
INSERT OR IGNORE INTO SYSAPPPARAM VALUES(10, 'EXITTIPMSG', '确定要退出 OrvoSpider 吗？', 0, 0, 0, 0, 0, '');
INSERT OR IGNORE INTO SYSAPPPARAM VALUES(11, 'APPSKINSTYLE', '0', 0, 0, 0, 0, 0, '');
INSERT OR IGNORE INTO SYSAPPPARAM VALUES(12, 'USENOTIFYBAR', '0', 0, 0, 0, 0, 0, '');
INSERT OR IGNORE INTO SYSAPPPARAM VALUES(13, 'AUTOCLOSESECOND', '5', 0, 0, 0, 0, 0, '');
INSERT OR IGNORE INTO SYSAPPPARAM VALUES(14, 'ENABLEUPDATE', '0', 0, 0, 0, 0, 0, '');
-- User parameters (type 1): the application database and the log.
INSERT OR IGNORE INTO SYSAPPPARAM VALUES(101, 'AppDB', '', 1, 1, 0, 1, 0, '');
INSERT OR IGNORE INTO SYSAPPPARAM VALUES(102, 'DatabaseType', '4', 1, 0, 101, 2, 0, '');
INSERT OR IGNORE INTO SYSAPPPARAM VALUES(103, 'DBFilePath', 'appdb.db', 1, 0, 101, 3, 0, '');
INSERT OR IGNORE INTO SYSAPPPARAM VALUES(104, 'LOG', '', 1, 1, 0, 4, 0, '');
INSERT OR IGNORE INTO SYSAPPPARAM VALUES(105, 'APPLOGLEVEL', '2', 1, 0, 104, 5, 0, '');

-- Acts on the main frame's functions.
INSERT OR REPLACE INTO SYSACT VALUES(1, '退出程序', 1, '', 'GUID_MAINFRAMEWND', 'QuitMainApp', '', '', '', 0);
INSERT OR REPLACE INTO SYSACT VALUES(2, '显示主窗口', 1, '', 'GUID_MAINFRAMEWND', 'ShowMainFrame', '', '', '', 0);
INSERT OR REPLACE INTO SYSACT VALUES(3, '隐藏主窗口', 1, '', 'GUID_MAINFRAMEWND', 'HideMainFrame', '', '', '', 0);
INSERT OR REPLACE INTO SYSACT VALUES(4, '显示或隐藏状态栏', 1, '', 'GUID_MAINFRAMEWND', 'ShowOrHideStatusBar', '', '', '', 0);
INSERT OR REPLACE INTO SYSACT VALUES(5, '显示或隐藏工具栏', 1, '', 'GUID_MAINFRAMEWND', 'ShowOrHideControlBar', '', '', '', 0);
INSERT OR REPLACE INTO SYSACT VALUES(6, '改变界面风格', 1, '', 'GUID_MAINFRAMEWND', 'CallChangeAppLook', '', '', '', 0);
INSERT OR REPLACE INTO SYSACT VALUES(7, '关于', 1, '', 'GUID_MAINFRAMEWND', 'CallShowAppAboutDialog', '', '', '', 0);
INSERT OR REPLACE INTO SYSACT VALUES(8, '检查更新', 1, '', 'GUID_MAINFRAMEWND', 'CallCheckAppVersionUpdated', '', '', '', 0);
INSERT OR REPLACE INTO SYSACT VALUES(9, '状态栏文字', 1, '', 'GUID_MAINFRAMEWND', 'CallSetStatusBarPaneText', '', '', '', 0);
INSERT OR REPLACE INTO SYSACT VALUES(10, '弹出消息', 1, '', 'GUID_MAINFRAMEWND', 'CallShowPopupMessage', '', '', '', 0);
INSERT OR REPLACE INTO SYSACT VALUES(11, '保存设置', 1, '', 'GUID_MAINFRAMEWND', 'CallSaveAppIniFile', '', '', '', 0);

-- Act instances.
INSERT OR REPLACE INTO SYSACTINST VALUES(1, 1, '退出', 0, '', 0);
INSERT OR REPLACE INTO SYSACTINST VALUES(2, 2, '显示主窗口', 0, '', 0);
INSERT OR REPLACE INTO SYSACTINST VALUES(3, 3, '隐藏主窗口', 0, '', 0);
INSERT OR REPLACE INTO SYSACTINST VALUES(4, 4, '状态栏', 0, '', 0);
INSERT OR REPLACE INTO SYSACTINST VALUES(5, 5, '工具栏', 0, '<PARAMS><PAM_TOOLBARID>1</PAM_TOOLBARID></PARAMS>', 0);
INSERT OR REPLACE INTO SYSACTINST VALUES(10, 6, 'XP 风格', 0, '<PARAMS><PAM_APPSKINSTYLE>0</PAM_APPSKINSTYLE></PARAMS>', 0);
INSERT OR REPLACE INTO SYSACTINST VALUES(11, 6, '经典风格', 0, '<PARAMS><PAM_APPSKINSTYLE>1</PAM_APPSKINSTYLE></PARAMS>', 0);
INSERT OR REPLACE INTO SYSACTINST VALUES(12, 6, 'Office 2003 风格', 0, '<PARAMS><PAM_APPSKINSTYLE>2</PAM_APPSKINSTYLE></PARAMS>', 0);
INSERT OR REPLACE INTO SYSACTINST VALUES(13, 6, 'VS 2005 风格', 0, '<PARAMS><PAM_APPSKINSTYLE>3</PAM_APPSKINSTYLE></PARAMS>', 0);
INSERT OR REPLACE INTO SYSACTINST VALUES(14, 6, 'VS 2008 风格', 0, '<PARAMS><PAM_APPSKINSTYLE>4</PAM_APPSKINSTYLE></PARAMS>', 0);
INSERT OR REPLACE INTO SYSACTINST VALUES(15, 6, 'Windows XP 风格', 0, '<PARAMS><PAM_APPSKINSTYLE>5</PAM_APPSKINSTYLE></PARAMS>', 0);
INSERT OR REPLACE INTO SYSACTINST VALUES(16, 6, 'Office 2007 蓝色', 0, '<PARAMS><PAM_APPSKINSTYLE>6</PAM_APPSKINSTYLE></PARAMS>', 0);
INSERT OR REPLACE INTO SYSACTINST VALUES(17, 6, 'Office 2007 黑色', 0, '<PARAMS><PAM_APPSKINSTYLE>7</PAM_APPSKINSTYLE></PARAMS>', 0);
INSERT OR REPLACE INTO SYSACTINST VALUES(18, 6, 'Office 2007 银色', 0, '<PARAMS><PAM_APPSKINSTYLE>8</PAM_APPSKINSTYLE></PARAMS>', 0);
INSERT OR REPLACE INTO SYSACTINST VALUES(19, 6, 'Office 2007 水绿', 0, '<PARAMS><PAM_APPSKINSTYLE>9</PAM_APPSKINSTYLE></PARAMS>', 0);
INSERT OR REPLACE INTO SYSACTINST VALUES(20, 6, '蓝色主题', 0, '<PARAMS><PAM_APPSKINSTYLE>10</PAM_APPSKINSTYLE></PARAMS>', 0);
INSERT OR REPLACE INTO SYSACTINST VALUES(21, 6, '绿色主题', 0, '<PARAMS><PAM_APPSKINSTYLE>11</PAM_APPSKINSTYLE></PARAMS>', 0);
INSERT OR REPLACE INTO SYSACTINST VALUES(22, 6, '紫色主题', 0, '<PARAMS><PAM_APPSKINSTYLE>12</PAM_APPSKINSTYLE></PARAMS>', 0);
INSERT OR REPLACE INTO SYSACTINST VALUES(30, 7, '关于', 0, '<PARAMS><PAM_APPABOUTACTINSTID>35</PAM_APPABOUTACTINSTID></PARAMS>', 0);
INSERT OR REPLACE INTO SYSACTINST VALUES(31, 8, '检查更新', 0, '', 0);
INSERT OR REPLACE INTO SYSACTINST VALUES(32, 11, '保存设置', 0, '', 0);
INSERT OR REPLACE INTO SYSACTINST VALUES(33, 9, '采集状态', 0, '<PARAMS><PAM_STATUSBARPANEID>1</PAM_STATUSBARPANEID><PAM_STATUSBARPANETEXT>采集服务未启动</PAM_STATUSBARPANETEXT></PARAMS>', 0);
INSERT OR REPLACE INTO SYSACTINST VALUES(34, 9, '数据状态', 0, '<PARAMS><PAM_STATUSBARPANEID>1</PAM_STATUSBARPANEID><PAM_STATUSBARPANETEXT>数据库: appdb.db</PAM_STATUSBARPANETEXT></PARAMS>', 0);
INSERT OR REPLACE INTO SYSACTINST VALUES(35, 10, '关于窗口', 0, '<PARAMS><PAM_SHOWMESSAGETEXT>OrvoSpider 网络信息采集\n版本 1.0</PAM_SHOWMESSAGETEXT></PARAMS>', 0);
INSERT OR REPLACE INTO SYSACTINST VALUES(40, 9, '就绪', 0, '<PARAMS><PAM_STATUSBARPANEID>1</PAM_STATUSBARPANEID><PAM_STATUSBARPANETEXT>就绪</PAM_STATUSBARPANETEXT></PARAMS>', 0);

-- Main menu 1: the top-level menus 文件, 视图, 采集, 数据, 工具 and 帮助 (NODEORDER 1-6); inside each the
-- gathering rows take NODEORDER 10-39, the record rows 40-69 and these 70-99.
INSERT OR REPLACE INTO SYSMENUNODE(NODEID, MENUID, PARENTID, NODETYPE, NODECODE, NODENAME, NODETIP, ACTINSIDS,
  VISIBLE, NODEORDER, LEGENDID, POWERID, BASICCOMMAND, LANGUAGEMENU, CHECKCONTROL, CHECKEXPRESS, RADIOCONTROL,
  RADIOEXPRESS) VALUES
  (1, 1, 0, 2, 'ID_MENU_FILE', '文件(&F)', '', '', 1, 1, 0, 0, 0, 0, 0, '', 0, ''),
  (2, 1, 0, 2, 'ID_MENU_VIEW', '视图(&V)', '', '', 1, 2, 0, 0, 0, 0, 0, '', 0, ''),
  (3, 1, 0, 2, 'ID_MENU_GATHER', '采集(&G)', '', '', 1, 3, 0, 0, 0, 0, 0, '', 0, ''),
  (4, 1, 0, 2, 'ID_MENU_DATA', '数据(&D)', '', '', 1, 4, 0, 0, 0, 0, 0, '', 0, ''),
  (6, 1, 0, 2, 'ID_MENU_TOOLS', '工具(&T)', '', '', 1, 5, 0, 0, 0, 0, 0, '', 0, ''),
  (5, 1, 0, 2, 'ID_MENU_HELP', '帮助(&H)', '', '', 1, 6, 0, 0, 0, 0, 0, '', 0, ''),
  (11, 1, 1, 0, '', '保存设置(&S)', '把当前设置写入配置文件', '32', 1, 70, 3, 0, 1, 0, 0, '', 0, ''),
  (12, 1, 1, 1, '', '', '', '', 1, 71, 0, 0, 0, 0, 0, '', 0, ''),
  (13, 1, 1, 0, '', '隐藏到托盘(&H)', '隐藏主窗口', '3', 1, 72, 0, 0, 0, 0, 0, '', 0, ''),
  (14, 1, 1, 0, '', '退出(&X)', '退出程序', '1', 1, 73, 2, 0, 1, 0, 0, '', 0, ''),
  (21, 1, 2, 0, '', '工具栏(&T)', '显示或隐藏工具栏', '5', 1, 70, 0, 0, 0, 0, 1, '@ControlBar1_Visible@', 0, ''),
  (22, 1, 2, 0, '', '状态栏(&S)', '显示或隐藏状态栏', '4', 1, 71, 0, 0, 0, 0, 1, '@MStatusBar_Visible@', 0, ''),
  (23, 1, 2, 1, '', '', '', '', 1, 72, 0, 0, 0, 0, 0, '', 0, ''),
  (24, 1, 2, 2, '', '界面风格(&L)', '', '', 1, 73, 0, 0, 0, 0, 0, '', 0, ''),
  (240, 1, 24, 0, '', 'XP 风格', '', '10', 1, 1, 0, 0, 0, 0, 0, '', 1, '@APPSKINSTYLE@=0'),
  (241, 1, 24, 0, '', '经典风格', '', '11', 1, 2, 0, 0, 0, 0, 0, '', 1, '@APPSKINSTYLE@=1'),
  (242, 1, 24, 0, '', 'Office 2003 风格', '', '12', 1, 3, 0, 0, 0, 0, 0, '', 1, '@APPSKINSTYLE@=2'),
  (243, 1, 24, 0, '', 'VS 2005 风格', '', '13', 1, 4, 0, 0, 0, 0, 0, '', 1, '@APPSKINSTYLE@=3'),
  (244, 1, 24, 0, '', 'VS 2008 风格', '', '14', 1, 5, 0, 0, 0, 0, 0, '', 1, '@APPSKINSTYLE@=4'),
  (245, 1, 24, 0, '', 'Windows XP 风格', '', '15', 1, 6, 0, 0, 0, 0, 0, '', 1, '@APPSKINSTYLE@=5'),
  (246, 1, 24, 0, '', 'Office 2007 蓝色', '', '16', 1, 7, 0, 0, 0, 0, 0, '', 1, '@APPSKINSTYLE@=6'),
  (247, 1, 24, 0, '', 'Office 2007 黑色', '', '17', 1, 8, 0, 0, 0, 0, 0, '', 1, '@APPSKINSTYLE@=7'),
  (248, 1, 24, 0, '', 'Office 2007 银色', '', '18', 1, 9, 0, 0, 0, 0, 0, '', 1, '@APPSKINSTYLE@=8'),
  (249, 1, 24, 0, '', 'Office 2007 水绿', '', '19', 1, 10, 0, 0, 0, 0, 0, '', 1, '@APPSKINSTYLE@=9'),
  (250, 1, 24, 0, '', '蓝色主题', '', '20', 1, 11, 0, 0, 0, 0, 0, '', 1, '@APPSKINSTYLE@=10'),
  (251, 1, 24, 0, '', '绿色主题', '', '21', 1, 12, 0, 0, 0, 0, 0, '', 1, '@APPSKINSTYLE@=11'),
  (252, 1, 24, 0, '', '紫色主题', '', '22', 1, 13, 0, 0, 0, 0, 0, '', 1, '@APPSKINSTYLE@=12'),
  (25, 1, 2, 2, '', '语言(&G)', '', '', 1, 74, 0, 0, 0, 1, 0, '', 0, ''),
  (31, 1, 3, 0, '', '采集状态(&S)', '在状态栏显示采集服务的状态', '33', 1, 70, 4, 0, 1, 0, 0, '', 0, ''),
  (41, 1, 4, 0, '', '数据库状态(&S)', '在状态栏显示应用数据库', '34', 1, 70, 5, 0, 1, 0, 0, '', 0, ''),
  (51, 1, 5, 0, '', '检查更新(&U)', '检查是否有新版本', '31', 1, 70, 0, 0, 0, 0, 0, '', 0, ''),
  (52, 1, 5, 0, '', '关于 OrvoSpider(&A)', '程序的版本', '30', 1, 71, 1, 0, 1, 0, 0, '', 0, '');
-- Tray menu 2.
INSERT OR REPLACE INTO SYSMENUNODE(NODEID, MENUID, PARENTID, NODETYPE, NODENAME, NODETIP, ACTINSIDS, VISIBLE, NODEORDER, LEGENDID, POWERID, BASICCOMMAND, LANGUAGEMENU) VALUES
  (1, 2, 0, 0, '显示主窗口', '', '2', 1, 1, 0, 0, 0, 0),
  (2, 2, 0, 1, '', '', '', 1, 2, 0, 0, 0, 0),
  (3, 2, 0, 0, '退出', '', '1', 1, 3, 2, 0, 0, 0);

-- The main tool bar 1: buttons, a label and a look-style combo box.
INSERT OR REPLACE INTO SYSTOOLBAR VALUES(1, 'MAINTOOLBAR', '主工具栏', 0, 0, 0, 1, 1, 0, 0, 0, '');
INSERT OR REPLACE INTO SYSTOOLBARBTN(BUTTONID, PARENTID, TOOLBARID, LEGENDID, POWERID, BUTTONTYPE, BUTTONCODE, BUTTONNAME, BUTTONPROP, BUTTONWIDTH, VISIBLE, DISPORDER, BTNACTINSIDS, BTNTOOLTIP, BTNSHOWTEXT, BUTTONTEXT) VALUES
  (1, 0, 1, 4, 0, 110, '', 'GATHERSTATE', '', 0, 1, 1, '33', '采集状态', 1, '采集'),
  (2, 0, 1, 5, 0, 110, '', 'DATASTATE', '', 0, 1, 2, '34', '数据库状态', 1, '数据'),
  (3, 0, 1, 3, 0, 110, '', 'SAVE', '', 0, 1, 3, '32', '保存设置', 0, '保存'),
  (4, 0, 1, 0, 0, 0, '', '', '', 0, 1, 4, '', '', 0, ''),
  (5, 0, 1, 0, 0, 117, '', '', '<PROPS><Caption>界面风格:</Caption></PROPS>', 0, 1, 5, '', '', 0, ''),
  (6, 0, 1, 0, 0, 113, '', 'APPSKINSTYLE', '<PROPS><DATASOURCE>0</DATASOURCE><LISTVALUE>XP 风格,0;Office 2003,2;VS 2008,4;蓝色主题,10;绿色主题,11;紫色主题,12</LISTVALUE><CBN_SELCHANGE>60</CBN_SELCHANGE></PROPS>', 120, 1, 6, '', '界面风格', 0, ''),
  (7, 0, 1, 0, 0, 0, '', '', '', 0, 1, 7, '', '', 0, ''),
  (8, 0, 1, 1, 0, 110, '', 'ABOUT', '', 0, 1, 8, '30', '关于', 0, '关于'),
  (9, 0, 1, 2, 0, 110, '', 'QUIT', '', 0, 1, 9, '1', '退出', 0, '退出');
INSERT OR REPLACE INTO SYSACT VALUES(13, '选择界面风格', 1, '', 'GUID_MAINFRAMEWND', 'CallChangeAppLook', '', '', '', 0);
INSERT OR REPLACE INTO SYSACTINST VALUES(60, 13, '选择界面风格', 0, '<PARAMS><PAM_APPSKINSTYLE>@APPSKINSTYLE@</PAM_APPSKINSTYLE></PARAMS>', 0);

-- The status bar 1: a stretching text pane, the time and the user.
INSERT OR REPLACE INTO SysStatusBar VALUES(1, 'MAINSTATUSBAR', '主状态栏', '');
INSERT OR REPLACE INTO SysStatusPane(IndicatorID, StatusBarID, IndicatorCode, IndicatorName, IndicatorText,
  Stretch, Noborders, Width, UseTextColor, TextColor, UseBkgndColor, BkgndColor, UseLegend, LegendID, Tooltip,
  TextAlign, FontBold, PowerID, EnableProgressBar, RangeMin, RangeMax, DisplayText, DBKActInsIDs,
  VisibleControl, VisibleExpress, Visible, DispOrder) VALUES
  (1, 1, '', 'TEXT', '就绪', 1, 0, 0, 0, 0, 0, 0, 0, 0, '', 0, 0, 0, 0, 0, 0, 0, '', 0, '', 1, 1),
  (2, 1, '', 'PROGRESS', '', 0, 0, 160, 0, 0, 0, 0, 0, 0, '采集进度', 1, 0, 0, 1, 0, 100, 1, '45', 0, '', 1, 2),
  (3, 1, '', 'USER', '用户', 0, 0, 140, 1, 8388608, 0, 0, 1, 5, '当前用户，双击修改密码', 1, 1, 0, 0, 0, 0, 0,
   '104', 0, '', 1, 3);

-- The navigation tree 1; its nodes come from the scripts of the pages they open (NODEORDER bands:
-- 采集站点 10, 采集数据 20, 附件 30, 采集日志 40, 系统 50).
INSERT OR REPLACE INTO SysNavTree(NavTreeID, NavTreeName, CHGActInsIDs, NavTreeProp) VALUES(1, '导航树', '', '');
