-- The site grid's 属性 (act instance 1046) opened an empty 站点属性 card that could not be closed:
-- it named no site, and the card's fields were of no control kind (InputType 0), so nothing was
-- made in it, not even a button.
-- - 1046 loads the site right-clicked (bit 4 of "PAM_CARDCREATEFLAG", template 1000, its id).
-- - Card 1000 shows the site's values read-only, a label left of each, 启用 and 状态 by their names
--   (status groups 1001 and 1000, as the site grid), and 关闭 (161) closes it.
-- Ids 9900-9949. Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

UPDATE SYSACTINST SET PARAMSTR = '<PARAMS><PAM_SYSCARDID>1000</PAM_SYSCARDID><PAM_CREATEFLAG>16</PAM_CREATEFLAG><PAM_CARDCREATEFLAG>4</PAM_CARDCREATEFLAG><PAM_RESID>1000</PAM_RESID><PAM_RESINSTID>@PAM_RESINSTID@</PAM_RESINSTID></PARAMS>'
  WHERE ACTINSID = 1046;

UPDATE SysCard SET Width = 460, Height = 380, CardProp = '<ROOT><Border>2</Border></ROOT>' WHERE SysCardID = 1000;

-- The values: edit boxes, read-only; 启用 and 状态 as lists of their names, not to be changed.
UPDATE SysCardField SET InputType = 112, ReadOnly = 1, Left = 120, Width = 310, Height = 26, FieldProp = ''
  WHERE SYSCARDID = 1000 AND FIELDID IN (1000, 1001, 1002, 1005, 1006, 1007, 1008);
UPDATE SysCardField SET InputType = 113, ReadOnly = 1, Enable = 0, Left = 120, Width = 310, Height = 26,
  FieldProp = '<ROOT><Type>2</Type><DataSource>1</DataSource><StatusGroupID>1001</StatusGroupID></ROOT>'
  WHERE FIELDID = 1003;
UPDATE SysCardField SET InputType = 113, ReadOnly = 1, Enable = 0, Left = 120, Width = 310, Height = 26,
  FieldProp = '<ROOT><Type>2</Type><DataSource>1</DataSource><StatusGroupID>1000</StatusGroupID></ROOT>'
  WHERE FIELDID = 1004;
UPDATE SysCardField SET Top = 16 + 32 * (DISPORDER - 1) WHERE SYSCARDID = 1000 AND FIELDID BETWEEN 1000 AND 1008;

INSERT OR REPLACE INTO SysCardField(FIELDID, SYSCARDID, FIELDNAME, Caption, InputType, ReadOnly, IsNotNull,
  Top, Left, Width, Height, DISPORDER, FieldProp) VALUES
  (9900, 1000, 'L_SITENAME', '名称:', 117, 0, 0, 20, 16, 100, 22, 20, ''),
  (9901, 1000, 'L_SITEURL', '地址:', 117, 0, 0, 52, 16, 100, 22, 21, ''),
  (9902, 1000, 'L_SITECODE', '代码:', 117, 0, 0, 84, 16, 100, 22, 22, ''),
  (9903, 1000, 'L_ENABLEFLAG', '启用:', 117, 0, 0, 116, 16, 100, 22, 23, ''),
  (9904, 1000, 'L_SPIDERSTATUS', '状态:', 117, 0, 0, 148, 16, 100, 22, 24, ''),
  (9905, 1000, 'L_LASTSPIDERTIME', '最后采集:', 117, 0, 0, 180, 16, 100, 22, 25, ''),
  (9906, 1000, 'L_SPIDERCOUNT', '采集次数:', 117, 0, 0, 212, 16, 100, 22, 26, ''),
  (9907, 1000, 'L_PAGESCANED', '已扫描页数:', 117, 0, 0, 244, 16, 100, 22, 27, ''),
  (9908, 1000, 'L_CREATEDATETIME', '创建时间:', 117, 0, 0, 276, 16, 100, 22, 28, ''),
  (9909, 1000, 'CLOSE', '关闭', 110, 0, 0, 316, 340, 90, 30, 29, '<PROPS><BN_CLICKED>161</BN_CLICKED></PROPS>');
