-- The record lists: the act of the GUI module that opens a grid list, and the
-- system parameters of its utilities: the folders documents are opened from, and the key of the
-- DES string actions (an obfuscation key, never logged; change it per installation).
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

INSERT OR REPLACE INTO SYSACT(SYSACTID, SYSACTNAME, ACTTYPE, DLLNAME, INTERFACENAME, FUNNAME, PARAINNAMESTR,
  PUBVARNAMESTR, PUBACTNAMESTR, RESID)
  VALUES(14, '记录列表', 0, '', 'GUID_OVAPPGUIMODULE', 'CallCreateGridList',
  'DBGRIDID;PAM_CREATEFLAG;PAM_INPLACEWND;PAM_INITFILTERSQL;PAM_PRESETVALUE', '', '', 0);

INSERT OR IGNORE INTO SYSAPPPARAM(PARAMID, PARAMNAME, PARAMVALUE, PARAMTYPE, GROUPFLAG, PARENTID, PARAMORDER,
  PARAMOPEN, PARAMPROP) VALUES(106, 'SHELLOPENFOLDERS', 'appdat;apptmp', 0, 0, 0, 0, 0, '');
INSERT OR IGNORE INTO SYSAPPPARAM(PARAMID, PARAMNAME, PARAMVALUE, PARAMTYPE, GROUPFLAG, PARENTID, PARAMORDER,
  PARAMOPEN, PARAMPROP) VALUES(107, 'APPSTRINGENCRYPTKEY', 'mvbtarel', 0, 0, 0, 0, 0, '');
