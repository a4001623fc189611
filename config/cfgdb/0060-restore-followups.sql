-- A restore of sites (恢复站点 of 文件, 采集 and the common-tasks pane, the site grid's 恢复备份,
-- 由站点列表恢复) saved the sites on its worker, but the site grid showed them only after a restart
-- and the user was told nothing, not even that a site already in the database was not restored.
-- Their follow-up acts now tell the site grid ("sites changed", 1061) and say in a popup how many
-- sites came back and how many were not saved, a site already in the database among them (script
-- 6100, act instance 6100); the log names them. 从 Excel 导入站点 runs on the GUI thread and tells
-- the site grid when it is done.
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

INSERT OR REPLACE INTO SYSAPPSCRIPT(SCRIPTID, SCRIPT, ENCRYPTFLAG, SCRIPTNAME, SCRIPTTYPE) VALUES(6100,
'-- 站点恢复结束时运行（恢复站点、恢复备份、由站点列表恢复的后续动作，act instance 6100）。
-- params 是属性包的 XML：COUNT 恢复的站点数，FAILED 未能保存的站点数（例如数据库中已有相同站点）。
-- Runs when a restore of sites ends; params holds COUNT, the sites restored, and FAILED, the sites
-- that could not be saved (a site already in the database among them).
function main(params)
  local count = tonumber(string.match(params or "", "<COUNT>(%d+)</COUNT>")) or 0
  local failed = tonumber(string.match(params or "", "<FAILED>(%d+)</FAILED>")) or 0
  if failed > 0 then
    ShowPopupMesage("已恢复 " .. count .. " 个采集站点，" .. failed ..
      " 个站点未恢复：数据库中存在有相同的采集站点或保存失败，详见日志")
  elseif count > 0 then
    ShowPopupMesage("已恢复 " .. count .. " 个采集站点")
  else
    ShowPopupMesage("没有恢复采集站点：文件中没有可恢复的站点，详见日志")
  end
  return ""
end
', '0', '站点恢复完成', 0);

-- The script runs on the restore's worker: its popup is posted to the main window.
INSERT OR REPLACE INTO SYSACTINST(ACTINSID, SYSACTID, INSTNAME, POWERID, PARAMSTR, EXECMODE) VALUES
  (6100, 46, '站点恢复完成', 0, '<PARAMS><PAM_LOADMETHOD>0</PAM_LOADMETHOD><PAM_SCRIPTID>6100</PAM_SCRIPTID><PAM_SCRIPTPARAMS>&lt;COUNT&gt;@PAM_RESTORESITECOUNT@&lt;/COUNT&gt;&lt;FAILED&gt;@PAM_RESTOREFAILCOUNT@&lt;/FAILED&gt;</PAM_SCRIPTPARAMS></PARAMS>', 0);

UPDATE SYSACTINST SET PARAMSTR = '<PARAMS><PAM_SITEATPOSTION>1</PAM_SITEATPOSTION><PAM_AFTERACTINSTIDS>1061,6100</PAM_AFTERACTINSTIDS></PARAMS>'
  WHERE ACTINSID IN (1016, 1045);
UPDATE SYSACTINST SET PARAMSTR = '<PARAMS><PAM_AFTERACTINSTIDS>1061,6100</PAM_AFTERACTINSTIDS></PARAMS>'
  WHERE ACTINSID = 1017;
UPDATE SYSMENUNODE SET ACTINSIDS = '1014,1061' WHERE MENUID = 1 AND NODEID = 1005;
