-- The shipped rows of the permission tables: the user "admin"
-- without a password (the first start asks for one), the roles 管理员 (every power) and 采集员
-- (gather, read, export and sites; no user or structure changes), their powers and links.
-- Every row is written with INSERT OR IGNORE and never with a password: a row the user changed
-- (and the PEERID the permission upload writes) stays as it is. Ids from 100000 up belong to the user.
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

INSERT OR IGNORE INTO SYSUSERUNIT(UNITID, PARENTID, USERID, UNITCODE, UNITNAME, PEERID, APPID)
  VALUES(1, 0, 1, 'UNIT_LOCAL', '本机', 0, 0);
-- The password stays empty: an empty password matches no logon until the first start sets one.
INSERT OR IGNORE INTO SYSUSER(USERID, UNITID, LOGONNAME, LOGONPSWD, USERNAME, ENABLEFLAG, IPRESTRICT,
  USERLOGONIP, LOCKBYTIME, STVALIDDATE, ENDVALIDDATE, ONLINEFLAG, ACTIVETIME, PEERID, APPID)
  VALUES(1, 1, 'admin', '', '系统管理员', 1, 0, '', 0, '', '', 0, '', 0, 0);

INSERT OR IGNORE INTO SYSROLE(ROLEID, PARENTID, ROLECODE, ROLENAME, PEERID, APPID)
  VALUES(1, 0, 'ROLE_ADMIN', '管理员', 0, 0);
INSERT OR IGNORE INTO SYSROLE(ROLEID, PARENTID, ROLECODE, ROLENAME, PEERID, APPID)
  VALUES(2, 0, 'ROLE_GATHERER', '采集员', 0, 0);

-- Powers: types 1 browse, 2 add new, 3 modify, 4 delete; 0 an operation.
INSERT OR IGNORE INTO SYSPOWER(POWERID, PARENTID, POWERCODE, POWERNAME, POWERTYPE, PEERID, APPID) VALUES
  (1, 0, 'POW_GATHER', '采集', 0, 0, 0),
  (2, 0, 'POW_READ', '浏览记录', 1, 0, 0),
  (3, 0, 'POW_EXPORT', '导出', 0, 0, 0),
  (4, 0, 'POW_SITES', '站点维护', 3, 0, 0),
  (5, 0, 'POW_EDITRECORD', '修改记录', 3, 0, 0),
  (6, 0, 'POW_DELRECORD', '删除记录', 4, 0, 0),
  (7, 0, 'POW_STRUCTURE', '结构修改', 3, 0, 0),
  (8, 0, 'POW_USERS', '用户与角色', 3, 0, 0),
  (9, 0, 'POW_PARAMS', '系统参数', 3, 0, 0);

-- 管理员 holds every power, 采集员 the first four; "admin" has 管理员.
INSERT OR IGNORE INTO SYSROLE2POWER(RECORDID, ROLEID, POWERID, AVAILABLE, EXPRESSTYPE, ENABLEEXPRESS,
  PEERID, APPID)
  SELECT POWERID, 1, POWERID, 1, 0, '', 0, 0 FROM SYSPOWER WHERE POWERID BETWEEN 1 AND 9;
INSERT OR IGNORE INTO SYSROLE2POWER(RECORDID, ROLEID, POWERID, AVAILABLE, EXPRESSTYPE, ENABLEEXPRESS,
  PEERID, APPID)
  SELECT 100 + POWERID, 2, POWERID, 1, 0, '', 0, 0 FROM SYSPOWER WHERE POWERID BETWEEN 1 AND 4;
INSERT OR IGNORE INTO SYSUSER2ROLE(RECORDID, USERID, ROLEID, PEERID, APPID) VALUES(1, 1, 1, 0, 0);
