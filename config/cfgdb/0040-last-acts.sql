-- The actions that had no act yet: the site-end hook script and the run's preset record values
-- (the spider module's events), the web-news-site card with the site address panel in place, the
-- forum recognition card with the forum board panel in place, the common-tasks pane beside the
-- site grid, and the database connection test of 工具.
-- Ids: gathering 1000-2999, platform below 1000. Run by COXConfigSeeder in one transaction; no
-- BEGIN or COMMIT here.

INSERT OR REPLACE INTO SYSACT(SYSACTID, SYSACTNAME, ACTTYPE, DLLNAME, INTERFACENAME, FUNNAME, PARAINNAMESTR,
  PUBVARNAMESTR, PUBACTNAMESTR, RESID) VALUES
  (66, '测试数据库连接', 0, '', 'GUID_OVAPPGUIMODULE', 'CallOpenDBConnectDlg', '', '', '', 0),
  (67, '任务窗格', 0, '', 'GUID_OVAPPGUIMODULE', 'CallTasksPanelContainer', 'PAM_TASKSPANELID;PAM_INPLACEWND', '', '', 0),
  (1100, '运行采集脚本', 0, '', 'GUID_OVSPIDERMODULE', 'CallExecuteSpiderScript', 'PAM_LOADSCRIPTMETHOD;PAM_SCRIPTID;PAM_SCRIPT;PAM_INPUTPARAM', '', '', 0),
  (1101, '采集记录预设值', 0, '', 'GUID_OVSPIDERMODULE', 'CallSetSpiderRecordPresetValue', 'PAM_SETCTXVALMETHOD;PAM_PRESETVALUES;PAM_VALUESQL;PAM_SQLEXEPOS', '', '', 0),
  (1102, '网站地址面板', 0, '', 'GUID_OVSPIDERMODULE', 'CallCreateWebSiteItemPanel', 'PAM_INPLACEWND;PAM_INITWEBSITEURL;PAM_SHOWSPIDERDEPTH', '', '', 0),
  (1103, '论坛板块面板', 0, '', 'GUID_OVSPIDERMODULE', 'CallCreateWebForumItemPanel', 'PAM_INPLACEWND', '', '', 0);

-- The site-end hook: a script that does nothing until the user writes it. Its input names only
-- ids and counts, never a text a site or user typed.
INSERT OR REPLACE INTO SYSAPPSCRIPT(SCRIPTID, SCRIPT, ENCRYPTFLAG, SCRIPTNAME, SCRIPTTYPE) VALUES(1000,
'-- 站点采集结束时运行（采集模块的事件 PAM_ONSPIDER_SITEEND，act instance 1100）。
-- params 是属性包的 XML：SITEID 站点编号，RESULT 成功为 1，COUNT 新记录数。
-- Runs when a site''s gathering ends; params holds SITEID, RESULT (1 on success) and COUNT.
function main(params)
  -- 在这里写站点采集结束后要做的事，例如通知或统计。
  return ""
end
', '0', '站点采集结束', 0);

INSERT OR REPLACE INTO SYSACTINST(ACTINSID, SYSACTID, INSTNAME, POWERID, PARAMSTR, EXECMODE) VALUES
  -- 工具: the connection dialog on its own, to test a connection (nothing is stored).
  (163, 66, '测试数据库连接', 9, '<PARAMS></PARAMS>', 0),
  -- The spider module's events: the hook script at every site's end, the preset record values
  -- (none until the user adds elements to PAM_PRESETVALUES) when a run starts.
  (1100, 1100, '站点采集结束脚本', 0, '<PARAMS><PAM_LOADSCRIPTMETHOD>0</PAM_LOADSCRIPTMETHOD><PAM_SCRIPTID>1000</PAM_SCRIPTID><PAM_INPUTPARAM>&lt;SITEID&gt;@PAM_SPIDERSITE_SITEID@&lt;/SITEID&gt;&lt;RESULT&gt;@PAM_SPIDERSITE_RESULT@&lt;/RESULT&gt;&lt;COUNT&gt;@PAM_SPIDERSITE_CHANGECOUNT@&lt;/COUNT&gt;</PAM_INPUTPARAM></PARAMS>', 0),
  (1101, 1101, '采集记录预设值', 0, '<PARAMS><PAM_SETCTXVALMETHOD>0</PAM_SETCTXVALMETHOD><PAM_PRESETVALUES></PAM_PRESETVALUES></PARAMS>', 0),
  -- The panels in place inside their cards' hosts.
  (1102, 1102, '网站地址面板', 0, '<PARAMS><PAM_SHOWSPIDERDEPTH>1</PAM_SHOWSPIDERDEPTH></PARAMS>', 0),
  (1103, 1103, '论坛板块面板', 0, '<PARAMS></PARAMS>', 0),
  -- The cards: 文件 → 新建其他站点 → 网站新闻站点 and the forum template grid's 识别论坛.
  (1104, 1083, '网站新闻站点卡片', 4, '<PARAMS><PAM_SYSCARDID>1001</PAM_SYSCARDID><PAM_CREATEFLAG>16</PAM_CREATEFLAG></PARAMS>', 0),
  (1105, 1083, '识别论坛卡片', 0, '<PARAMS><PAM_SYSCARDID>1002</PAM_SYSCARDID><PAM_CREATEFLAG>16</PAM_CREATEFLAG></PARAMS>', 0),
  -- The web-news-site card's OK: the panel's value (a bag of PAM_SITEURL, PAM_SITENAME, ...) is
  -- the site; it goes into the current site group.
  (1012, 1017, '新建网站新闻站点', 4, '<PARAMS><PAM_SAVETOUSERITEM>@SPIDERITEMID@</PAM_SAVETOUSERITEM><PAM_SUBSITEPROPS>@SUBSITE@</PAM_SUBSITEPROPS></PARAMS>', 0),
  -- The common tasks: every enabled site (a fixed statement, no value pasted in).
  (1106, 1033, '采集全部启用站点', 1, '<PARAMS><PAM_READSITEMEHTOD>1</PAM_READSITEMEHTOD><PAM_READSITESQL>SELECT SITEID FROM SYSSPIDERSITE WHERE ENABLEFLAG=1 ORDER BY SITEID</PAM_READSITESQL></PARAMS>', 0),
  (1107, 67, '常用任务', 0, '<PARAMS><PAM_TASKSPANELID>1003</PAM_TASKSPANELID><PAM_CREATEFLAG>64</PAM_CREATEFLAG></PARAMS>', 0),
  -- 新闻记录 (tool bar 1 and the tasks pane) names its list in PAM_ACTINSTIDS, which the action
  -- reads only with PAM_LOADACTINSTMETHOD 1; without it the button opened nothing.
  (3024, 3018, '打开新闻记录', 2, '<PARAMS><PAM_LOADACTINSTMETHOD>1</PAM_LOADACTINSTMETHOD><PAM_ACTINSTIDS>3003</PAM_ACTINSTIDS></PARAMS>', 0),
  -- The spider module's parameters, with the two events above; a site queued, started, done
  -- or failed and the run's end also tell the site grid ("sites changed", 1061), so it shows
  -- each site's state, last run and count while the run goes.
  (1000, 1041, '采集模块参数', 0, '<PARAMS><PAM_SPIDER_HASAUTOREG>1</PAM_SPIDER_HASAUTOREG><PAM_SPIDER_HASTRANSLATE>0</PAM_SPIDER_HASTRANSLATE><PAM_SPIDER_HASREQUERYVAL>1</PAM_SPIDER_HASREQUERYVAL><PAM_SPIDER_CANGONEXTPAGE>1</PAM_SPIDER_CANGONEXTPAGE><PAM_SPIDER_HASGETVALBYSSQL>1</PAM_SPIDER_HASGETVALBYSSQL><PAM_SPIDER_HASRECORDFILTER>1</PAM_SPIDER_HASRECORDFILTER><PAM_SPIDER_HASLABELWORDS>1</PAM_SPIDER_HASLABELWORDS><PAM_SPIDER_HASANTISPIDER>1</PAM_SPIDER_HASANTISPIDER><PAM_SPIDER_HASSPIDERATT>1</PAM_SPIDER_HASSPIDERATT><PAM_SPIDER_HASRENAMEATT>1</PAM_SPIDER_HASRENAMEATT><PAM_SPIDER_HASCOMPACTATT>0</PAM_SPIDER_HASCOMPACTATT><PAM_SPIDER_HASEXTRCPLXURL>1</PAM_SPIDER_HASEXTRCPLXURL><PAM_SPIDER_HASBACKUPEXTRACT>1</PAM_SPIDER_HASBACKUPEXTRACT><PAM_SPIDER_HASEXTRONLYURL>1</PAM_SPIDER_HASEXTRONLYURL><PAM_SPIDER_HASCUSTOMSCRIPT>1</PAM_SPIDER_HASCUSTOMSCRIPT><PAM_SPIDER_HASBIG5TOGB>1</PAM_SPIDER_HASBIG5TOGB><PAM_SPIDER_HASEXTRPAGECOUNT>1</PAM_SPIDER_HASEXTRPAGECOUNT><PAM_SPIDER_HASDISABLEURLLOG>1</PAM_SPIDER_HASDISABLEURLLOG><PAM_SPIDER_ENABLECUSTOMRULE>1</PAM_SPIDER_ENABLECUSTOMRULE><PAM_SPIDER_ENABLESUBSHEET>1</PAM_SPIDER_ENABLESUBSHEET><PAM_SPIDER_ENABLEEXTRWEIBO>1</PAM_SPIDER_ENABLEEXTRWEIBO><PAM_SPIDER_HASSPIDERRUNPARAM>1</PAM_SPIDER_HASSPIDERRUNPARAM><PAM_ONSPIDER_START>1101</PAM_ONSPIDER_START><PAM_ONSPIDER_ADDNEWTASK>1061</PAM_ONSPIDER_ADDNEWTASK><PAM_ONSPIDER_SITESTART>1061</PAM_ONSPIDER_SITESTART><PAM_ONSPIDER_SITEEND>1100,1061</PAM_ONSPIDER_SITEEND><PAM_ONSPIDER_SITEFAILED>1061</PAM_ONSPIDER_SITEFAILED><PAM_ONSPIDER_STOP>1061</PAM_ONSPIDER_STOP></PARAMS>', 0);

-- Card 1001: the site address panel (the user fetches the page, names the site, narrows its
-- links), 确定 adds the news site, tells the site grid (1061) and closes.
INSERT OR REPLACE INTO SysCard(SysCardID, SysResID, ResAtPos, CardCode, CARDNAME, Caption, AutoLoad, ReadOnly,
  Width, Height, SQLExePos, CardProp) VALUES
  (1001, 0, 0, 'WEBNEWSSITE', '网站新闻站点', '网站新闻站点', 0, 0, 600, 460, 0, '<PROPS><Border>1</Border></PROPS>'),
  (1002, 0, 0, 'FORUMRECOGNISE', '识别论坛', '识别论坛', 0, 0, 600, 460, 0, '<PROPS><Border>1</Border></PROPS>'),
  (1003, 0, 0, 'COMMONTASKS', '常用任务', '常用任务', 0, 0, 200, 400, 0, '');
INSERT OR REPLACE INTO SysCardField(FIELDID, SYSCARDID, FIELDNAME, ParentID, Caption, InputType, ReadOnly, IsNotNull,
  Top, Left, Width, Height, DISPORDER, FieldProp) VALUES
  (1100, 1001, 'SUBSITE', 0, '', 134, 0, 0, 10, 10, 570, 360, 1, '<PROPS><ACTINSTID>1102</ACTINSTID></PROPS>'),
  (1101, 1001, 'OK', 0, '确定', 110, 0, 0, 382, 380, 90, 30, 2, '<PROPS><BN_CLICKED>1012,1061,160</BN_CLICKED></PROPS>'),
  (1102, 1001, 'CANCEL', 0, '取消', 110, 0, 0, 382, 480, 90, 30, 3, '<PROPS><BN_CLICKED>161</BN_CLICKED></PROPS>'),
  -- Card 1002: which stored template fits a forum, its boards, and a test of a forum account.
  (1110, 1002, 'FORUM', 0, '', 134, 0, 0, 10, 10, 570, 360, 1, '<PROPS><ACTINSTID>1103</ACTINSTID></PROPS>'),
  (1111, 1002, 'CLOSE', 0, '关闭', 110, 0, 0, 382, 480, 90, 30, 2, '<PROPS><BN_CLICKED>161</BN_CLICKED></PROPS>'),
  -- Card 1003, the tasks pane: groups (115) of tasks (110) with their legends.
  (1120, 1003, 'G_SITES', 0, '站点', 115, 0, 0, 0, 0, 0, 0, 1, ''),
  (1121, 1003, 'NEWSITE', 1120, '新建站点', 110, 0, 0, 0, 0, 0, 0, 2, '<PROPS><APPEARANCE>1</APPEARANCE><NORMALIMAGE>1000</NORMALIMAGE><BN_CLICKED>1010</BN_CLICKED></PROPS>'),
  (1122, 1003, 'WEBNEWSSITE', 1120, '网站新闻站点', 110, 0, 0, 0, 0, 0, 0, 3, '<PROPS><APPEARANCE>1</APPEARANCE><NORMALIMAGE>1004</NORMALIMAGE><BN_CLICKED>1104</BN_CLICKED></PROPS>'),
  (1123, 1003, 'RESTORESITES', 1120, '恢复站点', 110, 0, 0, 0, 0, 0, 0, 4, '<PROPS><BN_CLICKED>1016</BN_CLICKED></PROPS>'),
  (1130, 1003, 'G_GATHER', 0, '采集', 115, 0, 0, 0, 0, 0, 0, 5, ''),
  (1131, 1003, 'STARTALL', 1130, '采集全部启用站点', 110, 0, 0, 0, 0, 0, 0, 6, '<PROPS><APPEARANCE>1</APPEARANCE><NORMALIMAGE>1002</NORMALIMAGE><BN_CLICKED>1106</BN_CLICKED></PROPS>'),
  (1132, 1003, 'STARTDUE', 1130, '采集到期站点', 110, 0, 0, 0, 0, 0, 0, 7, '<PROPS><BN_CLICKED>1021</BN_CLICKED></PROPS>'),
  (1133, 1003, 'STOP', 1130, '停止采集', 110, 0, 0, 0, 0, 0, 0, 8, '<PROPS><APPEARANCE>1</APPEARANCE><NORMALIMAGE>1003</NORMALIMAGE><BN_CLICKED>1022</BN_CLICKED></PROPS>'),
  (1140, 1003, 'G_DATA', 0, '数据', 115, 0, 0, 0, 0, 0, 0, 9, ''),
  (1141, 1003, 'RECORDS', 1140, '新闻记录', 110, 0, 0, 0, 0, 0, 0, 10, '<PROPS><APPEARANCE>1</APPEARANCE><NORMALIMAGE>5</NORMALIMAGE><BN_CLICKED>3024</BN_CLICKED></PROPS>'),
  (1142, 1003, 'SHEETS', 1140, '表单管理', 110, 0, 0, 0, 0, 0, 0, 11, '<PROPS><BN_CLICKED>3052</BN_CLICKED></PROPS>');

-- The site page: the tasks pane left of the site grid (split 1001 now holds two columns).
INSERT OR REPLACE INTO SYSMPAGETABSPLIT(TABPAGEID, PAGESPLITID, PARENTSPLITID, SPLITORDER, SPLITTYPE, INITDISPRATIO) VALUES
  (1000, 1006, 1001, 1, 0, 20),
  (1000, 1007, 1001, 2, 0, 80);
INSERT OR REPLACE INTO SYSMPAGETABCELL(CELLID, MPAGEID, TABPAGEID, CELLORDER, LOADFLAG, ACTINSID, PAGESPLITID) VALUES
  (1000, 1000, 1000, 1, 1, 1053, 1007),
  (1007, 1000, 1000, 5, 1, 1107, 1006);

-- Menus: 文件 → 新建其他站点 → 网站新闻站点 opens card 1001; 工具 gets the connection test; the
-- forum template grid's menu gets 识别论坛.
INSERT OR REPLACE INTO SYSMENUNODE(NODEID, MENUID, PARENTID, NODETYPE, NODECODE, NODENAME, NODETIP, ACTINSIDS,
  VISIBLE, NODEORDER, LEGENDID, POWERID, BASICCOMMAND, LANGUAGEMENU) VALUES
  (1003, 1, 1001, 0, 'ID_GATHERMENU_WEBNEWSSITE', '网站新闻站点(&W)...', '由网站首页新建新闻站点', '1104', 1, 2, 0, 0, 0, 0),
  (69, 1, 6, 0, 'ID_MENU_TOOLS_DBCONNTEST', '测试数据库连接(&E)...', '测试一个数据库的连接设置', '163', 1, 78, 0, 9, 0, 0),
  (6, 3005, 0, 0, '', '识别论坛...', '哪个论坛模板适合一个论坛', '1105', 1, 6, 0, 0, 0, 0);
