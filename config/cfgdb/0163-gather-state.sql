-- 采集 → 采集状态 (and tool bar 1's 采集) wrote the fixed text "采集服务未启动" into the status bar,
-- also while sites were being gathered. It says how many sites are being gathered and queued, or
-- that none is (script 10630 through act instance 10631).
-- Ids 10630-10639. Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

INSERT OR REPLACE INTO SYSAPPSCRIPT(SCRIPTID, SCRIPT, ENCRYPTFLAG, SCRIPTNAME, SCRIPTTYPE) VALUES(10630,
'-- 采集状态：在状态栏显示正在采集和排队的站点数（act instance 33）。
-- The sites being gathered (SPIDERSTATUS 1) and queued (2), shown in the status bar.
function main(params)
  local running = ReadIntegerField("SELECT COUNT(*) AS N FROM SYSSPIDERSITE WHERE SPIDERSTATUS = 1", "N", 1) or 0
  local queued = ReadIntegerField("SELECT COUNT(*) AS N FROM SYSSPIDERSITE WHERE SPIDERSTATUS = 2", "N", 1) or 0
  local text = "没有正在采集的站点"
  if running + queued > 0 then
    text = "正在采集 " .. running .. " 个站点，排队 " .. queued .. " 个"
  end
  ActInvoke(10631, "<ROOT><STATE>" .. text .. "</STATE></ROOT>")
  return ""
end
', '0', '采集状态', 0);

UPDATE SYSACTINST SET SYSACTID = 46,
  PARAMSTR = '<PARAMS><PAM_LOADMETHOD>0</PAM_LOADMETHOD><PAM_SCRIPTID>10630</PAM_SCRIPTID></PARAMS>'
  WHERE ACTINSID = 33;

INSERT OR REPLACE INTO SYSACTINST(ACTINSID, SYSACTID, INSTNAME, POWERID, PARAMSTR, EXECMODE) VALUES
  (10631, 9, '显示采集状态', 0, '<PARAMS><PAM_STATUSBARPANEID>1</PAM_STATUSBARPANEID><PAM_STATUSBARPANETEXT>@STATE@</PAM_STATUSBARPANETEXT></PARAMS>', 0);
