-- Publishing settings on the 系统参数 page:
-- - A receiver answering 200 with a page that says the post failed counted as published.
--   "POSTPUBLISHOKMARK" (text the answer must hold) and "POSTPUBLISHFAILMARK" (text it must not
--   hold) are checked when set; empty, as shipped, any answer with a body is a success.
-- - The account in "POSTPUBLISHURL" (http://user:password@host/...) was shown in the grid and the
--   card and stored in the clear: the address is kept DES-encrypted in "<name>.ini" as the
--   application database's password is, and its row holds it with the password as ******.
-- Ids 12950-12969. Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

INSERT INTO SYSAPPPARAM(PARAMID, PARAMNAME, PARAMVALUE, PARAMTYPE, GROUPFLAG, PARENTID, PARAMORDER,
  PARAMOPEN, PARAMPROP)
  SELECT 12950, 'POSTPUBLISHOKMARK', '', 1, 0, 1000, 20, 0, ''
  WHERE NOT EXISTS (SELECT 1 FROM SYSAPPPARAM WHERE PARAMNAME = 'POSTPUBLISHOKMARK' AND PARAMTYPE = 1);
INSERT INTO SYSAPPPARAM(PARAMID, PARAMNAME, PARAMVALUE, PARAMTYPE, GROUPFLAG, PARENTID, PARAMORDER,
  PARAMOPEN, PARAMPROP)
  SELECT 12951, 'POSTPUBLISHFAILMARK', '', 1, 0, 1000, 21, 0, ''
  WHERE NOT EXISTS (SELECT 1 FROM SYSAPPPARAM WHERE PARAMNAME = 'POSTPUBLISHFAILMARK' AND PARAMTYPE = 1);

UPDATE SYSAPPPARAM SET PARAMOPEN = 1, PARAMPROP = '<P><DATAENCRYPT>1</DATAENCRYPT></P>'
  WHERE PARAMNAME = 'POSTPUBLISHURL' AND PARAMTYPE = 1 AND GROUPFLAG = 0;
