-- The record tables of the application database: the default sheet "NEWS", the attachments, the
-- forum templates, the sheet and field registers, the initial columns of a new sheet and the
-- permission tables, each a resource template with its table and field dictionary. The rows with
-- CHECKVERFLAG and ENBLEPUBFLAG set are created by the application database upgrade; the two
-- registers (resource type 3) also get their shipped rows. Script 3001, run by the upgrade after
-- the tables ("CHECKAPPDBVERSCRIPT"), makes the views through which the application database
-- serves every registered sheet as a template (SYSRESTEMPL, SYSTABLEDICT, SYSFIELDDICT).
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

INSERT OR REPLACE INTO SYSRESTEMPL(SYSRESID, SYSRESCODE, SYSRESNAME, TABLENAME, SYSRESTYPE) VALUES
  (3001, 'RES_NEWS', '新闻', 'NEWS', 0),
  (3002, 'RES_SYSATTACHMENT', '附件', 'SYSATTACHMENT', 0),
  (3003, 'RES_SYSBBSTEMPL', '论坛模板', 'SYSBBSTEMPL', 0),
  (3004, 'RES_SYSSHEETINFO', '采集表单', 'SYSSHEETINFO', 3),
  (3005, 'RES_SYSFIELDINFO', '表单字段', 'SYSFIELDINFO', 3),
  (3006, 'RES_TBLTEXTSHEET', '表单初始字段', 'TBLTEXTSHEET', 0),
  (3010, 'RES_SYSUSERUNIT', '单位', 'SYSUSERUNIT', 0),
  (3011, 'RES_SYSUSER', '用户', 'SYSUSER', 0),
  (3012, 'RES_SYSROLE', '角色', 'SYSROLE', 0),
  (3013, 'RES_SYSUSERGROUP', '用户组', 'SYSUSERGROUP', 0),
  (3014, 'RES_SYSPOWER', '权限', 'SYSPOWER', 0),
  (3015, 'RES_SYSUSER2ROLE', '用户角色', 'SYSUSER2ROLE', 0),
  (3016, 'RES_SYSUSERGROUP2ROLE', '用户组角色', 'SYSUSERGROUP2ROLE', 0),
  (3017, 'RES_SYSUSER2GROUP', '用户所属组', 'SYSUSER2GROUP', 0),
  (3018, 'RES_SYSROLE2POWER', '角色权限', 'SYSROLE2POWER', 0),
  (3019, 'RES_SYSUSERGROUP2POWER', '用户组权限', 'SYSUSERGROUP2POWER', 0),
  (3020, 'RES_SYSUSER2POWER', '用户权限', 'SYSUSER2POWER', 0),
  (3021, 'RES_SYSRES2POWER', '资源权限', 'SYSRES2POWER', 0),
  (3022, 'RES_SYSSESSION', '登录会话', 'SYSSESSION', 0),
  (3023, 'RES_SYSDATALOG', '数据日志', 'SYSDATALOG', 0);

-- The registers come first: a new sheet's rows name them.
INSERT OR REPLACE INTO SYSTABLEDICT(SYSTABLEID, TABLENAME, TABLECHNNAME, KEYFIELDNAME, TABLEVERSION,
  ENBLEPUBFLAG, CHECKVERFLAG) VALUES
  (3001, 'SYSSHEETINFO', '采集表单', 'SHEETID', '1.0', 1, 1),
  (3002, 'SYSFIELDINFO', '表单字段', 'FIELDID', '1.0', 1, 1),
  (3003, 'NEWS', '新闻', 'RECID', '1.0', 1, 1),
  (3004, 'SYSATTACHMENT', '附件', 'ATTID', '1.0', 1, 1),
  (3005, 'SYSBBSTEMPL', '论坛模板', 'TEMPLID', '1.0', 1, 1),
  (3006, 'TBLTEXTSHEET', '表单初始字段', 'RECID', '1.0', 0, 0),
  (3010, 'SYSUSERUNIT', '单位', 'UNITID', '1.0', 1, 1),
  (3011, 'SYSUSER', '用户', 'USERID', '1.0', 1, 1),
  (3012, 'SYSROLE', '角色', 'ROLEID', '1.0', 1, 1),
  (3013, 'SYSUSERGROUP', '用户组', 'GROUPID', '1.0', 1, 1),
  (3014, 'SYSPOWER', '权限', 'POWERID', '1.0', 1, 1),
  (3015, 'SYSUSER2ROLE', '用户角色', 'RECORDID', '1.0', 1, 1),
  (3016, 'SYSUSERGROUP2ROLE', '用户组角色', 'RECORDID', '1.0', 1, 1),
  (3017, 'SYSUSER2GROUP', '用户所属组', 'RECORDID', '1.0', 1, 1),
  (3018, 'SYSROLE2POWER', '角色权限', 'RECORDID', '1.0', 1, 1),
  (3019, 'SYSUSERGROUP2POWER', '用户组权限', 'RECORDID', '1.0', 1, 1),
  (3020, 'SYSUSER2POWER', '用户权限', 'RECORDID', '1.0', 1, 1),
  (3021, 'SYSRES2POWER', '资源权限', 'RECORDID', '1.0', 1, 1),
  (3022, 'SYSSESSION', '登录会话', 'SESSIONID', '1.0', 1, 1),
  (3023, 'SYSDATALOG', '数据日志', 'LOGID', '1.0', 1, 1);

-- Field types: 0 text, 1 date-time, 2 integer, 3 decimal, 4 long text, 5 bytes.
-- The default sheet: the news fields the article recognition fills, then the columns the gathering
-- server writes for every record (its PAM_RECORD_* parameters name them).
INSERT OR REPLACE INTO SysFieldDict(FIELDID, TABLENAME, FIELDNAME, FIELDCHNNAME, FIELDTYPE, FIELDLEN,
  TABLEORDER, FIELDPROP) VALUES
  (3101, 'NEWS', 'RECID', '编号', 2, 0, 0, '<ROOT><PrimaryFlag>1</PrimaryFlag></ROOT>'),
  (3102, 'NEWS', 'NEWSTITLE', '标题', 0, 250, 1, '<ROOT><TitleFlag>1</TitleFlag></ROOT>'),
  (3103, 'NEWS', 'NEWSAUTHOR', '作者', 0, 100, 2, ''),
  (3104, 'NEWS', 'NEWSSOURCE', '来源', 0, 100, 3, ''),
  (3105, 'NEWS', 'PUBDATETIME', '发布日期', 0, 30, 4, ''),
  (3106, 'NEWS', 'NEWSCONTENT', '正文', 4, 0, 5, ''),
  (3107, 'NEWS', 'NEWSKEYWORDS', '关键字', 0, 200, 6, ''),
  (3108, 'NEWS', 'NEWSABSTRACT', '摘要', 0, 1000, 7, ''),
  (3109, 'NEWS', 'URLADDR', '网址', 0, 500, 8, ''),
  (3110, 'NEWS', 'ADDDATETIME', '采集时间', 0, 30, 9, ''),
  (3111, 'NEWS', 'SITEID', '站点', 2, 0, 10, '<ROOT><IndexFlag>1</IndexFlag></ROOT>'),
  (3112, 'NEWS', 'URLHASH', '网址哈希', 0, 50, 11, '<ROOT><IndexFlag>1</IndexFlag></ROOT>'),
  (3113, 'NEWS', 'ITEMID', '频道', 2, 0, 12, ''),
  (3114, 'NEWS', 'SHEETID', '表单', 2, 0, 13, ''),
  (3115, 'NEWS', 'USERID', '用户', 2, 0, 14, ''),
  (3116, 'NEWS', 'RECORDCODE', '记录编码', 0, 40, 15, ''),
  (3117, 'NEWS', 'UPDDATETIME', '更新时间', 0, 30, 16, ''),
  (3118, 'NEWS', 'ATTFILECOUNT', '附件数', 2, 0, 17, '<ROOT><DefaultValue>0</DefaultValue></ROOT>'),
  (3119, 'NEWS', 'PUBRECDID', '发布编号', 2, 0, 18, '<ROOT><DefaultValue>0</DefaultValue></ROOT>');

-- Attachments: the columns the gathering server writes (its PAM_RECORDATT_* parameters name them),
-- the size and the origin the record view selects by. No column keeps a proxy password.
INSERT OR REPLACE INTO SysFieldDict(FIELDID, TABLENAME, FIELDNAME, FIELDCHNNAME, FIELDTYPE, FIELDLEN,
  TABLEORDER, FIELDPROP) VALUES
  (3131, 'SYSATTACHMENT', 'ATTID', '编号', 2, 0, 0, '<ROOT><PrimaryFlag>1</PrimaryFlag></ROOT>'),
  (3132, 'SYSATTACHMENT', 'SHEETID', '表单', 2, 0, 1, '<ROOT><IndexFlag>1</IndexFlag></ROOT>'),
  (3133, 'SYSATTACHMENT', 'RECORDID', '记录', 2, 0, 2, '<ROOT><IndexFlag>1</IndexFlag></ROOT>'),
  (3134, 'SYSATTACHMENT', 'FILECODE', '文件编码', 0, 50, 3, ''),
  (3135, 'SYSATTACHMENT', 'ATTNAME', '名称', 0, 250, 4, ''),
  (3136, 'SYSATTACHMENT', 'ATTTYPE', '类型', 2, 0, 5, '<ROOT><DefaultValue>0</DefaultValue></ROOT>'),
  (3137, 'SYSATTACHMENT', 'FILENAME', '文件名', 0, 250, 6, ''),
  (3138, 'SYSATTACHMENT', 'FILEURL', '地址', 0, 500, 7, ''),
  (3139, 'SYSATTACHMENT', 'FILESIZE', '大小', 2, 0, 8, '<ROOT><DefaultValue>0</DefaultValue></ROOT>'),
  (3140, 'SYSATTACHMENT', 'DOWNLOADFLAG', '状态', 2, 0, 9, '<ROOT><DefaultValue>0</DefaultValue></ROOT>'),
  (3141, 'SYSATTACHMENT', 'FAILEDCOUNT', '失败次数', 2, 0, 10, '<ROOT><DefaultValue>0</DefaultValue></ROOT>'),
  (3142, 'SYSATTACHMENT', 'SAVEMODE', '保存方式', 2, 0, 11, ''),
  (3143, 'SYSATTACHMENT', 'COMPACTFLAG', '压缩', 2, 0, 12, ''),
  (3144, 'SYSATTACHMENT', 'SAVEPATH', '保存路径', 0, 500, 13, ''),
  (3145, 'SYSATTACHMENT', 'INRECORDFLAG', '正文内', 2, 0, 14, ''),
  (3146, 'SYSATTACHMENT', 'REFERERURL', '引用页', 0, 500, 15, ''),
  (3147, 'SYSATTACHMENT', 'PROXYSERVER', '代理服务器', 0, 100, 16, ''),
  (3148, 'SYSATTACHMENT', 'PROXYPORT', '代理端口', 2, 0, 17, ''),
  (3149, 'SYSATTACHMENT', 'PROXYUSER', '代理用户', 0, 50, 18, ''),
  (3150, 'SYSATTACHMENT', 'ATTFROMTYPE', '来源', 2, 0, 19, '<ROOT><DefaultValue>0</DefaultValue></ROOT>'),
  (3151, 'SYSATTACHMENT', 'ATTBLOB', '内容', 5, 0, 20, '');

INSERT OR REPLACE INTO SysFieldDict(FIELDID, TABLENAME, FIELDNAME, FIELDCHNNAME, FIELDTYPE, FIELDLEN,
  TABLEORDER, FIELDPROP) VALUES
  (3161, 'SYSBBSTEMPL', 'TEMPLID', '编号', 2, 0, 0, '<ROOT><PrimaryFlag>1</PrimaryFlag></ROOT>'),
  (3162, 'SYSBBSTEMPL', 'TEMPLNAME', '模板名称', 0, 100, 1, '<ROOT><ChkExistFlag>1</ChkExistFlag></ROOT>'),
  (3163, 'SYSBBSTEMPL', 'POWERDBY', '论坛程序', 0, 100, 2, ''),
  (3164, 'SYSBBSTEMPL', 'TESTBBSURL', '测试地址', 0, 250, 3, ''),
  (3165, 'SYSBBSTEMPL', 'TEMPLVER', '版本', 0, 20, 4, ''),
  (3166, 'SYSBBSTEMPL', 'MATCHTEMPLRULE', '模板匹配规则', 4, 0, 5, ''),
  (3167, 'SYSBBSTEMPL', 'MATCHITEMRULE', '内容匹配规则', 4, 0, 6, ''),
  (3168, 'SYSBBSTEMPL', 'SITEID', '站点', 2, 0, 7, ''),
  (3169, 'SYSBBSTEMPL', 'TEMPLORDER', '顺序', 2, 0, 8, '');

-- The sheet register (one row per sheet; its id is the sheet's template id) and the field register.
INSERT OR REPLACE INTO SysFieldDict(FIELDID, TABLENAME, FIELDNAME, FIELDCHNNAME, FIELDTYPE, FIELDLEN,
  TABLEORDER, FIELDPROP) VALUES
  (3171, 'SYSSHEETINFO', 'SHEETID', '编号', 2, 0, 0, '<ROOT><PrimaryFlag>1</PrimaryFlag></ROOT>'),
  (3172, 'SYSSHEETINFO', 'SHEETNAME', '表名', 0, 50, 1, '<ROOT><ChkExistFlag>1</ChkExistFlag></ROOT>'),
  (3173, 'SYSSHEETINFO', 'SHEETTITLE', '名称', 0, 100, 2, ''),
  (3174, 'SYSSHEETINFO', 'READMODEL', '阅读模板', 0, 200, 3, ''),
  (3175, 'SYSSHEETINFO', 'SHEETCODE', '代码', 0, 50, 4, ''),
  (3176, 'SYSSHEETINFO', 'DEFAULTSHEET', '默认表单', 2, 0, 5, '<ROOT><DefaultValue>0</DefaultValue></ROOT>'),
  (3177, 'SYSSHEETINFO', 'RELATESHEETS', '相关表', 0, 200, 6, ''),
  (3181, 'SYSFIELDINFO', 'FIELDID', '编号', 2, 0, 0, '<ROOT><PrimaryFlag>1</PrimaryFlag></ROOT>'),
  (3182, 'SYSFIELDINFO', 'SHEETID', '表单', 2, 0, 1, '<ROOT><ChkExistFlag>1</ChkExistFlag><IndexFlag>1</IndexFlag></ROOT>'),
  (3183, 'SYSFIELDINFO', 'TABLEORDER', '顺序', 2, 0, 2, ''),
  (3184, 'SYSFIELDINFO', 'RMTFIELDID', '远程编号', 2, 0, 3, ''),
  (3185, 'SYSFIELDINFO', 'FIELDNAME', '字段名', 0, 50, 4, '<ROOT><ChkExistFlag>1</ChkExistFlag></ROOT>'),
  (3186, 'SYSFIELDINFO', 'FIELDTITLE', '标题', 0, 100, 5, ''),
  (3187, 'SYSFIELDINFO', 'FIELDTYPE', '类型', 2, 0, 6, ''),
  (3188, 'SYSFIELDINFO', 'FIELDLENGTH', '长度', 2, 0, 7, ''),
  (3189, 'SYSFIELDINFO', 'ISCANLIST', '列表显示', 2, 0, 8, ''),
  (3190, 'SYSFIELDINFO', 'LISTALIGNFMT', '对齐', 2, 0, 9, ''),
  (3191, 'SYSFIELDINFO', 'LISTWIDTH', '列宽', 2, 0, 10, ''),
  (3192, 'SYSFIELDINFO', 'CHKEXISTFLAG', '查重', 2, 0, 11, ''),
  (3193, 'SYSFIELDINFO', 'TITLEFLAG', '标题字段', 2, 0, 12, ''),
  (3194, 'SYSFIELDINFO', 'ISNOTNULL', '不为空', 2, 0, 13, ''),
  (3195, 'SYSFIELDINFO', 'SYSFIELDFLAG', '系统字段', 2, 0, 14, ''),
  (3196, 'SYSFIELDINFO', 'DEFAULTVALUE', '默认值', 0, 100, 15, ''),
  (3197, 'SYSFIELDINFO', 'REFTYPE', '引用类型', 2, 0, 16, ''),
  (3198, 'SYSFIELDINFO', 'FLDINPUTTYPE', '输入方式', 2, 0, 17, ''),
  (3199, 'SYSFIELDINFO', 'FLDDEFAULTVALUE', '输入默认值', 0, 100, 18, '');

-- The columns every new sheet gets (SYSFIELDFLAG); the address and the gathered time are listed.
INSERT OR REPLACE INTO SysFieldDict(FIELDID, TABLENAME, FIELDNAME, FIELDCHNNAME, FIELDTYPE, FIELDLEN,
  TABLEORDER, FIELDPROP) VALUES
  (3201, 'TBLTEXTSHEET', 'RECID', '编号', 2, 0, 0, '<ROOT><PrimaryFlag>1</PrimaryFlag><SYSFIELDFLAG>1</SYSFIELDFLAG></ROOT>'),
  (3202, 'TBLTEXTSHEET', 'URLADDR', '网址', 0, 500, 1, '<ROOT><SYSFIELDFLAG>1</SYSFIELDFLAG><CANLISTFLAG>1</CANLISTFLAG><INITCANLIST>1</INITCANLIST></ROOT>'),
  (3203, 'TBLTEXTSHEET', 'ADDDATETIME', '采集时间', 0, 30, 2, '<ROOT><SYSFIELDFLAG>1</SYSFIELDFLAG><CANLISTFLAG>1</CANLISTFLAG><INITCANLIST>1</INITCANLIST></ROOT>'),
  (3204, 'TBLTEXTSHEET', 'SITEID', '站点', 2, 0, 3, '<ROOT><SYSFIELDFLAG>1</SYSFIELDFLAG><IndexFlag>1</IndexFlag></ROOT>'),
  (3205, 'TBLTEXTSHEET', 'URLHASH', '网址哈希', 0, 50, 4, '<ROOT><SYSFIELDFLAG>1</SYSFIELDFLAG><IndexFlag>1</IndexFlag></ROOT>'),
  (3206, 'TBLTEXTSHEET', 'ITEMID', '频道', 2, 0, 5, '<ROOT><SYSFIELDFLAG>1</SYSFIELDFLAG></ROOT>'),
  (3207, 'TBLTEXTSHEET', 'SHEETID', '表单', 2, 0, 6, '<ROOT><SYSFIELDFLAG>1</SYSFIELDFLAG></ROOT>'),
  (3208, 'TBLTEXTSHEET', 'USERID', '用户', 2, 0, 7, '<ROOT><SYSFIELDFLAG>1</SYSFIELDFLAG></ROOT>'),
  (3209, 'TBLTEXTSHEET', 'RECORDCODE', '记录编码', 0, 40, 8, '<ROOT><SYSFIELDFLAG>1</SYSFIELDFLAG></ROOT>'),
  (3210, 'TBLTEXTSHEET', 'UPDDATETIME', '更新时间', 0, 30, 9, '<ROOT><SYSFIELDFLAG>1</SYSFIELDFLAG></ROOT>'),
  (3211, 'TBLTEXTSHEET', 'ATTFILECOUNT', '附件数', 2, 0, 10, '<ROOT><SYSFIELDFLAG>1</SYSFIELDFLAG></ROOT>'),
  (3212, 'TBLTEXTSHEET', 'PUBRECDID', '发布编号', 2, 0, 11, '<ROOT><SYSFIELDFLAG>1</SYSFIELDFLAG></ROOT>');

-- The permission tables, as the configuration database holds them; no row, no password here.
INSERT OR REPLACE INTO SysFieldDict(FIELDID, TABLENAME, FIELDNAME, FIELDCHNNAME, FIELDTYPE, FIELDLEN,
  TABLEORDER, FIELDPROP) VALUES
  (3301, 'SYSUSERUNIT', 'UNITID', '编号', 2, 0, 0, '<ROOT><PrimaryFlag>1</PrimaryFlag></ROOT>'),
  (3302, 'SYSUSERUNIT', 'PARENTID', '上级', 2, 0, 1, ''),
  (3303, 'SYSUSERUNIT', 'USERID', '负责人', 2, 0, 2, ''),
  (3304, 'SYSUSERUNIT', 'UNITCODE', '代码', 0, 50, 3, ''),
  (3305, 'SYSUSERUNIT', 'UNITNAME', '名称', 0, 50, 4, ''),
  (3306, 'SYSUSERUNIT', 'PEERID', '对端编号', 2, 0, 5, ''),
  (3307, 'SYSUSERUNIT', 'APPID', '应用', 2, 0, 6, ''),
  (3311, 'SYSUSER', 'USERID', '编号', 2, 0, 0, '<ROOT><PrimaryFlag>1</PrimaryFlag></ROOT>'),
  (3312, 'SYSUSER', 'UNITID', '单位', 2, 0, 1, ''),
  (3313, 'SYSUSER', 'LOGONNAME', '账号', 0, 50, 2, '<ROOT><ChkExistFlag>1</ChkExistFlag></ROOT>'),
  (3314, 'SYSUSER', 'LOGONPSWD', '密码', 0, 50, 3, ''),
  (3315, 'SYSUSER', 'USERNAME', '姓名', 0, 50, 4, ''),
  (3316, 'SYSUSER', 'ENABLEFLAG', '启用', 2, 0, 5, ''),
  (3317, 'SYSUSER', 'IPRESTRICT', '限制地址', 2, 0, 6, ''),
  (3318, 'SYSUSER', 'USERLOGONIP', '登录地址', 0, 50, 7, ''),
  (3319, 'SYSUSER', 'LOCKBYTIME', '有效期限制', 2, 0, 8, ''),
  (3320, 'SYSUSER', 'STVALIDDATE', '生效日期', 0, 30, 9, ''),
  (3321, 'SYSUSER', 'ENDVALIDDATE', '失效日期', 0, 30, 10, ''),
  (3322, 'SYSUSER', 'ONLINEFLAG', '在线', 2, 0, 11, ''),
  (3323, 'SYSUSER', 'ACTIVETIME', '活动时间', 0, 30, 12, ''),
  (3324, 'SYSUSER', 'PEERID', '对端编号', 2, 0, 13, ''),
  (3325, 'SYSUSER', 'APPID', '应用', 2, 0, 14, ''),
  (3331, 'SYSROLE', 'ROLEID', '编号', 2, 0, 0, '<ROOT><PrimaryFlag>1</PrimaryFlag></ROOT>'),
  (3332, 'SYSROLE', 'PARENTID', '上级', 2, 0, 1, ''),
  (3333, 'SYSROLE', 'ROLECODE', '代码', 0, 50, 2, ''),
  (3334, 'SYSROLE', 'ROLENAME', '名称', 0, 50, 3, ''),
  (3335, 'SYSROLE', 'PEERID', '对端编号', 2, 0, 4, ''),
  (3336, 'SYSROLE', 'APPID', '应用', 2, 0, 5, ''),
  (3341, 'SYSUSERGROUP', 'GROUPID', '编号', 2, 0, 0, '<ROOT><PrimaryFlag>1</PrimaryFlag></ROOT>'),
  (3342, 'SYSUSERGROUP', 'PARENTID', '上级', 2, 0, 1, ''),
  (3343, 'SYSUSERGROUP', 'GROUPCODE', '代码', 0, 50, 2, ''),
  (3344, 'SYSUSERGROUP', 'GROUPNAME', '名称', 0, 50, 3, ''),
  (3345, 'SYSUSERGROUP', 'PEERID', '对端编号', 2, 0, 4, ''),
  (3346, 'SYSUSERGROUP', 'APPID', '应用', 2, 0, 5, ''),
  (3351, 'SYSPOWER', 'POWERID', '编号', 2, 0, 0, '<ROOT><PrimaryFlag>1</PrimaryFlag></ROOT>'),
  (3352, 'SYSPOWER', 'PARENTID', '上级', 2, 0, 1, ''),
  (3353, 'SYSPOWER', 'POWERCODE', '代码', 0, 50, 2, ''),
  (3354, 'SYSPOWER', 'POWERNAME', '名称', 0, 50, 3, ''),
  (3355, 'SYSPOWER', 'POWERTYPE', '类型', 2, 0, 4, ''),
  (3356, 'SYSPOWER', 'PEERID', '对端编号', 2, 0, 5, ''),
  (3357, 'SYSPOWER', 'APPID', '应用', 2, 0, 6, ''),
  (3361, 'SYSUSER2ROLE', 'RECORDID', '编号', 2, 0, 0, '<ROOT><PrimaryFlag>1</PrimaryFlag></ROOT>'),
  (3362, 'SYSUSER2ROLE', 'USERID', '用户', 2, 0, 1, ''),
  (3363, 'SYSUSER2ROLE', 'ROLEID', '角色', 2, 0, 2, ''),
  (3364, 'SYSUSER2ROLE', 'PEERID', '对端编号', 2, 0, 3, ''),
  (3365, 'SYSUSER2ROLE', 'APPID', '应用', 2, 0, 4, ''),
  (3371, 'SYSUSERGROUP2ROLE', 'RECORDID', '编号', 2, 0, 0, '<ROOT><PrimaryFlag>1</PrimaryFlag></ROOT>'),
  (3372, 'SYSUSERGROUP2ROLE', 'GROUPID', '用户组', 2, 0, 1, ''),
  (3373, 'SYSUSERGROUP2ROLE', 'ROLEID', '角色', 2, 0, 2, ''),
  (3374, 'SYSUSERGROUP2ROLE', 'PEERID', '对端编号', 2, 0, 3, ''),
  (3375, 'SYSUSERGROUP2ROLE', 'APPID', '应用', 2, 0, 4, ''),
  (3381, 'SYSUSER2GROUP', 'RECORDID', '编号', 2, 0, 0, '<ROOT><PrimaryFlag>1</PrimaryFlag></ROOT>'),
  (3382, 'SYSUSER2GROUP', 'USERID', '用户', 2, 0, 1, ''),
  (3383, 'SYSUSER2GROUP', 'GROUPID', '用户组', 2, 0, 2, ''),
  (3384, 'SYSUSER2GROUP', 'PEERID', '对端编号', 2, 0, 3, ''),
  (3385, 'SYSUSER2GROUP', 'APPID', '应用', 2, 0, 4, ''),
  (3391, 'SYSROLE2POWER', 'RECORDID', '编号', 2, 0, 0, '<ROOT><PrimaryFlag>1</PrimaryFlag></ROOT>'),
  (3392, 'SYSROLE2POWER', 'ROLEID', '角色', 2, 0, 1, ''),
  (3393, 'SYSROLE2POWER', 'POWERID', '权限', 2, 0, 2, ''),
  (3394, 'SYSROLE2POWER', 'AVAILABLE', '可用', 2, 0, 3, ''),
  (3395, 'SYSROLE2POWER', 'EXPRESSTYPE', '条件类型', 2, 0, 4, ''),
  (3396, 'SYSROLE2POWER', 'ENABLEEXPRESS', '条件', 0, 200, 5, ''),
  (3397, 'SYSROLE2POWER', 'PEERID', '对端编号', 2, 0, 6, ''),
  (3398, 'SYSROLE2POWER', 'APPID', '应用', 2, 0, 7, ''),
  (3401, 'SYSUSERGROUP2POWER', 'RECORDID', '编号', 2, 0, 0, '<ROOT><PrimaryFlag>1</PrimaryFlag></ROOT>'),
  (3402, 'SYSUSERGROUP2POWER', 'GROUPID', '用户组', 2, 0, 1, ''),
  (3403, 'SYSUSERGROUP2POWER', 'POWERID', '权限', 2, 0, 2, ''),
  (3404, 'SYSUSERGROUP2POWER', 'AVAILABLE', '可用', 2, 0, 3, ''),
  (3405, 'SYSUSERGROUP2POWER', 'EXPRESSTYPE', '条件类型', 2, 0, 4, ''),
  (3406, 'SYSUSERGROUP2POWER', 'ENABLEEXPRESS', '条件', 0, 200, 5, ''),
  (3407, 'SYSUSERGROUP2POWER', 'PEERID', '对端编号', 2, 0, 6, ''),
  (3408, 'SYSUSERGROUP2POWER', 'APPID', '应用', 2, 0, 7, ''),
  (3411, 'SYSUSER2POWER', 'RECORDID', '编号', 2, 0, 0, '<ROOT><PrimaryFlag>1</PrimaryFlag></ROOT>'),
  (3412, 'SYSUSER2POWER', 'USERID', '用户', 2, 0, 1, ''),
  (3413, 'SYSUSER2POWER', 'POWERID', '权限', 2, 0, 2, ''),
  (3414, 'SYSUSER2POWER', 'AVAILABLE', '可用', 2, 0, 3, ''),
  (3415, 'SYSUSER2POWER', 'EXPRESSTYPE', '条件类型', 2, 0, 4, ''),
  (3416, 'SYSUSER2POWER', 'ENABLEEXPRESS', '条件', 0, 200, 5, ''),
  (3417, 'SYSUSER2POWER', 'PEERID', '对端编号', 2, 0, 6, ''),
  (3418, 'SYSUSER2POWER', 'APPID', '应用', 2, 0, 7, ''),
  (3421, 'SYSRES2POWER', 'RECORDID', '编号', 2, 0, 0, '<ROOT><PrimaryFlag>1</PrimaryFlag></ROOT>'),
  (3422, 'SYSRES2POWER', 'RESID', '资源', 2, 0, 1, ''),
  (3423, 'SYSRES2POWER', 'INSTID', '实例', 2, 0, 2, ''),
  (3424, 'SYSRES2POWER', 'RESATPOS', '资源位置', 2, 0, 3, ''),
  (3425, 'SYSRES2POWER', 'POWERID', '权限', 2, 0, 4, ''),
  (3426, 'SYSRES2POWER', 'PEERID', '对端编号', 2, 0, 5, ''),
  (3427, 'SYSRES2POWER', 'APPID', '应用', 2, 0, 6, ''),
  (3431, 'SYSSESSION', 'SESSIONID', '编号', 2, 0, 0, '<ROOT><PrimaryFlag>1</PrimaryFlag></ROOT>'),
  (3432, 'SYSSESSION', 'USERID', '用户', 2, 0, 1, ''),
  (3433, 'SYSSESSION', 'CLIENTIP', '客户端地址', 0, 50, 2, ''),
  (3434, 'SYSSESSION', 'CLIENTNAME', '客户端', 0, 50, 3, ''),
  (3435, 'SYSSESSION', 'CLIENTVER', '版本', 0, 20, 4, ''),
  (3436, 'SYSSESSION', 'LOGONTIME', '登录时间', 0, 30, 5, ''),
  (3437, 'SYSSESSION', 'LOGOUTTIME', '退出时间', 0, 30, 6, ''),
  (3441, 'SYSDATALOG', 'LOGID', '编号', 2, 0, 0, '<ROOT><PrimaryFlag>1</PrimaryFlag></ROOT>'),
  (3442, 'SYSDATALOG', 'USERID', '用户', 2, 0, 1, ''),
  (3443, 'SYSDATALOG', 'LOGTIME', '时间', 0, 30, 2, ''),
  (3444, 'SYSDATALOG', 'LOGONIP', '地址', 0, 50, 3, ''),
  (3445, 'SYSDATALOG', 'LOGONMAC', '网卡', 0, 50, 4, ''),
  (3446, 'SYSDATALOG', 'OPTYPE', '操作', 2, 0, 5, ''),
  (3447, 'SYSDATALOG', 'RESID', '资源', 2, 0, 6, ''),
  (3448, 'SYSDATALOG', 'INSID', '实例', 2, 0, 7, ''),
  (3449, 'SYSDATALOG', 'RESNAME', '资源名称', 0, 100, 8, ''),
  (3450, 'SYSDATALOG', 'INSNAME', '实例名称', 0, 200, 9, ''),
  (3451, 'SYSDATALOG', 'DISCRIPT', '说明', 4, 0, 10, '');

-- The views of the application database over the two registers, made after the tables.
INSERT OR REPLACE INTO SYSAPPSCRIPT(SCRIPTID, SCRIPT, ENCRYPTFLAG, SCRIPTNAME, SCRIPTTYPE) VALUES(3001,
'-- Serves every registered sheet as a template of the application database; a field the program
-- does not fill itself (no SYSFIELDFLAG) is a gathering field (SPIDERFLAG).
function main(params)
  local pos = 1
  ExecuteSQL("CREATE VIEW IF NOT EXISTS SYSRESTEMPL AS SELECT SHEETID AS SYSRESID, SHEETNAME AS SYSRESCODE, " ..
    "SHEETTITLE AS SYSRESNAME, SHEETNAME AS TABLENAME, 0 AS SYSRESTYPE, READMODEL, DEFAULTSHEET, " ..
    "RELATESHEETS FROM SYSSHEETINFO", pos)
  ExecuteSQL("CREATE VIEW IF NOT EXISTS SYSTABLEDICT AS SELECT SHEETID AS SYSTABLEID, SHEETNAME AS TABLENAME, " ..
    "SHEETTITLE AS TABLECHNNAME, ''RECID'' AS KEYFIELDNAME FROM SYSSHEETINFO", pos)
  ExecuteSQL("CREATE VIEW IF NOT EXISTS SYSFIELDDICT AS SELECT f.FIELDID, s.SHEETNAME AS TABLENAME, " ..
    "f.FIELDNAME, f.FIELDTITLE AS FIELDCHNNAME, f.FIELDTYPE, f.FIELDLENGTH AS FIELDLEN, f.TABLEORDER, " ..
    "f.REFTYPE, f.ISCANLIST, f.LISTALIGNFMT, f.LISTWIDTH, f.CHKEXISTFLAG, f.TITLEFLAG, f.ISNOTNULL, " ..
    "f.SYSFIELDFLAG, f.DEFAULTVALUE, f.FLDINPUTTYPE, f.FLDDEFAULTVALUE, " ..
    "CASE WHEN f.FIELDNAME = ''RECID'' THEN 1 ELSE 0 END AS PRIMARYFLAG, " ..
    "CASE WHEN f.SYSFIELDFLAG = 1 THEN 0 ELSE 1 END AS SPIDERFLAG " ..
    "FROM SYSFIELDINFO f JOIN SYSSHEETINFO s ON s.SHEETID = f.SHEETID", pos)
  return ""
end
', '0', '表单模板视图', 0);
INSERT OR IGNORE INTO SYSAPPPARAM(PARAMID, PARAMNAME, PARAMVALUE, PARAMTYPE, GROUPFLAG, PARENTID,
  PARAMORDER, PARAMOPEN, PARAMPROP) VALUES(3001, 'CHECKAPPDBVERSCRIPT', '3001', 0, 0, 0, 0, 0, '');

-- The default sheet in the registers; the upgrade copies these rows into a new application
-- database with the two tables.
INSERT OR REPLACE INTO SYSSHEETINFO(SHEETID, SHEETNAME, SHEETTITLE, READMODEL, SHEETCODE, DEFAULTSHEET,
  RELATESHEETS) VALUES(3001, 'NEWS', '新闻', '', 'RES_NEWS', 1, '');
INSERT OR REPLACE INTO SYSFIELDINFO(FIELDID, SHEETID, TABLEORDER, RMTFIELDID, FIELDNAME, FIELDTITLE,
  FIELDTYPE, FIELDLENGTH, ISCANLIST, LISTALIGNFMT, LISTWIDTH, CHKEXISTFLAG, TITLEFLAG, ISNOTNULL,
  SYSFIELDFLAG, DEFAULTVALUE, REFTYPE, FLDINPUTTYPE, FLDDEFAULTVALUE)
  SELECT FIELDID, 3001, TABLEORDER, 0, FIELDNAME, FIELDCHNNAME, FIELDTYPE, FIELDLEN,
    CASE WHEN FIELDNAME IN ('NEWSTITLE', 'NEWSAUTHOR', 'NEWSSOURCE', 'PUBDATETIME', 'ADDDATETIME') THEN 1
      ELSE 0 END,
    0,
    CASE FIELDNAME WHEN 'NEWSTITLE' THEN 320 WHEN 'ADDDATETIME' THEN 140 WHEN 'PUBDATETIME' THEN 140
      ELSE 100 END,
    0, CASE WHEN FIELDNAME = 'NEWSTITLE' THEN 1 ELSE 0 END, 0,
    CASE WHEN FIELDNAME IN ('RECID', 'URLADDR', 'ADDDATETIME', 'SITEID', 'URLHASH', 'ITEMID', 'SHEETID',
      'USERID', 'RECORDCODE', 'UPDDATETIME', 'ATTFILECOUNT', 'PUBRECDID') THEN 1 ELSE 0 END,
    '', 0, CASE WHEN FIELDTYPE = 4 THEN 1 ELSE 0 END, ''
  FROM SysFieldDict WHERE TABLENAME = 'NEWS';
