#!/usr/bin/env python3
"""Follows gathered text past the sheet: the stored values against what the exports and the
publishing received.

    chain_check.py SHEET.db [--table NEWS] [--key RECID] [--fields F1,F2 ...] [--markup F1,...]
                   [--xlsx EXPORT.xlsx] [--docx REPORT.docx] [--posts DIR] [--ids K1,K2 ...]

Reads the records of the sheet's SQLite file and, per record and field, the text the value shows:
a value of a field kept as markup (--markup, the fields whose rule keeps HTML) that holds a tag
read as a browser shows it (blocks and BRs on lines of their own, the markup's white space
folded, a no-break space a blank of its own, references read once, the text trimmed), any other
value as stored. Then:
  --xlsx   the Excel export's row of the record (its key in the first cell, else in any) holds that text in
           one of its cells, line breaks aside
  --docx   the Word report holds each line of that text (its blanks and no-break spaces alike)
  --posts  the HTTP POST the record was published with (a file per post, as post_receiver.py
           saves them; the "id" field names the record) holds the value as stored
Every difference is printed with both texts; the last line counts the values compared and the
differences per place.
"""
import argparse
import html
import html.parser
import os
import re
import sqlite3
import sys
import urllib.parse
import zipfile
import xml.etree.ElementTree as ET

BLOCKS = {"p", "div", "br", "li", "ul", "ol", "h1", "h2", "h3", "h4", "h5", "h6", "tr", "table",
          "blockquote", "pre", "section", "article", "figure", "figcaption", "hr", "dl", "dt", "dd"}
FORM_FIELDS = {"Title": "NEWSTITLE", "Subtitle": "SUBSTITLE", "WriterName": "NEWSAUTHOR",
               "Keywords": "NEWSKEYWORDS", "Source": "NEWSSOURCE", "Url": "URLADDR",
               "PubDate": "PUBDATETIME", "Abstract": "NEWSABSTRACT", "Content": "NEWSCONTENT"}
TAG = re.compile(r"<(?:[A-Za-z][A-Za-z0-9]*|/[A-Za-z])[^<>]*>")
NS = {"s": "http://schemas.openxmlformats.org/spreadsheetml/2006/main",
      "w": "http://schemas.openxmlformats.org/wordprocessingml/2006/main"}


class Shown(html.parser.HTMLParser):
    """The text a browser shows of markup: white space folded outside PRE, lines at blocks."""

    def __init__(self):
        super().__init__(convert_charrefs=False)
        self.lines = [""]
        self.pre = 0

    def newline(self):
        if self.lines[-1].strip(" "):
            self.lines.append("")

    def handle_starttag(self, tag, attrs):
        if tag == "pre":
            self.pre += 1
        if tag == "br":
            self.lines.append("")
        elif tag in BLOCKS:
            self.newline()

    def handle_endtag(self, tag):
        if tag == "pre" and self.pre:
            self.pre -= 1
        if tag in BLOCKS:
            self.newline()

    def text(self, data):
        if self.pre:
            parts = data.split("\n")
            self.lines[-1] += parts[0]
            self.lines.extend(parts[1:])
            return
        data = re.sub(r"[ \t\r\n\f]+", " ", data)
        if self.lines[-1].endswith(" ") or not self.lines[-1]:
            data = data.lstrip(" ")
        self.lines[-1] += data

    def handle_data(self, data):
        self.text(data)

    def handle_entityref(self, name):
        self.lines[-1] += html.unescape("&%s;" % name)

    def handle_charref(self, name):
        self.lines[-1] += html.unescape("&#%s;" % name)

    def shown(self):
        lines = [line.rstrip(" ") for line in self.lines]
        # The export trims the text around, as the cell shows it.
        return "\n".join(lines).replace("\u00a0", " ").strip("\n ")


def shown_text(value, markup):
    if not value or not markup or not TAG.search(value):
        return value or ""
    parser = Shown()
    parser.feed(value)
    parser.close()
    return parser.shown()


def plain(text):
    return (text or "").replace("\r\n", "\n").replace("\r", "\n").replace("\u00a0", " ")


def xlsx_rows(path):
    with zipfile.ZipFile(path) as package:
        strings = []
        if "xl/sharedStrings.xml" in package.namelist():
            root = ET.fromstring(package.read("xl/sharedStrings.xml"))
            strings = ["".join(t.text or "" for t in si.iter("{%s}t" % NS["s"]))
                       for si in root.findall("s:si", NS)]
        root = ET.fromstring(package.read("xl/worksheets/sheet1.xml"))
    rows = []
    for row in root.iter("{%s}row" % NS["s"]):
        cells = []
        for cell in row.findall("s:c", NS):
            kind = cell.get("t")
            if kind == "inlineStr":
                text = "".join(t.text or "" for t in cell.iter("{%s}t" % NS["s"]))
            else:
                value = cell.find("s:v", NS)
                text = value.text if value is not None else ""
                if kind == "s":
                    text = strings[int(text)]
            cells.append(re.sub(r"_x000D_", "\r", text))
        rows.append(cells)
    return rows


def docx_text(path):
    with zipfile.ZipFile(path) as package:
        root = ET.fromstring(package.read("word/document.xml"))
    lines = []
    for paragraph in root.iter("{%s}p" % NS["w"]):
        line = ""
        for node in paragraph.iter():
            if node.tag == "{%s}t" % NS["w"]:
                line += node.text or ""
            elif node.tag in ("{%s}br" % NS["w"], "{%s}cr" % NS["w"]):
                line += "\n"
            elif node.tag == "{%s}tab" % NS["w"]:
                line += "\t"
            elif node.tag == "{%s}softHyphen" % NS["w"]:
                line += "\u00ad"
            elif node.tag == "{%s}noBreakHyphen" % NS["w"]:
                line += "\u2011"
        lines.append(line)
    return plain("\n".join(lines))


def posted(folder):
    forms = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            form = urllib.parse.parse_qs(f.read().decode("ascii"), keep_blank_values=True)
        forms[form.get("id", [""])[0]] = {k: v[0] for k, v in form.items()}
    return forms


def main():
    args = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    args.add_argument("db")
    args.add_argument("--table", default="NEWS")
    args.add_argument("--key", default="RECID")
    args.add_argument("--fields", default="NEWSTITLE,NEWSCONTENT,NEWSAUTHOR,NEWSSOURCE")
    args.add_argument("--markup", default="NEWSCONTENT")
    args.add_argument("--xlsx")
    args.add_argument("--docx")
    args.add_argument("--posts")
    args.add_argument("--ids", help="only these records (a comma list of keys), as a report of chosen ones holds")
    opts = args.parse_args()

    def name(text):
        return '"%s"' % text.replace('"', '""')

    fields = [f for f in opts.fields.split(",") if f]
    markup = {f for f in opts.markup.split(",") if f}
    db = sqlite3.connect("file:%s?mode=ro" % opts.db, uri=True)
    query = "SELECT %s, %s FROM %s" % (name(opts.key), ", ".join(map(name, fields)), name(opts.table))
    records = [(str(row[0]), dict(zip(fields, row[1:]))) for row in db.execute(query)]
    if opts.ids:
        chosen = {key.strip() for key in opts.ids.split(",")}
        records = [record for record in records if record[0] in chosen]

    compared = {}
    faults = {}

    def check(place, key, field, ok, want, got):
        compared[place] = compared.get(place, 0) + 1
        if not ok:
            faults[place] = faults.get(place, 0) + 1
            print("%s\t%s\t%s\n  want %r\n  got  %r" % (place, key, field, want[:300], (got or "")[:300]))

    if opts.xlsx:
        # The key in a row's first cell first (the export's first column), else in any cell.
        sheet = xlsx_rows(opts.xlsx)
        rows = {cells[0].strip(): cells for cells in sheet if cells}
        for cells in sheet:
            for cell in cells:
                rows.setdefault(cell.strip(), cells)
        for key, values in records:
            cells = [plain(c) for c in rows.get(key, [])]
            for field in fields:
                want = plain(shown_text(values[field], field in markup))
                if want:
                    check("xlsx", key, field, want in cells, want, " | ".join(cells))
    if opts.docx:
        text = docx_text(opts.docx)
        for key, values in records:
            for field in fields:
                for line in plain(shown_text(values[field], field in markup)).split("\n"):
                    if line.strip():
                        check("docx", key, field, line.strip() in text, line.strip(), "")
    if opts.posts:
        forms = posted(opts.posts)
        for key, values in records:
            form = forms.get(key)
            if form is None:
                continue
            for post_name, field in FORM_FIELDS.items():
                if field in values and post_name in form:
                    want = values[field] or ""
                    check("post", key, field, form[post_name] == want, want, form[post_name])
    print("; ".join("%s: %d values, %d differ" % (p, compared[p], faults.get(p, 0)) for p in sorted(compared))
          or "nothing compared")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
