#!/usr/bin/env python3
"""Article text of each page with readability-lxml, on one thread.

Reads a JSON list of {"html": ..., "url": ...} on stdin and writes {"texts": [...], "seconds": t,
"times": [...]}, t covering the loop only (no interpreter start-up or imports), times each page's.
"""
import json
import sys
import time

import lxml.html
from readability import Document


def main():
    pages = json.load(sys.stdin)
    texts = []
    times = []
    start = time.perf_counter()
    for page in pages:
        page_start = time.perf_counter()
        try:
            summary = Document(page["html"], url=page["url"]).summary(html_partial=True)
            texts.append(lxml.html.fromstring(summary).text_content())
        except Exception:  # a page readability cannot read counts as an empty result
            texts.append("")
        times.append(time.perf_counter() - page_start)
    seconds = time.perf_counter() - start
    json.dump({"texts": texts, "seconds": seconds, "times": times}, sys.stdout)


if __name__ == "__main__":
    main()
