-- A program gathering a site writes the time into its row of SYSSPIDERSITERUN at the site's start
-- and then at least once a minute while it holds the site (UTC, "2026-12-18T03:04:05Z"); a row not
-- told for ten minutes is of a program gone. The column's label says so.
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

UPDATE SysFieldDict SET FIELDCHNNAME = '最后心跳' WHERE FIELDID = 10404 AND TABLENAME = 'SYSSPIDERSITERUN';
