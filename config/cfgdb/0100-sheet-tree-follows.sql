-- A sheet made from 数据 → 新建表单 or the sheet grid's menu showed under 采集数据 in the navigation
-- tree only after a restart, and a deleted sheet's node stayed there: "sheets changed" (message
-- 3005) now also reaches the navigation tree (1052), which reads 采集数据 (node 3001) again, and
-- 删除表单 sends it after the sheet is gone.
-- Ids 8300-8349. Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

INSERT OR REPLACE INTO SYSACTINST(ACTINSID, SYSACTID, INSTNAME, POWERID, PARAMSTR, EXECMODE) VALUES
  (8300, 6204, '重读采集数据', 0, '<PARAMS><PAM_GETNODEMETHOD>2</PAM_GETNODEMETHOD><PAM_TREENODEID>3001</PAM_TREENODEID></PARAMS>', 0);
DELETE FROM SYSMSGDEALER WHERE MSGDEALERID = 8300;
INSERT INTO SYSMSGDEALER(MSGDEALERID, SRCACTINSID, ACTMSGID, ACTTYPE, DSTACTINSID, DEALACTINSIDSTR, EXEORDER)
  VALUES (8300, 3081, 3005, 0, 1052, '8300', 2);

-- 删除表单 in the sheet grid's menu: the grid and the tree follow.
UPDATE SYSMENUNODE SET ACTINSIDS = '3043,3081' WHERE MENUID = 3004 AND NODEID = 7 AND ACTINSIDS = '3043';
