-- A record opened its sheet's card by the sheet's id taken as a card id (act instances 3007, the
-- grid's double click, 3066 查看当前记录 and 3069 查看选中记录): a sheet whose id is another card's
-- (the first sheet a user makes is 3002, the attachment card; then 3003 新建表单, 3004 新建字段 ...)
-- opened that card over the record of the same id in the card's own table. Each now names the
-- position of the sheet's resource ("PAM_CARDRESATPOS" 1): the card opens only when it is the card
-- of that resource there (its SysResID the sheet, its ResAtPos 1), as card 3001 is the news sheet's.
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

INSERT OR REPLACE INTO SYSACTINST(ACTINSID, SYSACTID, INSTNAME, POWERID, PARAMSTR, EXECMODE) VALUES
  (3007, 3001, '记录卡片', 2, '<PARAMS><PAM_SYSCARDID>@PAM_RESID@</PAM_SYSCARDID><PAM_CARDCREATEFLAG>4</PAM_CARDCREATEFLAG><PAM_RESID>@PAM_RESID@</PAM_RESID><PAM_CARDRESATPOS>1</PAM_CARDRESATPOS></PARAMS>', 0),
  (3066, 3001, '查看当前记录', 2, '<PARAMS><PAM_SYSCARDID>@RECORDSHEETID@</PAM_SYSCARDID><PAM_CARDCREATEFLAG>4</PAM_CARDCREATEFLAG><PAM_RESID>@RECORDSHEETID@</PAM_RESID><PAM_RESINSTID>@RECORDID@</PAM_RESINSTID><PAM_CARDRESATPOS>1</PAM_CARDRESATPOS></PARAMS>', 0),
  (3069, 3001, '查看选中记录', 2, '<PARAMS><PAM_SYSCARDID>@SHEETID@</PAM_SYSCARDID><PAM_CARDCREATEFLAG>4</PAM_CARDCREATEFLAG><PAM_RESID>@SHEETID@</PAM_RESID><PAM_RESINSTID>@PAM_RESINSTID@</PAM_RESINSTID><PAM_CARDRESATPOS>1</PAM_CARDRESATPOS></PARAMS>', 0);
