-- The status names that name a language text (the site states, the enabled flag, the download
-- states, the field types, 是 and 否) showed Chinese in every language: their STATUSPROP documents
-- were written without a root element, so "<StatusCode>…</StatusCode>" read as no pairs and two
-- elements side by side did not read at all (an ERROR line at each load). Each document is put
-- inside a root, as every other property document is.
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

UPDATE SYSSTATUSDICT SET STATUSPROP = '<ROOT>' || STATUSPROP || '</ROOT>'
  WHERE STATUSPROP LIKE '<StatusCode>%';
