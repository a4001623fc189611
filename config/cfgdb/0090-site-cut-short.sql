-- A site whose last run did not finish (stopped by the user, or its process killed or closed)
-- shows 已中断 instead of 正在采集; the next run takes it whatever its update cycle.
DELETE FROM SYSSTATUSDICT WHERE SGROUPID = 1000 AND SYSRESID = 5;
INSERT INTO SYSSTATUSDICT(SGROUPID, SYSRESID, STATUSNAME, DISPORDER, STATUSPROP) VALUES
  (1000, 5, '已中断', 6, '');
