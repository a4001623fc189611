-- The attachment page (附件) showed the record page's tool bar (tool bar 2): its 查看, 删除, Excel,
-- Word, 打包, 发布 and 导入 act on chosen records, which an attachment grid has none of, so every
-- button did nothing. The page shows no tool bar; the grid's own menu (查看附件, 打开文件, 重新下载)
-- serves the attachments.
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

UPDATE SYSACTINST SET PARAMSTR = REPLACE(PARAMSTR, '<PAM_TOOLBARIDS>2</PAM_TOOLBARIDS>', '')
  WHERE ACTINSID = 3002;
