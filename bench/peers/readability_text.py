#!/usr/bin/env python3
"""Article text of each page with readability-lxml, on one thread.

Reads a JSON list of {"html": ..., "url": ...} on stdin and writes {"texts": [...], "seconds": t},
t covering the loop only (no interpreter start-up or imports).
"""
import json
import sys
import time

import lxml.html
from readability import Document


def main():
    pages = json.load(sys.stdin)
    texts = []
    start = time.perf_counter()
    for page in pages:
        try:
            summary = Document(page["html"], url=page["url"]).summary(html_partial=True)
            texts.append(lxml.html.fromstring(summary).text_content())
        except Exception:  # a page readability cannot read counts as an empty result
            texts.append("")
    seconds = time.perf_counter() - start
    json.dump({"texts": texts, "seconds": seconds}, sys.stdout)


if __name__ == "__main__":
    main()
