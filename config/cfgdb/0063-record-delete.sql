-- A record page could not delete records: neither the record grid's menu nor tool bar 2 had a
-- delete. 删除记录 in the grid's menu and 删除 on tool bar 2 (act message 6300 to the page's grid
-- 3004) delete the chosen rows through the grid itself (CallDeleteGridListItem, act 6300, act
-- instance 6300), after asking; after each record the attachments of that record go too, their
-- stored files and their rows (script 6300 through CallExecuteScript, act instance 6301, which hands
-- their ids to 附件删除, act 34, act instance 6302).
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

INSERT OR REPLACE INTO SYSAPPSCRIPT(SCRIPTID, SCRIPT, ENCRYPTFLAG, SCRIPTNAME, SCRIPTTYPE) VALUES(6300,
'-- 删除记录后运行（act instance 6301）：删除该记录的附件文件和附件记录。
-- Runs after a record was deleted from a record grid; params holds SHEETID and RECORDID, and
-- DELETEACTINSID, the act instance that deletes attachments (6302). The record''s attachments
-- are deleted, their stored files with them.
function main(params)
  local sheet = tonumber(string.match(params or "", "<SHEETID>(%d+)</SHEETID>")) or 0
  local record = tonumber(string.match(params or "", "<RECORDID>(%d+)</RECORDID>")) or 0
  local deleter = tonumber(string.match(params or "", "<DELETEACTINSID>(%d+)</DELETEACTINSID>")) or 0
  if sheet < 1 or record < 1 or deleter < 1 then
    return ""
  end
  local ids = ReadStringField("SELECT GROUP_CONCAT(ATTID) AS IDS FROM SYSATTACHMENT WHERE SHEETID = " ..
    sheet .. " AND RECORDID = " .. record, "IDS", 1)
  if ids ~= nil and ids ~= "" then
    return ActInvoke(deleter, "<ROOT><PAM_BLOBINSIDS>" .. ids .. "</PAM_BLOBINSIDS></ROOT>")
  end
  return ""
end
', '0', '删除记录的附件', 0);

INSERT OR REPLACE INTO SYSACT(SYSACTID, SYSACTNAME, ACTTYPE, DLLNAME, INTERFACENAME, FUNNAME,
  PARAINNAMESTR, PUBVARNAMESTR, PUBACTNAMESTR, RESID) VALUES
  (6300, '删除选中记录', 0, '', 'GUID_DBGRIDLISTWND', 'CallDeleteGridListItem', '', '', '', 0);
INSERT OR REPLACE INTO SYSACTMSG(ACTMSGID, MSGNAME, SYSACTID, SENDTYPE, DESTIP) VALUES
  (6300, '删除选中记录', 3006, 0, '');
INSERT OR REPLACE INTO SYSACTINST(ACTINSID, SYSACTID, INSTNAME, POWERID, PARAMSTR, EXECMODE) VALUES
  (6300, 6300, '删除选中记录', 6, '<PARAMS><DELETETIP>1</DELETETIP><PAM_ONDELETEACTINSIDS>6301</PAM_ONDELETEACTINSIDS></PARAMS>', 0),
  (6301, 46, '删除记录的附件', 6, '<PARAMS><PAM_LOADMETHOD>0</PAM_LOADMETHOD><PAM_SCRIPTID>6300</PAM_SCRIPTID><PAM_ATTDELETEACTINSID>6302</PAM_ATTDELETEACTINSID><PAM_SCRIPTPARAMS>&lt;SHEETID&gt;@PAM_RESID@&lt;/SHEETID&gt;&lt;RECORDID&gt;@PAM_RESINSTID@&lt;/RECORDID&gt;&lt;DELETEACTINSID&gt;@PAM_ATTDELETEACTINSID@&lt;/DELETEACTINSID&gt;</PAM_SCRIPTPARAMS></PARAMS>', 0),
  (6302, 34, '删除附件文件', 6, '<PARAMS><PAM_RESID>3002</PAM_RESID><PAM_SQLEXEPOS>1</PAM_SQLEXEPOS><PAM_RESPOSITION>0</PAM_RESPOSITION><PAM_PATHSAVEFIELD>SAVEPATH</PAM_PATHSAVEFIELD><PAM_FILENAMEFIELD>FILENAME</PAM_FILENAMEFIELD><PAM_SAVEMODEFIELD>SAVEMODE</PAM_SAVEMODEFIELD></PARAMS>', 0),
  (6303, 3006, '删除选中记录', 6, '<PARAMS><PAM_ACTMSGID>6300</PAM_ACTMSGID></PARAMS>', 0);
DELETE FROM SYSMSGDEALER WHERE MSGDEALERID = 6300;
INSERT INTO SYSMSGDEALER(MSGDEALERID, SRCACTINSID, ACTMSGID, ACTTYPE, DSTACTINSID, DEALACTINSIDSTR, EXEORDER)
  VALUES (6300, 6303, 6300, 0, 3004, '6300', 1);

-- In the record grid's menu after the exports (NODEORDER 14), behind a separator.
INSERT OR REPLACE INTO SYSMENUNODE(NODEID, MENUID, PARENTID, NODETYPE, NODECODE, NODENAME, NODETIP, ACTINSIDS,
  VISIBLE, NODEORDER, LEGENDID, POWERID) VALUES
  (6300, 3001, 0, 1, '', '', '', '', 1, 14, 0, 0),
  (6301, 3001, 0, 0, 'ID_REC_DELETE', '删除记录', '删除选中的记录及其附件', '6300', 1, 15, 0, 6);

-- On tool bar 2 after 全部.
UPDATE SYSTOOLBARBTN SET DISPORDER = DISPORDER + 1 WHERE TOOLBARID = 2 AND BUTTONID BETWEEN 3004 AND 3009;
INSERT OR REPLACE INTO SYSTOOLBARBTN(BUTTONID, PARENTID, TOOLBARID, LEGENDID, POWERID, BUTTONTYPE, BUTTONCODE,
  BUTTONNAME, BUTTONPROP, BUTTONWIDTH, VISIBLE, DISPORDER, BTNACTINSIDS, BTNTOOLTIP, BTNSHOWTEXT, BUTTONTEXT) VALUES
  (6300, 0, 2, 0, 6, 110, '', 'RECDELETE', '', 0, 1, 5, '6303', '删除选中的记录及其附件', 1, '删除');
