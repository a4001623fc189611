-- The field grid of a sheet (表单管理 → 字段) kept showing a field it had just removed, and kept
-- the old order after 上移 and 下移: the grid's menu sends 字段已改变 (act instance 3082) after
-- 删除字段 (3046), 上移 (3050) and 下移 (3051), as the 新建字段 card does, so the grid reads its
-- rows again (dealer 3009).
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

UPDATE SYSMENUNODE SET ACTINSIDS = '3046,3082' WHERE MENUID = 3003 AND NODECODE = 'ID_FIELD_DELETE';
UPDATE SYSMENUNODE SET ACTINSIDS = '3050,3082' WHERE MENUID = 3003 AND NODECODE = 'ID_FIELD_UP';
UPDATE SYSMENUNODE SET ACTINSIDS = '3051,3082' WHERE MENUID = 3003 AND NODECODE = 'ID_FIELD_DOWN';
