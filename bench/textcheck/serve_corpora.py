#!/usr/bin/env python3
"""Serves every page of the corpora as a news site on 127.0.0.1.

    serve_corpora.py PORT [corpus folder ...]

The front page "/" links every page by its title. A page of articles-en lies at its original
address's path under /<host>/, a page of readability-pages at /reader/<name>/. Each page is sent
as stored (unpacked), with the charset its own <meta> names in the Content-Type header (none
when it names none). /pages.json maps each served path to its corpus and page name, for
compare_records.py.
"""
import gzip
import html
import json
import os
import re
import sys
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_CORPORA = [os.path.join(HERE, "..", "..", "..", "..", "shared", "corpus", name)
                   for name in ("articles-en", "readability-pages")]

META_CHARSET = re.compile(rb"<meta[^>]*charset\s*=\s*[\"']?([A-Za-z0-9_.:-]+)", re.I)
TITLE = re.compile(rb"<title[^>]*>(.*?)</title>", re.I | re.S)


def page_title(raw, charset):
    found = TITLE.search(raw)
    if not found:
        return ""
    try:
        text = found.group(1).decode(charset or "utf-8", "replace")
    except LookupError:
        text = found.group(1).decode("utf-8", "replace")
    return " ".join(html.unescape(text).split())


def load(corpora):
    pages = {}  # path -> (bytes, content type, corpus, name, title)
    for folder in corpora:
        corpus = os.path.basename(os.path.normpath(folder))
        with open(os.path.join(folder, "ground-truth.json"), encoding="utf-8") as f:
            truth = json.load(f)
        for name in sorted(truth):
            with gzip.open(os.path.join(folder, "html", name + ".html.gz")) as f:
                raw = f.read()
            url = truth[name].get("url")
            if url:
                parts = urllib.parse.urlsplit(url)
                path = "/" + parts.hostname + (parts.path or "/")
            else:
                path = "/reader/" + name + "/"
            path = urllib.parse.quote(urllib.parse.unquote(path), safe="/%:@!$&'()*+,;=-._~")
            while path in pages:
                path += "-" + name[:8]
            found = META_CHARSET.search(raw[:4096])
            charset = found.group(1).decode("ascii").lower() if found else ""
            kind = "text/html; charset=" + charset if charset else "text/html"
            pages[path] = (raw, kind, corpus, name, page_title(raw, charset) or name)
    return pages


# Pages of the text forms the corpora hold rarely: served beside them at /edge/<name>/.
EDGE_PAGES = {
    "text-forms": ("Text forms kept as the page wrote them",
                   "<p>Caf\u00e9&nbsp;au&nbsp;lait costs 5&#160;\u20ac, a\u00a0b; "
                   "re\u00adcon\u00adcile&shy;ment; tab&#9;here; &amp;lt; stays &amp;lt;.</p>"
                   "<p>First line<br>second line<br/>third line</p>"
                   "<pre>int main() {\n    return 0;\t// done\n}</pre>"
                   "<ul><li>apple</li><li>pear &amp; plum</li></ul>"
                   "<table><tr><th>name</th><th>price</th></tr><tr><td>tea</td><td>3</td></tr></table>"
                   "<p>Emoji \U0001F600 and \U00020BB7 astral, \u3000\u3000indented \u4e2d\u6587.</p>"),
    "rtl": ("\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd \u0645\u0631\u062d\u0628\u0627",
            '<p dir="rtl">\u05d6\u05d4\u05d5 \u05d8\u05e7\u05e1\u05d8 \u05d1\u05e2\u05d1\u05e8\u05d9\u05ea '
            "\u05e2\u05dd 3 \u05de\u05e1\u05e4\u05e8\u05d9\u05dd.</p>"
            '<p dir="rtl">\u0647\u0630\u0627 \u0646\u0635 \u0639\u0631\u0628\u064a\u060c '
            "\u0645\u0639 \u0641\u0627\u0635\u0644\u0629 \u0648\u0646\u0642\u0637\u0629.</p>"),
}


def edge_pages():
    pages = {}
    for name, (title, body) in EDGE_PAGES.items():
        page = ('<!DOCTYPE html><html><head><meta charset="utf-8"><title>%s</title></head>'
                '<body><article><h1>%s</h1>%s</article></body></html>' % (html.escape(title), html.escape(title), body))
        pages["/edge/%s/" % name] = (page.encode("utf-8"), "text/html; charset=utf-8", "edge", name, title)
    return pages


def front_page(pages):
    rows = ["<!DOCTYPE html>", '<html><head><meta charset="utf-8"><title>Corpus News</title></head>',
            "<body><h1>Corpus News</h1><ul>"]
    for path, (_, _, _, _, title) in pages.items():
        rows.append('<li><a href="%s">%s</a></li>' % (html.escape(path), html.escape(title)))
    rows.append("</ul></body></html>")
    return "\n".join(rows).encode("utf-8")


def main():
    port = int(sys.argv[1])
    corpora = sys.argv[2:] or DEFAULT_CORPORA
    pages = load(corpora)
    pages.update(edge_pages())
    index = front_page(pages)
    listing = json.dumps({path: {"corpus": c, "name": n} for path, (_, _, c, n, _) in pages.items()},
                         ensure_ascii=False).encode("utf-8")

    class Handler(BaseHTTPRequestHandler):
        def do_GET(self):
            path = urllib.parse.urlsplit(self.path).path
            if path in ("/", "/index.html"):
                self.send(index, "text/html; charset=utf-8")
            elif path == "/pages.json":
                self.send(listing, "application/json")
            elif path in pages:
                self.send(pages[path][0], pages[path][1])
            else:
                self.send_error(404)

        def do_HEAD(self):
            self.head_only = True
            self.do_GET()

        def send(self, body, kind):
            self.send_response(200)
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            if not getattr(self, "head_only", False):
                self.wfile.write(body)

        def log_message(self, *args):
            pass

    print("serving %d pages on http://127.0.0.1:%d/" % (len(pages), port), flush=True)
    ThreadingHTTPServer(("127.0.0.1", port), Handler).serve_forever()


if __name__ == "__main__":
    main()
