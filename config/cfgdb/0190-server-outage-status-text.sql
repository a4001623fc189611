-- The status bar's text during a communication server outage says what the record pages and the
-- run's log say: 通信服务器没有应答.
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

UPDATE SYSACTINST SET PARAMSTR = '<PARAMS><PAM_STATUSBARPANEID>1</PAM_STATUSBARPANEID><PAM_STATUSBARPANETEXT>通信服务器没有应答，列表显示的是上次读取的数据</PAM_STATUSBARPANETEXT></PARAMS>'
  WHERE ACTINSID = 8700;
