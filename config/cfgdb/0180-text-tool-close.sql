-- 工具 → 文本工具 had no button to close it, and its popups (文本相同, and 清除窗口布局's) were Chinese
-- in every language. The card gets 关闭 (act instance 161, as the other cards' 取消), its buttons one
-- row from the left edge; both popups name their text's id ("PAM_MESSAGECODE").
-- Ids 11150-11199. Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

UPDATE SysCardField SET FIELDPROP = REPLACE(FIELDPROP, '<Left>104</Left>', '<Left>16</Left>') WHERE FIELDID = 3411;
UPDATE SysCardField SET FIELDPROP = REPLACE(FIELDPROP, '<Left>204</Left>', '<Left>114</Left>') WHERE FIELDID = 3412;
UPDATE SysCardField SET FIELDPROP = REPLACE(FIELDPROP, '<Left>304</Left>', '<Left>212</Left>') WHERE FIELDID = 3413;

INSERT OR REPLACE INTO SysCardField(FIELDID, SYSCARDID, DISPORDER, FIELDNAME, FIELDPROP) VALUES
  (11150, 3005, 10, 'CLOSE', '<ROOT><InputType>110</InputType><Left>314</Left><Top>126</Top><Width>90</Width><Height>30</Height><Caption>关闭</Caption><BN_CLICKED>161</BN_CLICKED></ROOT>');

UPDATE SYSACTINST SET PARAMSTR = replace(PARAMSTR, '</PARAMS>', '<PAM_MESSAGECODE>ID_MSG_TEXTSAME</PAM_MESSAGECODE></PARAMS>')
  WHERE ACTINSID = 10613 AND PARAMSTR NOT LIKE '%PAM_MESSAGECODE%';
UPDATE SYSACTINST SET PARAMSTR = replace(PARAMSTR, '</PARAMS>', '<PAM_MESSAGECODE>ID_MSG_LAYOUTCLEARED</PAM_MESSAGECODE></PARAMS>')
  WHERE ACTINSID = 10622 AND PARAMSTR NOT LIKE '%PAM_MESSAGECODE%';
