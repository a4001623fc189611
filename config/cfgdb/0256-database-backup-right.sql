-- 工具's 备份数据库 (act instance 159) needed no right: any user could copy the whole application
-- database (every sheet, the users and their password digests) into a file of their choice. It
-- takes 系统参数 (power 9), as its neighbours 数据库连接, 新建数据库 and 压缩数据库 do, and its menu
-- item (menu 1, node 63) is shown only to a user who holds it.
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

UPDATE SYSACTINST SET POWERID = 9 WHERE ACTINSID = 159;
UPDATE SYSMENUNODE SET POWERID = 9 WHERE MENUID = 1 AND NODEID = 63;
