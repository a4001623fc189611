-- The record pages: the acts of the GUI module, the data exchange and the sheet actions of the
-- program; the navigation nodes 采集数据 (one node per registered sheet) and 附件; the record page
-- of a sheet (its grid, built from the sheet's fields on the settings of grid 3001, above its read
-- view; the card on double click) and the attachment page (grid and card); the menu 数据, the grid
-- popup menus, tool bar 2 of the record pages and the record buttons of tool bar 1; the download
-- states of attachments. Node SQL names only columns; the sheet and record of an act come from
-- the selected row as ids.
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

-- Acts: every action of the GUI module and of the data exchange, and the program's sheet actions.
INSERT OR REPLACE INTO SYSACT(SYSACTID, SYSACTNAME, ACTTYPE, DLLNAME, INTERFACENAME, FUNNAME,
  PARAINNAMESTR, PUBVARNAMESTR, PUBACTNAMESTR, RESID) VALUES
  (3001, '卡片', 0, '', 'GUID_OVAPPGUIMODULE', 'CallAutoCard', '', '', '', 0),
  (3002, '多页窗口', 0, '', 'GUID_OVAPPGUIMODULE', 'CallCreateMDITabPage', '', '', '', 0),
  (3003, '导航树', 0, '', 'GUID_OVAPPGUIMODULE', 'CallCreateNaveTree', '', '', '', 0),
  (3004, '记录列表', 0, '', 'GUID_OVAPPGUIMODULE', 'CallCreateGridList', '', '', '', 0),
  (3005, '脚本编辑', 0, '', 'GUID_OVAPPGUIMODULE', 'CallCreateMacroEdit', '', '', '', 0),
  (3006, '发送上下文消息', 0, '', 'GUID_OVAPPGUIMODULE', 'SendContextMessage', '', '', '', 0),
  (3007, '属性列表', 0, '', 'GUID_OVAPPGUIMODULE', 'CallPropEditList', '', '', '', 0),
  (3008, '正文编辑', 0, '', 'GUID_OVAPPGUIMODULE', 'CallCreateHtmlEditView', '', '', '', 0),
  (3009, '阅读视图', 0, '', 'GUID_OVAPPGUIMODULE', 'CallCreateHtmlReadView', '', '', '', 0),
  (3010, '打开文件', 0, '', 'GUID_OVAPPGUIMODULE', 'CallShellExecute', '', '', '', 0),
  (3011, '记录编辑列表', 0, '', 'GUID_OVAPPGUIMODULE', 'CallCreateRecordEditList', '', '', '', 0),
  (3012, '日志列表', 0, '', 'GUID_OVAPPGUIMODULE', 'CallCreateOXLogListCtrl', '', '', '', 0),
  (3013, '密码校验', 0, '', 'GUID_OVAPPGUIMODULE', 'CallCheckPasswordIsSame', '', '', '', 0),
  (3014, '加密文本', 0, '', 'GUID_OVAPPGUIMODULE', 'CallEncryptString', '', '', '', 0),
  (3015, '解密文本', 0, '', 'GUID_OVAPPGUIMODULE', 'CallDecryptString', '', '', '', 0),
  (3016, '高级查询', 0, '', 'GUID_OVAPPGUIMODULE', 'CallAdvanceSearchRecordDlg', '', '', '', 0),
  (3017, '列表页设置', 0, '', 'GUID_OVAPPGUIMODULE', 'CallCreateListPageOptions', '', '', '', 0),
  (3018, '执行动作列表', 0, '', 'GUID_OVAPPGUIMODULE', 'CallHandleActInstIDs', '', '', '', 0),
  (3019, '窗口容器', 0, '', 'GUID_OVAPPGUIMODULE', 'CallCreateWndContainer', '', '', '', 0),
  (3021, '从 Excel 导入', 0, '', 'GUID_OVDATAEXCHANGE', 'CallImportRecordFromExcel', '', '', '', 0),
  (3022, '导出到 Excel', 0, '', 'GUID_OVDATAEXCHANGE', 'CallExportRecordsToExcel', '', '', '', 0),
  (3023, '导出 Word 报表', 0, '', 'GUID_OVDATAEXCHANGE', 'CallExportRecordsToWordReport', '', '', '', 0),
  (3031, '新建表单', 0, '', 'GUID_ORVOSPIDERAPP', 'CallAddNewSpiderSheet', '', '', '', 0),
  (3032, '删除表单', 0, '', 'GUID_ORVOSPIDERAPP', 'CallDeleteSpiderSheet', '', '', '', 0),
  (3033, '新建字段', 0, '', 'GUID_ORVOSPIDERAPP', 'CallAddNewSheetField', '', '', '', 0),
  (3034, '删除字段', 0, '', 'GUID_ORVOSPIDERAPP', 'CallDeleteSheetField', '', '', '', 0),
  (3035, '生成阅读模板', 0, '', 'GUID_ORVOSPIDERAPP', 'CallCreateSheetReadModel', '', '', '', 0),
  (3036, '表单列表', 0, '', 'GUID_ORVOSPIDERAPP', 'CallLoadGridFromSpiderSheet', '', '', '', 0),
  (3037, '刷新表单列表', 0, '', 'GUID_ORVOSPIDERAPP', 'CallClearSpiderSheetDBGrids', '', '', '', 0),
  (3038, '表单阅读模板', 0, '', 'GUID_ORVOSPIDERAPP', 'CallLoadSpiderSheetReadModel', '', '', '', 0),
  (3039, '表单属性', 0, '', 'GUID_ORVOSPIDERAPP', 'CallSaveSpiderSheetProps', '', '', '', 0),
  (3040, '字段顺序', 0, '', 'GUID_ORVOSPIDERAPP', 'CallMoveSpiderSheetFieldOrder', '', '', '', 0),
  (3041, '表单卡片', 0, '', 'GUID_ORVOSPIDERAPP', 'CallLoadSpiderSheetEditList', '', '', '', 0),
  (3042, '打包导出', 0, '', 'GUID_ORVOSPIDERAPP', 'CallZipNewsRecordToFile', '', '', '', 0),
  (3043, '读取记录', 0, '', 'GUID_ORVOSPIDERAPP', 'CallReadSpiderRecord', '', '', '', 0),
  (3044, '发布记录', 0, '', 'GUID_ORVOSPIDERAPP', 'CallPostPublishRecord', '', '', '', 0);

-- Act instances. In a record page @SHEETID@ is the sheet of the page (the selected tree node's
-- row, or the tool button's preset) and @PAM_RESINSTID@ the selected record.
INSERT OR REPLACE INTO SYSACTINST(ACTINSID, SYSACTID, INSTNAME, POWERID, PARAMSTR, EXECMODE) VALUES
  (3001, 3002, '表单记录页', 2, '<PARAMS><MPAGEID>3001</MPAGEID><PAM_CREATEFLAG>128</PAM_CREATEFLAG><PAM_TOOLBARIDS>2</PAM_TOOLBARIDS><SHEETID>@SHEETID@</SHEETID></PARAMS>', 0),
  (3002, 3002, '附件页', 2, '<PARAMS><MPAGEID>3002</MPAGEID><PAM_CREATEFLAG>128</PAM_CREATEFLAG><PAM_TOOLBARIDS>2</PAM_TOOLBARIDS></PARAMS>', 0),
  (3003, 3002, '新闻记录页', 2, '<PARAMS><MPAGEID>3001</MPAGEID><PAM_CREATEFLAG>128</PAM_CREATEFLAG><PAM_TOOLBARIDS>2</PAM_TOOLBARIDS><SHEETID>3001</SHEETID></PARAMS>', 0),
  (3004, 3004, '表单记录列表', 2, '<PARAMS><PAM_CREATEFLAG>64</PAM_CREATEFLAG><PAM_LOADGRIDMTHD>1</PAM_LOADGRIDMTHD><PAM_LOADGRIDACTINSID>3020</PAM_LOADGRIDACTINSID><PAM_REFDBGIRDID>3001</PAM_REFDBGIRDID><PAM_LOADGRIDACTPARAM>&lt;PAM_SPIDERSHEETID&gt;@SHEETID@&lt;/PAM_SPIDERSHEETID&gt;</PAM_LOADGRIDACTPARAM></PARAMS>', 0),
  (3005, 3009, '记录阅读', 2, '<PARAMS><PAM_CREATEFLAG>64</PAM_CREATEFLAG><PAM_LOADREADMODELMETHOD>2</PAM_LOADREADMODELMETHOD><PAM_READMODELACTINSID>3022</PAM_READMODELACTINSID><PAM_READMODELACTPARAM>&lt;PAM_SPIDERSHEETID&gt;@SHEETID@&lt;/PAM_SPIDERSHEETID&gt;</PAM_READMODELACTPARAM><PAM_LOADREADRECORDMETHOD>0</PAM_LOADREADRECORDMETHOD></PARAMS>', 0),
  (3006, 3004, '附件列表', 2, '<PARAMS><PAM_CREATEFLAG>64</PAM_CREATEFLAG><DBGRIDID>3002</DBGRIDID></PARAMS>', 0),
  (3007, 3001, '记录卡片', 2, '<PARAMS><PAM_SYSCARDID>3001</PAM_SYSCARDID><PAM_CARDCREATEFLAG>4</PAM_CARDCREATEFLAG></PARAMS>', 0),
  (3008, 3001, '附件卡片', 2, '<PARAMS><PAM_SYSCARDID>3002</PAM_SYSCARDID><PAM_CARDCREATEFLAG>4</PAM_CARDCREATEFLAG></PARAMS>', 0),
  (3009, 3016, '高级查询', 2, '<PARAMS></PARAMS>', 0),
  (3010, 3009, '阅读记录', 2, '<PARAMS><PAM_LOADREADMODELMETHOD>2</PAM_LOADREADMODELMETHOD><PAM_READMODELACTINSID>3022</PAM_READMODELACTINSID><PAM_READMODELACTPARAM>&lt;PAM_SPIDERSHEETID&gt;@SHEETID@&lt;/PAM_SPIDERSHEETID&gt;</PAM_READMODELACTPARAM><PAM_LOADREADRECORDMETHOD>3</PAM_LOADREADRECORDMETHOD><PAM_READRECORDACTINSID>3023</PAM_READRECORDACTINSID><PAM_READRECORDACTPARAM>&lt;PAM_SPIDERSHEETID&gt;@SHEETID@&lt;/PAM_SPIDERSHEETID&gt;&lt;PAM_SPIDERRECORDID&gt;@PAM_RESINSTID@&lt;/PAM_SPIDERRECORDID&gt;</PAM_READRECORDACTPARAM></PARAMS>', 0),
  (3011, 3017, '列表页设置', 2, '<PARAMS></PARAMS>', 0),
  (3012, 3010, '打开附件文件', 2, '<PARAMS><PAM_EXECFILEPATH>@SAVEPATH@</PAM_EXECFILEPATH></PARAMS>', 0),
  (3013, 3008, '编辑正文', 5, '<PARAMS><PAM_RESID>@SHEETID@</PAM_RESID><PAM_RESINSTID>@PAM_RESINSTID@</PAM_RESINSTID><PAM_CARDFIELDNAME>NEWSCONTENT</PAM_CARDFIELDNAME></PARAMS>', 0),
  (3014, 3005, '运行脚本', 7, '<PARAMS></PARAMS>', 0),
  (3015, 3011, '记录字段列表', 2, '<PARAMS><PAM_RECORD_RESID>@SHEETID@</PAM_RECORD_RESID><PAM_SQLEXEPOS>1</PAM_SQLEXEPOS><PAM_RESPOSITION>1</PAM_RESPOSITION><PAM_LOADCARDMETHOD>1</PAM_LOADCARDMETHOD><PAM_LOADCARDACTINSID>3021</PAM_LOADCARDACTINSID><PAM_LOADCARDACTINSTPARAM>&lt;PAM_SPIDERSHEETID&gt;@SHEETID@&lt;/PAM_SPIDERSHEETID&gt;</PAM_LOADCARDACTINSTPARAM></PARAMS>', 0),
  (3016, 3012, '应用日志', 0, '<PARAMS></PARAMS>', 0),
  (3017, 3013, '文本比较', 7, '<PARAMS><PAM_PASSWORD>@SHEETNAME@</PAM_PASSWORD><PAM_VRFYPSWD>@SHEETNAME2@</PAM_VRFYPSWD></PARAMS>', 0),
  (3018, 3014, '文本加密', 9, '<PARAMS><PAM_ENCRYPTMETHOD>0</PAM_ENCRYPTMETHOD><PAM_ENCRYPTSTRING>@PUBLISHKEY@</PAM_ENCRYPTSTRING></PARAMS>', 0),
  (3019, 3015, '文本解密', 9, '<PARAMS><PAM_DECRYPTMETHOD>0</PAM_DECRYPTMETHOD><PAM_DECRYPTSTRING>@PUBLISHKEY@</PAM_DECRYPTSTRING></PARAMS>', 0),
  (3020, 3036, '表单列表结构', 2, '<PARAMS></PARAMS>', 0),
  (3021, 3041, '表单卡片结构', 2, '<PARAMS></PARAMS>', 0),
  (3022, 3038, '表单阅读模板', 2, '<PARAMS></PARAMS>', 0),
  (3023, 3043, '读取表单记录', 2, '<PARAMS></PARAMS>', 0),
  (3024, 3018, '打开新闻记录', 2, '<PARAMS><PAM_ACTINSTIDS>3003</PAM_ACTINSTIDS></PARAMS>', 0),
  (3025, 3006, '刷新阅读视图', 2, '<PARAMS><PAM_ACTINSTID>3005</PAM_ACTINSTID></PARAMS>', 0),
  (3026, 3007, '表单属性列表', 7, '<PARAMS><PAM_CREATEFLAG>16</PAM_CREATEFLAG></PARAMS>', 0),
  (3027, 3019, '附件卡片容器', 2, '<PARAMS><PAM_CREATEFLAG>64</PAM_CREATEFLAG><PAM_SYSCARDID>3002</PAM_SYSCARDID></PARAMS>', 0),
  (3028, 3003, '表单导航', 2, '<PARAMS><PAM_NAVTREEID>1</PAM_NAVTREEID><PAM_CREATEFLAG>16</PAM_CREATEFLAG></PARAMS>', 0),
  (3029, 3001, '文本工具', 0, '<PARAMS><PAM_SYSCARDID>3005</PAM_SYSCARDID><PAM_CREATEFLAG>16</PAM_CREATEFLAG></PARAMS>', 0),
  (3031, 3022, '导出到 Excel', 3, '<PARAMS><PAM_GETRESID_METHOD>1</PAM_GETRESID_METHOD><PAM_EXPORT_DYNRESID>@RECORDSHEETID@</PAM_EXPORT_DYNRESID><PAM_RESPOSITION>1</PAM_RESPOSITION><PAM_SQLEXEPOS>1</PAM_SQLEXEPOS><PAM_EXPORTQUERYMETHOD>0</PAM_EXPORTQUERYMETHOD><PAM_EXPORTINSIDS>@RECORDIDS@</PAM_EXPORTINSIDS></PARAMS>', 0),
  (3032, 3023, '导出 Word 报表', 3, '<PARAMS><PAM_REPORTRESMETHOD>1</PAM_REPORTRESMETHOD><PAM_DYNREPORTRESID>@RECORDSHEETID@</PAM_DYNREPORTRESID><PAM_REPORTRESATPOS>1</PAM_REPORTRESATPOS><PAM_REPORTRESINSIDS>@RECORDIDS@</PAM_REPORTRESINSIDS><PAM_OUTPUTFILEMETHOD>1</PAM_OUTPUTFILEMETHOD></PARAMS>', 0),
  (3033, 3021, '从 Excel 导入', 5, '<PARAMS><PAM_GETRESID_METHOD>1</PAM_GETRESID_METHOD><PAM_IMPORT_DYNRESID>@SHEETID@</PAM_IMPORT_DYNRESID><PAM_RESPOSITION>1</PAM_RESPOSITION><PAM_SQLEXEPOS>1</PAM_SQLEXEPOS></PARAMS>', 0),
  -- The same from the main menu, where the sheet is the one whose records were chosen last.
  (3040, 3021, '从 Excel 导入', 5, '<PARAMS><PAM_GETRESID_METHOD>1</PAM_GETRESID_METHOD><PAM_IMPORT_DYNRESID>@RECORDSHEETID@</PAM_IMPORT_DYNRESID><PAM_RESPOSITION>1</PAM_RESPOSITION><PAM_SQLEXEPOS>1</PAM_SQLEXEPOS></PARAMS>', 0),
  (3034, 3042, '打包导出', 3, '<PARAMS><PAM_RECORDSHEETID>@RECORDSHEETID@</PAM_RECORDSHEETID><PAM_READRECORDMETHOD>0</PAM_READRECORDMETHOD><PAM_RECORDIDS>@RECORDIDS@</PAM_RECORDIDS></PARAMS>', 0),
  (3035, 3044, '发布记录', 3, '<PARAMS><PAM_RECORDSHEETID>@RECORDSHEETID@</PAM_RECORDSHEETID><PAM_READRECORDMETHOD>0</PAM_READRECORDMETHOD><PAM_RECORDIDS>@RECORDIDS@</PAM_RECORDIDS></PARAMS>', 0),
  (3041, 3001, '新建表单卡片', 7, '<PARAMS><PAM_SYSCARDID>3003</PAM_SYSCARDID><PAM_CREATEFLAG>16</PAM_CREATEFLAG></PARAMS>', 0),
  (3042, 3031, '新建表单', 7, '<PARAMS><PAM_SPIDERSHEETNAME>@SHEETNAME@</PAM_SPIDERSHEETNAME><PAM_SPIDERSHEETTITLE>@SHEETTITLE@</PAM_SPIDERSHEETTITLE><PAM_CARDRUNTIMEPROP>@PAM_CARDRUNTIMEPROP@</PAM_CARDRUNTIMEPROP></PARAMS>', 0),
  (3043, 3032, '删除表单', 7, '<PARAMS><PAM_SPIDERSHEETID>@SHEETID@</PAM_SPIDERSHEETID></PARAMS>', 0),
  (3044, 3001, '新建字段卡片', 7, '<PARAMS><PAM_SYSCARDID>3004</PAM_SYSCARDID><PAM_CREATEFLAG>16</PAM_CREATEFLAG></PARAMS>', 0),
  (3045, 3033, '新建字段', 7, '<PARAMS><PAM_SPIDERSHEETID>@SHEETID@</PAM_SPIDERSHEETID><PAM_FIELDNAME>@FIELDNAME@</PAM_FIELDNAME><PAM_FIELDTITLE>@FIELDTITLE@</PAM_FIELDTITLE><PAM_FIELDTYPE>@FIELDTYPE@</PAM_FIELDTYPE><PAM_FIELDLEN>@FIELDLENGTH@</PAM_FIELDLEN></PARAMS>', 0),
  (3046, 3034, '删除字段', 7, '<PARAMS><PAM_SPIDERSHEETID>@SHEETID@</PAM_SPIDERSHEETID><PAM_SHEETFIELDID>@FIELDID@</PAM_SHEETFIELDID></PARAMS>', 0),
  (3047, 3035, '生成阅读模板', 7, '<PARAMS><PAM_SPIDERSHEETID>@SHEETID@</PAM_SPIDERSHEETID></PARAMS>', 0),
  (3048, 3037, '刷新表单列表', 2, '<PARAMS></PARAMS>', 0),
  (3049, 3039, '保存表单属性', 7, '<PARAMS><PAM_SPIDERSHEETID>@SHEETID@</PAM_SPIDERSHEETID></PARAMS>', 0),
  (3050, 3040, '字段上移', 7, '<PARAMS><PAM_SPIDERSHEETID>@SHEETID@</PAM_SPIDERSHEETID><PAM_SHEETFIELDID>@FIELDID@</PAM_SHEETFIELDID><PAM_MOVETOWARD>0</PAM_MOVETOWARD></PARAMS>', 0),
  (3051, 3040, '字段下移', 7, '<PARAMS><PAM_SPIDERSHEETID>@SHEETID@</PAM_SPIDERSHEETID><PAM_SHEETFIELDID>@FIELDID@</PAM_SHEETFIELDID><PAM_MOVETOWARD>1</PAM_MOVETOWARD></PARAMS>', 0);

-- Download states of an attachment (the value is SYSRESID).
INSERT OR REPLACE INTO SYSSTATUSGROUP(SGROUPID, SGROUPNAME, RETURNFIELD) VALUES(3001, '下载状态', 0);
DELETE FROM SYSSTATUSDICT WHERE SGROUPID = 3001;
INSERT INTO SYSSTATUSDICT(SGROUPID, SYSRESID, STATUSNAME, DISPORDER, STATUSPROP) VALUES
  (3001, 0, '未下载', 1, ''),
  (3001, 1, '已下载', 2, '');
UPDATE SysFieldDict SET REFTYPE = 1, REFID = 3001 WHERE FIELDID = 3140;

-- The record page 3001: the sheet's grid above its read view. The attachment page 3002: the grid
-- beside the attachment card.
INSERT OR REPLACE INTO SysMPage(MPageID, MPAGENAME, MPAGEPROP) VALUES
  (3001, '采集记录', '<ROOT><MPageCode>RECORDPAGE</MPageCode><MPageTitle>采集记录</MPageTitle></ROOT>'),
  (3002, '附件', '<ROOT><MPageCode>ATTACHMENTPAGE</MPageCode><MPageTitle>附件</MPageTitle></ROOT>');
DELETE FROM SYSMPAGETAB WHERE TABPAGEID IN (3001, 3002);
INSERT INTO SYSMPAGETAB(TABPAGEID, MPAGEID, TABPAGEORDER, TABPAGELABEL, TABPAGEPROP) VALUES
  (3001, 3001, 1, '记录', '<ROOT><LoadDataFlag>1</LoadDataFlag></ROOT>'),
  (3002, 3002, 1, '附件', '<ROOT><LoadDataFlag>1</LoadDataFlag></ROOT>');
DELETE FROM SYSMPAGETABSPLIT WHERE PAGESPLITID BETWEEN 3001 AND 3006;
INSERT INTO SYSMPAGETABSPLIT(TABPAGEID, PAGESPLITID, PARENTSPLITID, SPLITORDER, SPLITTYPE, INITDISPRATIO) VALUES
  (3001, 3001, 0, 1, 1, 100),
  (3001, 3002, 3001, 1, 0, 60),
  (3001, 3003, 3001, 2, 0, 40),
  (3002, 3004, 0, 1, 0, 100),
  (3002, 3005, 3004, 1, 0, 62),
  (3002, 3006, 3004, 2, 0, 38);
DELETE FROM SYSMPAGETABCELL WHERE CELLID BETWEEN 3001 AND 3004;
INSERT INTO SYSMPAGETABCELL(CELLID, MPAGEID, TABPAGEID, CELLORDER, LOADFLAG, ACTINSID, PAGESPLITID) VALUES
  (3001, 3001, 3001, 1, 1, 3004, 3002),
  (3002, 3001, 3001, 2, 1, 3005, 3003),
  (3003, 3002, 3002, 1, 1, 3006, 3005),
  (3004, 3002, 3002, 2, 1, 3027, 3006);

-- Grid 3001: the settings every generated sheet grid takes (its columns come from the sheet's
-- fields). Grid 3002: the attachments.
INSERT OR REPLACE INTO SYSDBGRID(DBGRIDID, GRIDNAME, SYSRESID, GRIDSQL, SQLEXEPOS, GRIDPROP) VALUES
  (3001, '采集记录', 3001, '', 1, '<ROOT><GridStyle>1</GridStyle><ResAtPos>1</ResAtPos><LoadData>1</LoadData><ShowAsPage>1</ShowAsPage><PageSize>50</PageSize><OrderByFields>RECID DESC</OrderByFields><SelectWholeRow>1</SelectWholeRow><EnableHeader>1</EnableHeader><SortMarker>1</SortMarker><VerticalGrid>1</VerticalGrid><HorizontGrid>1</HorizontGrid><MoveColumn>1</MoveColumn><DBKActInsIDs>3007</DBKActInsIDs><CLKActInsIDs>3025</CLKActInsIDs><RMenuID>3001</RMenuID></ROOT>'),
  (3002, '附件', 3002, '', 1, '<ROOT><GridStyle>1</GridStyle><ResAtPos>0</ResAtPos><LoadData>1</LoadData><ShowAsPage>1</ShowAsPage><PageSize>50</PageSize><OrderByFields>ATTID DESC</OrderByFields><SelectWholeRow>1</SelectWholeRow><EnableHeader>1</EnableHeader><SortMarker>1</SortMarker><VerticalGrid>1</VerticalGrid><HorizontGrid>1</HorizontGrid><DBKActInsIDs>3008</DBKActInsIDs><RMenuID>3002</RMenuID></ROOT>');
DELETE FROM SYSDBGRIDFIELD WHERE DBGRIDID IN (3001, 3002);
INSERT INTO SYSDBGRIDFIELD(FIELDID, DBGRIDID, FIELDNAME, DISPFIELDNAME, FIELDCODE, FIELDTITLE, DISPORDER,
  VISIBLE, POWERID, COLUMNWIDTH, FIELDPROP) VALUES
  (3201, 3002, 'ATTNAME', 'ATTNAME', 'ID_TABLE_SYSATTACHMENT_ATTNAME', '名称', 1, 1, 0, 200, ''),
  (3202, 3002, 'FILEURL', 'FILEURL', 'ID_TABLE_SYSATTACHMENT_FILEURL', '地址', 2, 1, 0, 320, ''),
  (3203, 3002, 'FILESIZE', 'FILESIZE', 'ID_TABLE_SYSATTACHMENT_FILESIZE', '大小', 3, 1, 0, 80, '<ROOT><ColumnAlign>1</ColumnAlign></ROOT>'),
  (3204, 3002, 'DOWNLOADFLAG', 'DOWNLOADFLAG', 'ID_TABLE_SYSATTACHMENT_DOWNLOADFLAG', '状态', 4, 1, 0, 80, ''),
  (3205, 3002, 'FAILEDCOUNT', 'FAILEDCOUNT', 'ID_TABLE_SYSATTACHMENT_FAILEDCOUNT', '失败次数', 5, 1, 0, 80, '<ROOT><ColumnAlign>1</ColumnAlign></ROOT>');

-- Grid 3003: the fields of a sheet; 3004: the sheets; 3005: the forum templates.
INSERT OR REPLACE INTO SYSDBGRID(DBGRIDID, GRIDNAME, SYSRESID, GRIDSQL, SQLEXEPOS, GRIDPROP) VALUES
  (3003, '表单字段', 3005, '', 1, '<ROOT><GridStyle>1</GridStyle><ResAtPos>0</ResAtPos><LoadData>1</LoadData><OrderByFields>TABLEORDER</OrderByFields><SelectWholeRow>1</SelectWholeRow><EnableHeader>1</EnableHeader><VerticalGrid>1</VerticalGrid><HorizontGrid>1</HorizontGrid><RMenuID>3003</RMenuID></ROOT>'),
  (3004, '采集表单', 3004, '', 1, '<ROOT><GridStyle>1</GridStyle><ResAtPos>0</ResAtPos><LoadData>1</LoadData><OrderByFields>SHEETID</OrderByFields><SelectWholeRow>1</SelectWholeRow><EnableHeader>1</EnableHeader><VerticalGrid>1</VerticalGrid><HorizontGrid>1</HorizontGrid><DBKActInsIDs>3054</DBKActInsIDs><RMenuID>3004</RMenuID></ROOT>'),
  (3005, '论坛模板', 3003, '', 1, '<ROOT><GridStyle>1</GridStyle><ResAtPos>0</ResAtPos><LoadData>1</LoadData><OrderByFields>TEMPLORDER</OrderByFields><SelectWholeRow>1</SelectWholeRow><EnableHeader>1</EnableHeader><VerticalGrid>1</VerticalGrid><HorizontGrid>1</HorizontGrid></ROOT>');
DELETE FROM SYSDBGRIDFIELD WHERE DBGRIDID IN (3003, 3004, 3005);
INSERT INTO SYSDBGRIDFIELD(FIELDID, DBGRIDID, FIELDNAME, DISPFIELDNAME, FIELDCODE, FIELDTITLE, DISPORDER,
  VISIBLE, POWERID, COLUMNWIDTH, FIELDPROP) VALUES
  (3211, 3003, 'FIELDNAME', 'FIELDNAME', 'ID_TABLE_SYSFIELDINFO_FIELDNAME', '字段名', 1, 1, 0, 140, ''),
  (3212, 3003, 'FIELDTITLE', 'FIELDTITLE', 'ID_TABLE_SYSFIELDINFO_FIELDTITLE', '标题', 2, 1, 0, 160, ''),
  (3213, 3003, 'FIELDTYPE', 'FIELDTYPE', 'ID_TABLE_SYSFIELDINFO_FIELDTYPE', '类型', 3, 1, 0, 60, ''),
  (3214, 3003, 'FIELDLENGTH', 'FIELDLENGTH', 'ID_TABLE_SYSFIELDINFO_FIELDLENGTH', '长度', 4, 1, 0, 60, ''),
  (3215, 3003, 'ISCANLIST', 'ISCANLIST', 'ID_TABLE_SYSFIELDINFO_ISCANLIST', '列表显示', 5, 1, 0, 70, ''),
  (3221, 3004, 'SHEETNAME', 'SHEETNAME', 'ID_TABLE_SYSSHEETINFO_SHEETNAME', '表名', 1, 1, 0, 140, ''),
  (3222, 3004, 'SHEETTITLE', 'SHEETTITLE', 'ID_TABLE_SYSSHEETINFO_SHEETTITLE', '名称', 2, 1, 0, 200, ''),
  (3223, 3004, 'READMODEL', 'READMODEL', 'ID_TABLE_SYSSHEETINFO_READMODEL', '阅读模板', 3, 1, 0, 220, ''),
  (3231, 3005, 'TEMPLNAME', 'TEMPLNAME', 'ID_TABLE_SYSBBSTEMPL_TEMPLNAME', '模板名称', 1, 1, 0, 200, ''),
  (3232, 3005, 'POWERDBY', 'POWERDBY', 'ID_TABLE_SYSBBSTEMPL_POWERDBY', '论坛程序', 2, 1, 0, 160, ''),
  (3233, 3005, 'TEMPLVER', 'TEMPLVER', 'ID_TABLE_SYSBBSTEMPL_TEMPLVER', '版本', 3, 1, 0, 80, '');

-- The grids and pages opened from the menus.
INSERT OR REPLACE INTO SYSACTINST(ACTINSID, SYSACTID, INSTNAME, POWERID, PARAMSTR, EXECMODE) VALUES
  (3052, 3004, '表单管理', 7, '<PARAMS><DBGRIDID>3004</DBGRIDID><PAM_CREATEFLAG>128</PAM_CREATEFLAG></PARAMS>', 0),
  (3053, 3004, '论坛模板', 0, '<PARAMS><DBGRIDID>3005</DBGRIDID><PAM_CREATEFLAG>128</PAM_CREATEFLAG></PARAMS>', 0),
  (3054, 3004, '表单字段', 7, '<PARAMS><DBGRIDID>3003</DBGRIDID><PAM_CREATEFLAG>128</PAM_CREATEFLAG><PAM_INITFILTERSQL>SHEETID=@SHEETID@</PAM_INITFILTERSQL><PAM_PRESETVALUE>&lt;SHEETID&gt;@SHEETID@&lt;/SHEETID&gt;</PAM_PRESETVALUE></PARAMS>', 0);

-- Navigation tree 1: 采集数据 with one node per registered sheet, and 附件.
DELETE FROM SysNavTreeNode WHERE NAVTREEID = 1 AND NODEID IN (3001, 3002, 3003);
INSERT INTO SysNavTreeNode(NODEID, NAVTREEID, PARENTID, NODETYPE, NODECODE, NODETEXT, NODESQL, SQLPARAM,
  SQLEXEPOS, RESID, NODEORDER, NODEPROP, NODENAME) VALUES
  (3001, 1, 0, 0, 'ID_NAV_SHEETRECORDS', '采集数据', '', '', 0, 0, 20, '<ROOT><LoadSubNode>1</LoadSubNode></ROOT>', '采集数据'),
  (3002, 1, 3001, 1, '', '@SHEETTITLE@',
   'SELECT SHEETID AS PAM_RESINSTID, SHEETID, SHEETNAME, SHEETTITLE FROM SYSSHEETINFO ORDER BY SHEETID', '',
   1, 3004, 1, '<ROOT><CLKActInsIDs>3001</CLKActInsIDs></ROOT>', '采集表单'),
  (3003, 1, 0, 0, 'ID_NAV_ATTACHMENTS', '附件', '', '', 0, 0, 30,
   '<ROOT><CLKActInsIDs>3002</CLKActInsIDs></ROOT>', '附件');

-- Popup menus of the grids: 3001 records, 3002 attachments, 3003 fields, 3004 sheets.
DELETE FROM SYSMENUNODE WHERE MENUID IN (3001, 3002, 3003, 3004);
INSERT INTO SYSMENUNODE(NODEID, MENUID, PARENTID, NODETYPE, NODECODE, NODENAME, NODETIP, ACTINSIDS, VISIBLE,
  NODEORDER, LEGENDID, POWERID) VALUES
  (1, 3001, 0, 0, 'ID_REC_CARD', '查看记录', '', '3007', 1, 1, 0, 2),
  (2, 3001, 0, 0, 'ID_REC_READ', '阅读', '', '3010', 1, 2, 0, 2),
  (3, 3001, 0, 0, 'ID_REC_FIELDS', '字段列表', '', '3015', 1, 3, 0, 2),
  (4, 3001, 0, 0, 'ID_REC_EDITCONTENT', '编辑正文', '', '3013', 1, 4, 0, 5),
  (5, 3001, 0, 1, '', '', '', '', 1, 5, 0, 0),
  (6, 3001, 0, 0, 'ID_REC_SEARCH', '高级查询', '', '3009', 1, 6, 0, 2),
  (7, 3001, 0, 0, 'ID_REC_LISTOPTIONS', '列表设置', '', '3011', 1, 7, 0, 2),
  (8, 3001, 0, 1, '', '', '', '', 1, 8, 0, 0),
  (9, 3001, 0, 0, 'ID_REC_EXPORTEXCEL', '导出到 Excel', '', '3031', 1, 9, 0, 3),
  (10, 3001, 0, 0, 'ID_REC_EXPORTWORD', '导出 Word 报表', '', '3032', 1, 10, 0, 3),
  (11, 3001, 0, 0, 'ID_REC_ZIPEXPORT', '打包导出', '', '3034', 1, 11, 0, 3),
  (12, 3001, 0, 0, 'ID_REC_PUBLISH', '发布记录', '', '3035', 1, 12, 0, 3),
  (13, 3001, 0, 0, 'ID_REC_IMPORT', '从 Excel 导入', '', '3033', 1, 13, 0, 5),
  (1, 3002, 0, 0, 'ID_ATT_CARD', '查看附件', '', '3008', 1, 1, 0, 2),
  (2, 3002, 0, 0, 'ID_ATT_OPEN', '打开文件', '', '3012', 1, 2, 0, 2),
  (1, 3003, 0, 0, 'ID_FIELD_NEW', '新建字段', '', '3044', 1, 1, 0, 7),
  (2, 3003, 0, 0, 'ID_FIELD_DELETE', '删除字段', '', '3046', 1, 2, 0, 7),
  (3, 3003, 0, 0, 'ID_FIELD_UP', '上移', '', '3050', 1, 3, 0, 7),
  (4, 3003, 0, 0, 'ID_FIELD_DOWN', '下移', '', '3051', 1, 4, 0, 7),
  (1, 3004, 0, 0, 'ID_SHEET_FIELDS', '字段', '', '3054', 1, 1, 0, 7),
  (2, 3004, 0, 0, 'ID_SHEET_PROPS', '表单属性', '', '3026', 1, 2, 0, 7),
  (3, 3004, 0, 0, 'ID_SHEET_READMODEL', '生成阅读模板', '', '3047', 1, 3, 0, 7),
  (4, 3004, 0, 0, 'ID_SHEET_SAVEPROPS', '保存表单属性', '', '3049', 1, 4, 0, 7),
  (5, 3004, 0, 0, 'ID_SHEET_REFRESH', '刷新表单列表', '', '3048', 1, 5, 0, 7),
  (6, 3004, 0, 1, '', '', '', '', 1, 6, 0, 0),
  (7, 3004, 0, 0, 'ID_SHEET_DELETE', '删除表单', '', '3043', 1, 7, 0, 7);

-- Menu 1: the items of 数据 (4) and of 工具 (6).
DELETE FROM SYSMENUNODE WHERE MENUID = 1 AND NODEID BETWEEN 3000 AND 4999;
INSERT INTO SYSMENUNODE(NODEID, MENUID, PARENTID, NODETYPE, NODECODE, NODENAME, NODETIP, ACTINSIDS, VISIBLE,
  NODEORDER, LEGENDID, POWERID) VALUES
  (3101, 1, 4, 0, 'ID_MENU_NEWSHEET', '新建表单(&N)...', '新建一个采集表单', '3041', 1, 40, 0, 7),
  (3102, 1, 4, 0, 'ID_MENU_SHEETS', '表单管理(&M)', '表单、字段、属性和阅读模板', '3052', 1, 41, 0, 7),
  (3103, 1, 4, 0, 'ID_MENU_NEWSRECORDS', '新闻记录(&R)', '打开默认表单的记录', '3003', 1, 42, 0, 2),
  (3104, 1, 4, 0, 'ID_MENU_ATTACHMENTS', '附件(&A)', '打开附件列表', '3002', 1, 43, 0, 2),
  (3105, 1, 4, 1, '', '', '', '', 1, 44, 0, 0),
  (3106, 1, 4, 0, 'ID_MENU_EXPORTEXCEL', '导出到 Excel(&E)...', '把选中的记录导出到 Excel', '3031', 1, 45, 0, 3),
  (3107, 1, 4, 0, 'ID_MENU_EXPORTWORD', '导出 Word 报表(&W)...', '把选中的记录写成 Word 报表', '3032', 1, 46, 0, 3),
  (3108, 1, 4, 0, 'ID_MENU_ZIPEXPORT', '打包导出(&Z)...', '把选中的记录和附件打包', '3034', 1, 47, 0, 3),
  (3109, 1, 4, 0, 'ID_MENU_PUBLISH', '发布记录(&P)', '把选中的记录发布到发布地址', '3035', 1, 48, 0, 3),
  (3110, 1, 4, 0, 'ID_MENU_IMPORT', '从 Excel 导入(&I)...', '从 Excel 导入记录', '3040', 1, 49, 0, 5),
  (3121, 1, 6, 0, 'ID_MENU_FORUMTEMPLATES', '论坛模板(&F)', '论坛模板列表', '3053', 1, 40, 0, 0),
  (3122, 1, 6, 0, 'ID_MENU_RUNSCRIPT', '脚本编辑(&R)', '编辑和运行脚本', '3014', 1, 41, 0, 7),
  (3123, 1, 6, 0, 'ID_MENU_APPLOG', '应用日志(&L)', '程序的日志', '3016', 1, 42, 0, 0),
  (3124, 1, 6, 0, 'ID_MENU_NAVDIALOG', '导航窗口(&V)', '在窗口中打开导航树', '3028', 1, 43, 0, 0),
  (3125, 1, 6, 0, 'ID_MENU_TEXTTOOL', '文本工具(&T)', '比较、加密和解密文本', '3029', 1, 44, 0, 0);

-- Tool bar 2 of the record pages, and the record buttons of tool bar 1.
INSERT OR REPLACE INTO SYSTOOLBAR(TOOLBARID, TOOLBARCODE, TOOLBARNAME, TOOLBARTYPE, LOADACTINSID, LEGENDID,
  SMALLICON, ENABLETOOLTIPS, ENABLECUSTOMIZE, SHOWTEXTLABEL, TEXTALIGN, TOOLBARPROP) VALUES
  (2, 'RECORDTOOLBAR', '记录工具栏', 0, 0, 0, 1, 1, 0, 1, 0, '');
DELETE FROM SYSTOOLBARBTN WHERE BUTTONID BETWEEN 3000 AND 4999;
INSERT INTO SYSTOOLBARBTN(BUTTONID, PARENTID, TOOLBARID, LEGENDID, POWERID, BUTTONTYPE, BUTTONCODE, BUTTONNAME,
  BUTTONPROP, BUTTONWIDTH, VISIBLE, DISPORDER, BTNACTINSIDS, BTNTOOLTIP, BTNSHOWTEXT, BUTTONTEXT) VALUES
  (3001, 0, 2, 0, 2, 110, '', 'RECCARD', '', 0, 1, 1, '3007', '查看记录', 1, '查看'),
  (3002, 0, 2, 0, 2, 110, '', 'RECREAD', '', 0, 1, 2, '3010', '阅读记录', 1, '阅读'),
  (3003, 0, 2, 0, 2, 110, '', 'RECSEARCH', '', 0, 1, 3, '3009', '高级查询', 1, '查询'),
  (3004, 0, 2, 0, 0, 0, '', '', '', 0, 1, 4, '', '', 0, ''),
  (3005, 0, 2, 0, 3, 110, '', 'RECEXCEL', '', 0, 1, 5, '3031', '导出到 Excel', 1, 'Excel'),
  (3006, 0, 2, 0, 3, 110, '', 'RECWORD', '', 0, 1, 6, '3032', '导出 Word 报表', 1, 'Word'),
  (3007, 0, 2, 0, 3, 110, '', 'RECZIP', '', 0, 1, 7, '3034', '打包导出', 1, '打包'),
  (3008, 0, 2, 0, 3, 110, '', 'RECPUBLISH', '', 0, 1, 8, '3035', '发布记录', 1, '发布'),
  (3009, 0, 2, 0, 5, 110, '', 'RECIMPORT', '', 0, 1, 9, '3033', '从 Excel 导入', 1, '导入'),
  (3101, 0, 1, 0, 2, 110, '', 'RECORDS', '', 0, 1, 40, '3024', '新闻记录', 1, '记录'),
  (3102, 0, 1, 0, 3, 110, '', 'EXPORT', '', 0, 1, 41, '3031', '导出到 Excel', 1, '导出');

-- Cards: 3001 a news record, 3002 an attachment (both load the record they are opened for), 3003
-- a new sheet, 3004 a new field of a sheet, 3005 the text tool (compare, encrypt, decrypt).
INSERT OR REPLACE INTO SysCard(SysCardID, CARDNAME, CardProp) VALUES
  (3001, '采集记录', '<ROOT><Caption>采集记录</Caption><Width>580</Width><Height>560</Height><Border>1</Border><SysResID>3001</SysResID><ResAtPos>1</ResAtPos><SQLExePos>1</SQLExePos></ROOT>'),
  (3002, '附件', '<ROOT><Caption>附件</Caption><Width>440</Width><Height>300</Height><Border>1</Border><SysResID>3002</SysResID><ResAtPos>0</ResAtPos><SQLExePos>1</SQLExePos></ROOT>'),
  (3003, '新建表单', '<ROOT><Caption>新建表单</Caption><Width>400</Width><Height>170</Height><Border>1</Border></ROOT>'),
  (3004, '新建字段', '<ROOT><Caption>新建字段</Caption><Width>400</Width><Height>240</Height><Border>1</Border></ROOT>'),
  (3005, '文本工具', '<ROOT><Caption>文本工具</Caption><Width>440</Width><Height>200</Height><Border>1</Border></ROOT>');
DELETE FROM SysCardField WHERE SYSCARDID BETWEEN 3001 AND 3005;
INSERT INTO SysCardField(FIELDID, SYSCARDID, DISPORDER, FIELDNAME, FIELDPROP) VALUES
  (3301, 3001, 1, 'L_NEWSTITLE', '<ROOT><InputType>117</InputType><Left>16</Left><Top>20</Top><Width>80</Width><Height>22</Height><Caption>标题:</Caption></ROOT>'),
  (3302, 3001, 2, 'NEWSTITLE', '<ROOT><InputType>112</InputType><Left>104</Left><Top>16</Top><Width>440</Width><Height>28</Height></ROOT>'),
  (3303, 3001, 3, 'L_NEWSAUTHOR', '<ROOT><InputType>117</InputType><Left>16</Left><Top>54</Top><Width>80</Width><Height>22</Height><Caption>作者:</Caption></ROOT>'),
  (3304, 3001, 4, 'NEWSAUTHOR', '<ROOT><InputType>112</InputType><Left>104</Left><Top>50</Top><Width>440</Width><Height>28</Height></ROOT>'),
  (3305, 3001, 5, 'L_NEWSSOURCE', '<ROOT><InputType>117</InputType><Left>16</Left><Top>88</Top><Width>80</Width><Height>22</Height><Caption>来源:</Caption></ROOT>'),
  (3306, 3001, 6, 'NEWSSOURCE', '<ROOT><InputType>112</InputType><Left>104</Left><Top>84</Top><Width>440</Width><Height>28</Height></ROOT>'),
  (3307, 3001, 7, 'L_PUBDATETIME', '<ROOT><InputType>117</InputType><Left>16</Left><Top>122</Top><Width>80</Width><Height>22</Height><Caption>发布日期:</Caption></ROOT>'),
  (3308, 3001, 8, 'PUBDATETIME', '<ROOT><InputType>112</InputType><Left>104</Left><Top>118</Top><Width>440</Width><Height>28</Height></ROOT>'),
  (3309, 3001, 9, 'L_URLADDR', '<ROOT><InputType>117</InputType><Left>16</Left><Top>156</Top><Width>80</Width><Height>22</Height><Caption>网址:</Caption></ROOT>'),
  (3310, 3001, 10, 'URLADDR', '<ROOT><InputType>112</InputType><Left>104</Left><Top>152</Top><Width>440</Width><Height>28</Height><ReadOnly>1</ReadOnly></ROOT>'),
  (3311, 3001, 11, 'L_ADDDATETIME', '<ROOT><InputType>117</InputType><Left>16</Left><Top>190</Top><Width>80</Width><Height>22</Height><Caption>采集时间:</Caption></ROOT>'),
  (3312, 3001, 12, 'ADDDATETIME', '<ROOT><InputType>112</InputType><Left>104</Left><Top>186</Top><Width>440</Width><Height>28</Height><ReadOnly>1</ReadOnly></ROOT>'),
  (3313, 3001, 13, 'L_NEWSCONTENT', '<ROOT><InputType>117</InputType><Left>16</Left><Top>224</Top><Width>80</Width><Height>22</Height><Caption>正文:</Caption></ROOT>'),
  (3314, 3001, 14, 'NEWSCONTENT', '<ROOT><InputType>112</InputType><Left>104</Left><Top>220</Top><Width>440</Width><Height>220</Height><Multiline>1</Multiline></ROOT>'),
  (3331, 3002, 1, 'L_ATTNAME', '<ROOT><InputType>117</InputType><Left>16</Left><Top>20</Top><Width>80</Width><Height>22</Height><Caption>名称:</Caption></ROOT>'),
  (3332, 3002, 2, 'ATTNAME', '<ROOT><InputType>112</InputType><Left>104</Left><Top>16</Top><Width>300</Width><Height>28</Height></ROOT>'),
  (3333, 3002, 3, 'L_FILEURL', '<ROOT><InputType>117</InputType><Left>16</Left><Top>54</Top><Width>80</Width><Height>22</Height><Caption>地址:</Caption></ROOT>'),
  (3334, 3002, 4, 'FILEURL', '<ROOT><InputType>112</InputType><Left>104</Left><Top>50</Top><Width>300</Width><Height>28</Height><ReadOnly>1</ReadOnly></ROOT>'),
  (3335, 3002, 5, 'L_FILENAME', '<ROOT><InputType>117</InputType><Left>16</Left><Top>88</Top><Width>80</Width><Height>22</Height><Caption>文件名:</Caption></ROOT>'),
  (3336, 3002, 6, 'FILENAME', '<ROOT><InputType>112</InputType><Left>104</Left><Top>84</Top><Width>300</Width><Height>28</Height><ReadOnly>1</ReadOnly></ROOT>'),
  (3337, 3002, 7, 'L_SAVEPATH', '<ROOT><InputType>117</InputType><Left>16</Left><Top>122</Top><Width>80</Width><Height>22</Height><Caption>保存路径:</Caption></ROOT>'),
  (3338, 3002, 8, 'SAVEPATH', '<ROOT><InputType>112</InputType><Left>104</Left><Top>118</Top><Width>300</Width><Height>28</Height><ReadOnly>1</ReadOnly></ROOT>'),
  (3339, 3002, 9, 'L_FILESIZE', '<ROOT><InputType>117</InputType><Left>16</Left><Top>156</Top><Width>80</Width><Height>22</Height><Caption>大小:</Caption></ROOT>'),
  (3340, 3002, 10, 'FILESIZE', '<ROOT><InputType>112</InputType><Left>104</Left><Top>152</Top><Width>300</Width><Height>28</Height><ReadOnly>1</ReadOnly></ROOT>'),
  (3341, 3002, 11, 'L_DOWNLOADFLAG', '<ROOT><InputType>117</InputType><Left>16</Left><Top>190</Top><Width>80</Width><Height>22</Height><Caption>状态:</Caption></ROOT>'),
  (3342, 3002, 12, 'DOWNLOADFLAG', '<ROOT><InputType>112</InputType><Left>104</Left><Top>186</Top><Width>300</Width><Height>28</Height><ReadOnly>1</ReadOnly></ROOT>'),
  (3343, 3002, 13, 'L_FAILEDCOUNT', '<ROOT><InputType>117</InputType><Left>16</Left><Top>224</Top><Width>80</Width><Height>22</Height><Caption>失败次数:</Caption></ROOT>'),
  (3344, 3002, 14, 'FAILEDCOUNT', '<ROOT><InputType>112</InputType><Left>104</Left><Top>220</Top><Width>300</Width><Height>28</Height><ReadOnly>1</ReadOnly></ROOT>'),
  (3351, 3003, 1, 'L_SHEETNAME', '<ROOT><InputType>117</InputType><Left>16</Left><Top>20</Top><Width>80</Width><Height>22</Height><Caption>表名:</Caption></ROOT>'),
  (3352, 3003, 2, 'SHEETNAME', '<ROOT><InputType>112</InputType><Left>104</Left><Top>16</Top><Width>260</Width><Height>28</Height><ValidCharacter>ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_</ValidCharacter></ROOT>'),
  (3353, 3003, 3, 'L_SHEETTITLE', '<ROOT><InputType>117</InputType><Left>16</Left><Top>54</Top><Width>80</Width><Height>22</Height><Caption>名称:</Caption></ROOT>'),
  (3354, 3003, 4, 'SHEETTITLE', '<ROOT><InputType>112</InputType><Left>104</Left><Top>50</Top><Width>260</Width><Height>28</Height></ROOT>'),
  (3361, 3003, 5, 'OK', '<ROOT><InputType>110</InputType><Left>264</Left><Top>92</Top><Width>90</Width><Height>30</Height><Caption>创建</Caption><BN_CLICKED>3042</BN_CLICKED></ROOT>'),
  (3371, 3004, 1, 'L_FIELDNAME', '<ROOT><InputType>117</InputType><Left>16</Left><Top>20</Top><Width>80</Width><Height>22</Height><Caption>字段名:</Caption></ROOT>'),
  (3372, 3004, 2, 'FIELDNAME', '<ROOT><InputType>112</InputType><Left>104</Left><Top>16</Top><Width>260</Width><Height>28</Height><ValidCharacter>ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_</ValidCharacter></ROOT>'),
  (3373, 3004, 3, 'L_FIELDTITLE', '<ROOT><InputType>117</InputType><Left>16</Left><Top>54</Top><Width>80</Width><Height>22</Height><Caption>标题:</Caption></ROOT>'),
  (3374, 3004, 4, 'FIELDTITLE', '<ROOT><InputType>112</InputType><Left>104</Left><Top>50</Top><Width>260</Width><Height>28</Height></ROOT>'),
  (3375, 3004, 5, 'L_FIELDTYPE', '<ROOT><InputType>117</InputType><Left>16</Left><Top>88</Top><Width>80</Width><Height>22</Height><Caption>类型:</Caption></ROOT>'),
  (3376, 3004, 6, 'FIELDTYPE', '<ROOT><InputType>112</InputType><Left>104</Left><Top>84</Top><Width>260</Width><Height>28</Height><ValidCharacter>01234</ValidCharacter></ROOT>'),
  (3377, 3004, 7, 'L_FIELDLENGTH', '<ROOT><InputType>117</InputType><Left>16</Left><Top>122</Top><Width>80</Width><Height>22</Height><Caption>长度:</Caption></ROOT>'),
  (3378, 3004, 8, 'FIELDLENGTH', '<ROOT><InputType>112</InputType><Left>104</Left><Top>118</Top><Width>260</Width><Height>28</Height><ValidCharacter>0123456789</ValidCharacter></ROOT>'),
  (3391, 3004, 9, 'OK', '<ROOT><InputType>110</InputType><Left>264</Left><Top>160</Top><Width>90</Width><Height>30</Height><Caption>添加</Caption><BN_CLICKED>3045</BN_CLICKED></ROOT>'),
  (3401, 3005, 1, 'L_SHEETNAME', '<ROOT><InputType>117</InputType><Left>16</Left><Top>20</Top><Width>80</Width><Height>22</Height><Caption>文本:</Caption></ROOT>'),
  (3402, 3005, 2, 'SHEETNAME', '<ROOT><InputType>112</InputType><Left>104</Left><Top>16</Top><Width>300</Width><Height>28</Height></ROOT>'),
  (3403, 3005, 3, 'L_SHEETNAME2', '<ROOT><InputType>117</InputType><Left>16</Left><Top>54</Top><Width>80</Width><Height>22</Height><Caption>再次输入:</Caption></ROOT>'),
  (3404, 3005, 4, 'SHEETNAME2', '<ROOT><InputType>112</InputType><Left>104</Left><Top>50</Top><Width>300</Width><Height>28</Height></ROOT>'),
  (3405, 3005, 5, 'L_PUBLISHKEY', '<ROOT><InputType>117</InputType><Left>16</Left><Top>88</Top><Width>80</Width><Height>22</Height><Caption>密文:</Caption></ROOT>'),
  (3406, 3005, 6, 'PUBLISHKEY', '<ROOT><InputType>112</InputType><Left>104</Left><Top>84</Top><Width>300</Width><Height>28</Height></ROOT>'),
  (3411, 3005, 7, 'CHECK', '<ROOT><InputType>110</InputType><Left>104</Left><Top>126</Top><Width>90</Width><Height>30</Height><Caption>比较</Caption><BN_CLICKED>3017</BN_CLICKED></ROOT>'),
  (3412, 3005, 8, 'ENCRYPT', '<ROOT><InputType>110</InputType><Left>204</Left><Top>126</Top><Width>90</Width><Height>30</Height><Caption>加密</Caption><BN_CLICKED>3018</BN_CLICKED></ROOT>'),
  (3413, 3005, 9, 'DECRYPT', '<ROOT><InputType>110</InputType><Left>304</Left><Top>126</Top><Width>90</Width><Height>30</Height><Caption>解密</Caption><BN_CLICKED>3019</BN_CLICKED></ROOT>');
