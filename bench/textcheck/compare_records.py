#!/usr/bin/env python3
"""Compares gathered news records with the corpora's ground truth.

    compare_records.py SHEET.db [--table NEWS] [--siteid N] [--text] [--corpus folder ...]
                       [--list field] [--json out]

Reads every record of the news sheet's SQLite file (NEWSTITLE, NEWSCONTENT as the program stored
it, HTML kept, or text with --text, NEWSAUTHOR, PUBDATETIME, URLADDR), finds its page by the address's path as
serve_corpora.py serves it, and per corpus and field counts the pages that match:
  title   the record's title equals the ground truth's (readability-pages; white space folded)
  body    F1 over word 4-gram shingles of the body text against articleBody of at least 0.9
          (pages marked not readerable are left out)
  author  the byline (readability-pages) equals the record's author, or holds it whole
  date    the day the page states of itself (article:published_time, datePublished and the like,
          the first found) equals the record's day
Beside them it counts text not as the page wrote it: entities left in the text ("&amp;",
"&#8217;"), non-breaking spaces turned into something else, CJK or emoji of the ground truth
missing from the body, and paragraphs of the ground truth (of 8 words or more) missing whole.
--list FIELD prints each page whose FIELD does not match with both values, for sorting.
"""
import argparse
import gzip
import html
import html.parser
import json
import os
import re
import sqlite3
import sys
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import serve_corpora  # noqa: E402

BLOCKS = {"p", "div", "br", "li", "ul", "ol", "h1", "h2", "h3", "h4", "h5", "h6", "tr", "table",
          "blockquote", "pre", "section", "article", "figure", "figcaption", "hr", "dl", "dt", "dd"}


class TextOf(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.parts = []

    def handle_starttag(self, tag, attrs):
        if tag in BLOCKS:
            self.parts.append("\n")

    def handle_endtag(self, tag):
        if tag in BLOCKS:
            self.parts.append("\n")

    def handle_data(self, data):
        self.parts.append(data)


def body_text(stored, text=False):
    # A text body is the text itself: read as HTML, its "Single <img>" lost the "<img>".
    if text or "<" not in stored:
        return stored
    parser = TextOf()
    parser.feed(stored)
    parser.close()
    return "".join(parser.parts)


def fold(text):
    return " ".join((text or "").split())


def words(text):
    out = []
    for token in re.findall(r"\w+", text.lower()):
        # CJK a character a word.
        if re.search(r"[\u3040-\u30ff\u3400-\u9fff\uac00-\ud7af]", token):
            out.extend(token)
        else:
            out.append(token)
    return out


def shingles(text, n=4):
    w = words(text)
    if len(w) < n:
        return {tuple(w)} if w else set()
    return {tuple(w[i:i + n]) for i in range(len(w) - n + 1)}


def f1(found, truth):
    a, b = shingles(found), shingles(truth)
    if not a or not b:
        return 1.0 if a == b else 0.0
    common = len(a & b)
    if not common:
        return 0.0
    p, r = common / len(a), common / len(b)
    return 2 * p * r / (p + r)


DATE_META = re.compile(
    r'<meta[^>]+(?:property|name|itemprop)=["\'](?:article:published_time|og:published_time|datePublished|'
    r'pubdate|publishdate|date|dc\.date|dc\.date\.issued|sailthru\.date|parsely-pub-date)["\'][^>]*>', re.I)
DATE_VALUES = [re.compile(r'"datePublished"\s*:\s*"([^"]+)"'),
               re.compile(r'<time[^>]+datetime=["\']([^"\']+)["\']', re.I)]
CONTENT = re.compile(r'content=["\']([^"\']+)["\']', re.I)
DAY = re.compile(r"((?:19|20)\d\d)-(\d\d)-(\d\d)")


def stated_day(raw):
    text = raw.decode("utf-8", "replace")
    values = [c.group(1) for c in (CONTENT.search(m.group(0)) for m in DATE_META.finditer(text)) if c]
    for key in DATE_VALUES:
        values += [m.group(1) for m in key.finditer(text)]
    for value in values:
        day = DAY.search(value)
        if day:
            return "-".join(day.groups())
    return None


def record_day(value):
    value = value or ""
    day = DAY.search(value)
    if day:
        return "-".join(day.groups())
    day = re.search(r"((?:19|20)\d\d)[/.年](\d{1,2})[/.月](\d{1,2})", value)
    if day:
        return "%s-%02d-%02d" % (day.group(1), int(day.group(2)), int(day.group(3)))
    return None


ENTITY = re.compile(r"&(?:[A-Za-z][A-Za-z0-9]{1,31}|#[0-9]{1,7}|#[xX][0-9A-Fa-f]{1,6});")
SPECIAL = re.compile(r"[\u3040-\u30ff\u3400-\u9fff\uac00-\ud7af\U0001F000-\U0001FAFF\u2600-\u27BF]")


def text_faults(found, truth):
    faults = []
    left = [e for e in ENTITY.findall(found) if e not in ENTITY.findall(truth)]
    if left:
        faults.append("entity " + left[0])
    missing = sorted(set(SPECIAL.findall(truth)) - set(SPECIAL.findall(found)))
    if missing and len(missing) * 4 < len(set(SPECIAL.findall(truth))) + 4:
        faults.append("lost chars " + "".join(missing[:10]))
    if "\ufffd" in found and "\ufffd" not in truth:
        faults.append("replacement char")
    # A paragraph is lost when its words do not come in a row in the body.
    found_words = " " + " ".join(words(found)) + " "
    lost = [p for p in re.split(r"\n\s*\n", truth)
            if len(p.split()) >= 8 and " " + " ".join(words(p)) + " " not in found_words]
    return faults, lost


def main():
    args = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    args.add_argument("db")
    args.add_argument("--table", default="NEWS")
    args.add_argument("--corpus", nargs="*", default=serve_corpora.DEFAULT_CORPORA)
    args.add_argument("--list", choices=["title", "body", "author", "date", "text", "lost"], default=None)
    args.add_argument("--json", default=None)
    args.add_argument("--siteid", type=int, default=None, help="only the records of this site")
    args.add_argument("--text", action="store_true",
                      help="the bodies are text (a field without its markup), not HTML")
    opts = args.parse_args()

    pages = {}
    for folder in opts.corpus:
        for path, (raw, _, corpus, name, _) in serve_corpora.load([folder]).items():
            truth = json.load(open(os.path.join(folder, "ground-truth.json"), encoding="utf-8"))[name]
            pages[urllib.parse.unquote(path)] = (corpus, name, raw, truth)

    db = sqlite3.connect("file:%s?mode=ro" % opts.db, uri=True)
    table = '"%s"' % opts.table.replace('"', '""')
    query = "SELECT URLADDR, NEWSTITLE, NEWSCONTENT, NEWSAUTHOR, PUBDATETIME FROM " + table
    rows = (db.execute(query + " WHERE SITEID = ?", (opts.siteid,)) if opts.siteid is not None
            else db.execute(query)).fetchall()

    stats = {}
    report = {}
    seen = set()
    for url, title, content, author, pubdate in rows:
        path = urllib.parse.unquote(urllib.parse.urlsplit(url or "").path)
        if path not in pages or path in seen:
            continue
        seen.add(path)
        corpus, name, raw, truth = pages[path]
        s = stats.setdefault(corpus, {"records": 0, "title": [0, 0], "body": [0, 0], "author": [0, 0],
                                       "date": [0, 0], "text faults": 0, "lost paragraphs": 0})
        s["records"] += 1
        found = body_text(content or "", opts.text)
        entry = {"corpus": corpus, "page": name, "path": path}

        if truth.get("title"):
            ok = fold(html.unescape(truth["title"])) == fold(title)
            s["title"][0] += ok
            s["title"][1] += 1
            entry["title"] = (ok, fold(title), fold(truth["title"]))
        if str(truth.get("readerable", "True")) != "False":
            score = f1(found, truth["articleBody"])
            ok = score >= 0.9
            s["body"][0] += ok
            s["body"][1] += 1
            entry["body"] = (ok, round(score, 3), fold(found)[:160], fold(truth["articleBody"])[:160])
            faults, lost = text_faults(found, truth["articleBody"])
            if faults:
                s["text faults"] += 1
                entry["text"] = (False, faults)
            if lost and score >= 0.5:
                s["lost paragraphs"] += 1
                entry["lost"] = (False, len(lost), fold(lost[0])[:200])
        if truth.get("byline"):
            want, got = fold(html.unescape(truth["byline"])), fold(author)
            ok = bool(got) and (got == want or got in want)
            s["author"][0] += ok
            s["author"][1] += 1
            entry["author"] = (ok, got, want)
        day = stated_day(raw)
        if day:
            ok = record_day(pubdate) == day
            s["date"][0] += ok
            s["date"][1] += 1
            entry["date"] = (ok, pubdate, day)
        report[path] = entry

    for corpus in sorted(stats):
        s = stats[corpus]
        total = sum(1 for c, *_ in pages.values() if c == corpus)
        print("%s: %d of %d pages stored" % (corpus, s["records"], total))
        for field in ("title", "body", "author", "date"):
            if s[field][1]:
                print("  %-7s %3d of %3d match" % (field, s[field][0], s[field][1]))
        print("  bodies with text not as written: %d; with a lost paragraph: %d" %
              (s["text faults"], s["lost paragraphs"]))
    missing = sorted(p for p in pages if p not in seen)
    if missing:
        print("not stored: %d (%s ...)" % (len(missing), ", ".join(missing[:5])))
    if opts.list:
        for path, entry in sorted(report.items(), key=lambda kv: (kv[1]["corpus"], kv[1]["page"])):
            value = entry.get(opts.list)
            if value and not value[0]:
                print("%s/%s\t%s" % (entry["corpus"], entry["page"], "\t".join(str(v) for v in value[1:])))
    if opts.json:
        with open(opts.json, "w", encoding="utf-8") as f:
            json.dump({"stats": stats, "pages": report}, f, ensure_ascii=False, indent=1)


if __name__ == "__main__":
    main()
