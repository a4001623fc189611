-- Resource links and application function values of the application database's templates: the
-- metadata object reads them where it read the template, and a template of the application
-- database read SYSRESLINK, SYSAPPFUNC and SYSAPPFUNCDICT there, where no table held them, so
-- every template loaded at position 1 logged two "doesn't exist" errors (a remote client through
-- the server as well). The application database upgrade now makes the three tables, empty.
-- "APPVERSION" goes from 1.3 (set by 0061) to 1.4 (a value the user set stays), so that an
-- application database made before this script gets them.
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

INSERT OR REPLACE INTO SYSRESTEMPL(SYSRESID, SYSRESCODE, SYSRESNAME, TABLENAME, SYSRESTYPE) VALUES
  (6401, 'RES_SYSRESLINK', '资源关联', 'SYSRESLINK', 0),
  (6402, 'RES_SYSAPPFUNC', '应用功能', 'SYSAPPFUNC', 0),
  (6403, 'RES_SYSAPPFUNCDICT', '应用功能值', 'SYSAPPFUNCDICT', 0);

INSERT OR REPLACE INTO SYSTABLEDICT(SYSTABLEID, TABLENAME, TABLECHNNAME, KEYFIELDNAME, TABLEVERSION,
  ENBLEPUBFLAG, CHECKVERFLAG) VALUES
  (6401, 'SYSRESLINK', '资源关联', 'RESLINKID', '1.0', 1, 1),
  (6402, 'SYSAPPFUNC', '应用功能', 'APPFUNCID', '1.0', 1, 1),
  (6403, 'SYSAPPFUNCDICT', '应用功能值', 'RECORDID', '1.0', 1, 1);

-- Field types: 0 text, 2 integer.
INSERT OR REPLACE INTO SysFieldDict(FIELDID, TABLENAME, FIELDNAME, FIELDCHNNAME, FIELDTYPE, FIELDLEN,
  TABLEORDER, FIELDPROP) VALUES
  (6411, 'SYSRESLINK', 'RESLINKID', '编号', 2, 0, 0, '<ROOT><PrimaryFlag>1</PrimaryFlag></ROOT>'),
  (6412, 'SYSRESLINK', 'SYSRESID', '资源', 2, 0, 1, ''),
  (6413, 'SYSRESLINK', 'LINKRESID', '关联资源', 2, 0, 2, ''),
  (6414, 'SYSRESLINK', 'RESLINKCODE', '代码', 0, 50, 3, ''),
  (6415, 'SYSRESLINK', 'RESLINKNAME', '名称', 0, 50, 4, ''),
  (6416, 'SYSRESLINK', 'RESLINKTYPE', '类型', 2, 0, 5, ''),
  (6417, 'SYSRESLINK', 'SYSRESFIELD', '资源字段', 0, 50, 6, ''),
  (6418, 'SYSRESLINK', 'LINKRESFIELD', '关联字段', 0, 50, 7, ''),
  (6421, 'SYSAPPFUNC', 'APPFUNCID', '编号', 2, 0, 0, '<ROOT><PrimaryFlag>1</PrimaryFlag></ROOT>'),
  (6422, 'SYSAPPFUNC', 'APPFUNFIELDNAME', '属性名', 0, 50, 1, ''),
  (6423, 'SYSAPPFUNC', 'APPFUNCNAME', '名称', 0, 50, 2, ''),
  (6431, 'SYSAPPFUNCDICT', 'RECORDID', '编号', 2, 0, 0, '<ROOT><PrimaryFlag>1</PrimaryFlag></ROOT>'),
  (6432, 'SYSAPPFUNCDICT', 'SYSRESID', '资源', 2, 0, 1, ''),
  (6433, 'SYSAPPFUNCDICT', 'RESINSID', '实例', 2, 0, 2, ''),
  (6434, 'SYSAPPFUNCDICT', 'APPFUNCID', '功能', 2, 0, 3, ''),
  (6435, 'SYSAPPFUNCDICT', 'APPFUNCVAL', '值', 0, 50, 4, ''),
  (6436, 'SYSAPPFUNCDICT', 'APPFUNCRESID', '功能资源', 2, 0, 5, '');

UPDATE SYSAPPPARAM SET PARAMVALUE = '1.4' WHERE PARAMID = 1 AND PARAMNAME = 'APPVERSION' AND PARAMVALUE = '1.3';
