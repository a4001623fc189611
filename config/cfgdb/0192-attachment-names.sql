-- The attachment grid's 名称 (grid 3002, field 3201) showed the attachment's note (ATTNAME), empty
-- for a picture gathered without alternative text. The column shows the file's name (FILENAME) when
-- the note is empty or blanks; the note stored stays as it was for the read view, publishing and
-- the attachment card.
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

UPDATE SYSDBGRIDFIELD
  SET LOADSQL = 'CASE WHEN TRIM(COALESCE(t.ATTNAME, '''')) = '''' THEN t.FILENAME ELSE t.ATTNAME END'
  WHERE FIELDID = 3201 AND DBGRIDID = 3002;
