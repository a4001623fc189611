"""The peer of bench_gather_site: Scrapy gathers the site from its start page.

Usage: python3 gather_site_spider.py START_URL DATABASE [REQUESTS]
REQUESTS is the number of requests in flight, also per domain (default 5; Scrapy's own default
is 16). Follows every link of the site (its request fingerprints drop repeats); an article page (an
address holding "article") gives a record of TITLE and BODY by CSS selectors, which the item
pipeline stores in an SQLite table with a UNIQUE URL hash (WAL, synchronous NORMAL), records
committed in groups of at most 50 or 100 ms, as ours are. Prints one JSON
line: the crawl's own seconds (its stats' elapsed time), the records stored and the pages fetched.
"""
import hashlib
import json
import sqlite3
import sys
import time

import scrapy
from scrapy.crawler import CrawlerProcess


# The bounds of a commit group, those of our records database.
GROUP_RECORDS = 50
GROUP_SECONDS = 0.1


class RecordPipeline:
    def __init__(self, path):
        self.path = path
        self.db = None
        self.pending = 0
        self.opened = 0.0

    @classmethod
    def from_crawler(cls, crawler):
        return cls(crawler.settings.get("GATHER_DATABASE"))

    def open_spider(self, spider):
        self.db = sqlite3.connect(self.path)
        # The settings of our records database: WAL, synchronous NORMAL, grouped commits.
        self.db.execute("PRAGMA journal_mode=WAL")
        self.db.execute("PRAGMA synchronous=NORMAL")
        self.db.execute(
            "CREATE TABLE IF NOT EXISTS NEWS (NEWSID INTEGER PRIMARY KEY, TITLE VARCHAR(200), BODY TEXT,"
            " URLADDR VARCHAR(250), URLHASH VARCHAR(50) UNIQUE)")
        self.db.commit()

    def close_spider(self, spider):
        self.db.commit()
        self.db.close()

    def process_item(self, item, spider):
        digest = hashlib.sha1(item["url"].encode("utf-8")).hexdigest()
        self.db.execute("INSERT OR IGNORE INTO NEWS (TITLE, BODY, URLADDR, URLHASH) VALUES (?, ?, ?, ?)",
                        (item["title"], item["body"], item["url"], digest))
        now = time.monotonic()
        if self.pending == 0:
            self.opened = now
        self.pending += 1
        if self.pending >= GROUP_RECORDS or now - self.opened >= GROUP_SECONDS:
            self.db.commit()
            self.pending = 0
        return item


class SiteSpider(scrapy.Spider):
    name = "gather_site"

    def __init__(self, start_url, **kwargs):
        super().__init__(**kwargs)
        self.start_urls = [start_url]

    def parse(self, response):
        if "article" in response.url:
            title = response.css("h1.title::text").get()
            body = " ".join(response.css("div.body ::text").getall())
            if title and body:
                yield {"url": response.url, "title": title, "body": body}
        for href in response.css("a::attr(href)").getall():
            yield response.follow(href, callback=self.parse)


def main():
    start_url, database = sys.argv[1], sys.argv[2]
    requests = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    process = CrawlerProcess(settings={
        "CONCURRENT_REQUESTS": requests,
        "CONCURRENT_REQUESTS_PER_DOMAIN": requests,
        "DOWNLOAD_DELAY": 0,
        "AUTOTHROTTLE_ENABLED": False,
        "ROBOTSTXT_OBEY": False,
        "TELNETCONSOLE_ENABLED": False,
        "LOG_LEVEL": "WARNING",
        "REQUEST_FINGERPRINTER_IMPLEMENTATION": "2.7",
        "ITEM_PIPELINES": {__name__ + ".RecordPipeline": 300},
        "GATHER_DATABASE": database,
    })
    crawler = process.create_crawler(SiteSpider)
    process.crawl(crawler, start_url=start_url)
    process.start()
    stats = crawler.stats.get_stats()
    db = sqlite3.connect(database)
    records = db.execute("SELECT COUNT(*) FROM NEWS").fetchone()[0]
    db.close()
    print(json.dumps({
        "seconds": stats.get("elapsed_time_seconds", 0),
        "records": records,
        "pages": stats.get("downloader/response_count", 0),
    }))


if __name__ == "__main__":
    main()
