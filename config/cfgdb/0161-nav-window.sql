-- 工具 → 导航窗口 opened the navigation tree as a modal window: the page a node opened stayed behind
-- it, out of reach, until the window was closed. It is a window of its own beside the main window.
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

UPDATE SYSACTINST SET PARAMSTR = '<PARAMS><PAM_NAVTREEID>1</PAM_NAVTREEID><PAM_CREATEFLAG>0</PAM_CREATEFLAG></PARAMS>'
  WHERE ACTINSID = 3028;
