#!/usr/bin/env python3
"""Compares the news records of one gathering kept in SQLite with those of another kept in MariaDB.

    compare_stores.py SHEET.db [--table NEWS] [--fields F1,F2 ...]

Records are paired by URLADDR; each field of the pair is compared as stored, character for
character (the MariaDB side read as hex through the `mariadb` client, decoded as UTF-8). Prints each difference with both texts around its first differing
character, then the counts; the exit status is 1 when a value differs or a record has no pair.
The server is the one ORVO_TEST_MYSQL names (HOST:PORT:USER:PASSWORD:DATABASE, as
scripts/test-mariadb.sh exports it); the client gets the password through its environment
(MYSQL_PWD), not on a command line.
"""
import argparse
import os
import sqlite3
import subprocess
import sys
import xml.etree.ElementTree as ET


def maria_rows(conn, query):
    host, port, user, password, database = conn.split(":", 4)
    env = dict(os.environ, MYSQL_PWD=password)
    out = subprocess.run(["mariadb", "--xml", "-h", host, "-P", port, "-u", user, database, "-e", query],
                         check=True, capture_output=True, env=env).stdout
    rows = []
    for row in ET.fromstring(out).iter("row"):
        rows.append({field.get("name"): (field.text or "") if field.get("xsi:nil") is None and
                     field.get("{http://www.w3.org/2001/XMLSchema-instance}nil") != "true" else None
                     for field in row.iter("field")})
    return rows


def main():
    args = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    args.add_argument("db")
    args.add_argument("--table", default="NEWS")
    args.add_argument("--fields", default="NEWSTITLE,NEWSCONTENT,NEWSAUTHOR,NEWSSOURCE,NEWSABSTRACT")
    opts = args.parse_args()
    opts.mysql = os.environ.get("ORVO_TEST_MYSQL", "")
    if opts.mysql.count(":") < 4:
        sys.exit("ORVO_TEST_MYSQL names no server (HOST:PORT:USER:PASSWORD:DATABASE)")
    fields = [f for f in opts.fields.split(",") if f]
    for name in fields + [opts.table]:
        if not name.replace("_", "").isalnum():
            sys.exit("not a column or table name: %s" % name)
    query = "SELECT URLADDR, %s FROM %s" % (", ".join(fields), opts.table)
    db = sqlite3.connect("file:%s?mode=ro" % opts.db, uri=True)
    lite = {row[0]: dict(zip(fields, row[1:])) for row in db.execute(query)}
    # As hex: an XML reader turns the CR LF of a value into LF.
    hexed = "SELECT %s FROM %s" % (", ".join("HEX(%s) AS %s" % (f, f) for f in ["URLADDR"] + fields), opts.table)
    maria = {}
    for row in maria_rows(opts.mysql, hexed):
        values = {k: bytes.fromhex(v).decode("utf-8") if v is not None else None for k, v in row.items()}
        maria[values["URLADDR"]] = values
    differ = 0
    for url in sorted(set(lite) | set(maria)):
        if url not in lite or url not in maria:
            differ += 1
            print("only in %s\t%s" % ("SQLite" if url in lite else "MariaDB", url))
            continue
        for field in fields:
            a, b = lite[url][field] or "", maria[url][field] or ""
            if a != b:
                differ += 1
                i = next((k for k in range(min(len(a), len(b))) if a[k] != b[k]), min(len(a), len(b)))
                print("%s\t%s\n  SQLite  %r\n  MariaDB %r" % (url, field, a[max(0, i - 40):i + 60],
                                                             b[max(0, i - 40):i + 60]))
    print("%d records in SQLite, %d in MariaDB, %d differences" % (len(lite), len(maria), differ))
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
