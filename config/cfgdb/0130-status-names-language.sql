-- The state names of the site grid (启用, 未采集, 完成 ...), the download states and the field kinds
-- stayed Chinese in every language: their text ids were kept as "<StatusCode>...</StatusCode>"
-- without a root element, so the property reader found no pairs and never looked the ids up.
-- The properties now have their root.
-- Run by COXConfigSeeder in one transaction; no BEGIN or COMMIT here.

UPDATE SYSSTATUSDICT SET STATUSPROP = '<ROOT>' || STATUSPROP || '</ROOT>'
  WHERE STATUSPROP LIKE '<StatusCode>%';
