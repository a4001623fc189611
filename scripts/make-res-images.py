#!/usr/bin/env python3
"""Draws the program's resource pictures (res/*.png), the legends of the shipped main window
(config/cfgdb/0003-main-window-legends.sql, icons stored in SysLegend) and the spider module's
embedded small pictures: simple shapes drawn here, no image taken from elsewhere. Run from the
repository root:
    python3 scripts/make-res-images.py"""
import math
import os
import struct
import zlib

MAGENTA = (255, 0, 255, 255)
WHITE = (255, 255, 255, 255)
CLEAR = (0, 0, 0, 0)


class Canvas:
    def __init__(self, width, height, fill):
        self.w, self.h = width, height
        self.px = [list(fill) for _ in range(width * height)]

    def put(self, x, y, colour):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y * self.w + x] = list(colour)

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, colour)

    def disc(self, cx, cy, r, colour):
        for y in range(int(cy - r) - 1, int(cy + r) + 2):
            for x in range(int(cx - r) - 1, int(cx + r) + 2):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.put(x, y, colour)

    def line(self, x0, y0, x1, y1, colour, width=1.5):
        steps = int(max(abs(x1 - x0), abs(y1 - y0)) * 3) + 1
        for i in range(steps + 1):
            t = i / steps
            self.disc(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, width / 2, colour)

    def triangle(self, pts, colour):
        (ax, ay), (bx, by), (cx, cy) = pts
        for y in range(self.h):
            for x in range(self.w):
                px, py = x + 0.5, y + 0.5
                d1 = (px - bx) * (ay - by) - (ax - bx) * (py - by)
                d2 = (px - cx) * (by - cy) - (bx - cx) * (py - cy)
                d3 = (px - ax) * (cy - ay) - (cx - ax) * (py - ay)
                neg = d1 < 0 or d2 < 0 or d3 < 0
                pos = d1 > 0 or d2 > 0 or d3 > 0
                if not (neg and pos):
                    self.put(x, y, colour)

    def blit(self, other, ox, oy):
        for y in range(other.h):
            for x in range(other.w):
                self.put(ox + x, oy + y, other.px[y * other.w + x])

    def png(self):
        raw = b"".join(b"\x00" + bytes(sum((self.px[y * self.w + x] for x in range(self.w)), []))
                       for y in range(self.h))
        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
        header = struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
                chunk(b"IEND", b""))


PALETTE = [(81, 131, 176, 255), (98, 174, 100, 255), (214, 120, 60, 255), (170, 90, 190, 255),
           (200, 60, 60, 255)]


def glyph(kind, colour, background, size=16):
    """One small picture: kind 0-6 picks the shape."""
    c = Canvas(size, size, background)
    s = size / 16.0
    dark = tuple(max(0, v - 60) for v in colour[:3]) + (255,)
    if kind == 0:    # page
        c.rect(int(3 * s), int(1 * s), int(12 * s), int(14 * s), dark)
        c.rect(int(4 * s), int(2 * s), int(11 * s), int(13 * s), (250, 250, 250, 255))
        for row in (5, 8, 11):
            c.rect(int(5 * s), int(row * s), int(10 * s), int(row * s), colour)
    elif kind == 1:  # folder
        c.rect(int(1 * s), int(4 * s), int(7 * s), int(6 * s), dark)
        c.rect(int(1 * s), int(6 * s), int(14 * s), int(13 * s), colour)
    elif kind == 2:  # globe
        c.disc(8 * s, 8 * s, 6.5 * s, colour)
        c.line(1.5 * s, 8 * s, 14.5 * s, 8 * s, (250, 250, 250, 255), 1 * s)
        c.line(8 * s, 1.5 * s, 8 * s, 14.5 * s, (250, 250, 250, 255), 1 * s)
    elif kind == 3:  # gear-like star
        for a in range(8):
            ang = a * math.pi / 4
            c.line(8 * s, 8 * s, 8 * s + 6.5 * s * math.cos(ang), 8 * s + 6.5 * s * math.sin(ang), dark, 2.2 * s)
        c.disc(8 * s, 8 * s, 4.5 * s, colour)
        c.disc(8 * s, 8 * s, 1.8 * s, (250, 250, 250, 255))
    elif kind == 4:  # play triangle
        c.triangle([(4 * s, 2 * s), (4 * s, 14 * s), (14 * s, 8 * s)], colour)
    elif kind == 5:  # stop square
        c.rect(int(3 * s), int(3 * s), int(12 * s), int(12 * s), colour)
    else:            # list lines with bullets
        for row in (3, 7, 11):
            c.disc(3 * s, (row + 1) * s, 1.5 * s, dark)
            c.rect(int(6 * s), int(row * s), int(14 * s), int((row + 1.5) * s), colour)
    return c


def check_icon(colour, size=16):
    c = Canvas(size, size, CLEAR)
    s = size / 16.0
    c.line(3 * s, 8.5 * s, 6.5 * s, 12 * s, colour, 2.4 * s)
    c.line(6.5 * s, 12 * s, 13 * s, 4 * s, colour, 2.4 * s)
    return c


def cross_icon(colour, size=16):
    c = Canvas(size, size, CLEAR)
    s = size / 16.0
    c.line(4 * s, 4 * s, 12 * s, 12 * s, colour, 2.4 * s)
    c.line(12 * s, 4 * s, 4 * s, 12 * s, colour, 2.4 * s)
    return c


def disk_icon(colour, size=16):
    c = Canvas(size, size, CLEAR)
    s = size / 16.0
    c.rect(int(2 * s), int(2 * s), int(14 * s) - 1, int(14 * s) - 1, colour)
    c.rect(int(4 * s), int(2 * s), int(12 * s) - 1, int(7 * s) - 1, (235, 235, 235, 255))
    c.rect(int(5 * s), int(9 * s), int(11 * s) - 1, int(14 * s) - 1, (60, 60, 60, 255))
    return c


def small_strip(background):
    """The 35 cells of bitmap 14001: seven shapes in five colours."""
    strip = Canvas(16 * 35, 16, background)
    for index in range(35):
        strip.blit(glyph(index % 7, PALETTE[index // 7], background), index * 16, 0)
    return strip


def small_icons():
    """Icons 14002-14006: OK, Cancel, Save, Open, Close."""
    return [check_icon((40, 150, 60, 255)), cross_icon((200, 50, 50, 255)), disk_icon((60, 100, 170, 255)),
            glyph(1, (220, 170, 60, 255), CLEAR), cross_icon((90, 90, 90, 255))]


def app_icon(size):
    c = Canvas(size, size, CLEAR)
    r = size / 2.0
    c.disc(r, r, r - 1, (81, 131, 176, 255))
    # A web of threads and a gathering point.
    for a in range(6):
        ang = a * math.pi / 3
        c.line(r, r, r + (r - 4) * math.cos(ang), r + (r - 4) * math.sin(ang), (235, 240, 250, 255), size / 40.0)
    for ring in (0.35, 0.65):
        pts = [(r + (r - 4) * ring * math.cos(a * math.pi / 3), r + (r - 4) * ring * math.sin(a * math.pi / 3))
               for a in range(7)]
        for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
            c.line(x0, y0, x1, y1, (235, 240, 250, 255), size / 50.0)
    c.disc(r, r, size / 9.0, (98, 174, 100, 255))
    return c


def toolbar_strip():
    """Bitmap 15000: sixteen 16-pixel tool-bar pictures on white."""
    strip = Canvas(16 * 16, 16, WHITE)
    for index in range(16):
        strip.blit(glyph(index % 7, PALETTE[(index * 3) % 5], WHITE), index * 16, 0)
    return strip


def spider_icons():
    """The spider module's ten icons (3000, 5001, 3001, 3002, 5003, 5002, 5004, 5005, 5006, 5007)."""
    return [glyph(2, PALETTE[0], CLEAR), glyph(4, PALETTE[1], CLEAR), glyph(5, PALETTE[4], CLEAR),
            glyph(3, PALETTE[2], CLEAR), glyph(0, PALETTE[0], CLEAR), glyph(1, PALETTE[2], CLEAR),
            glyph(6, PALETTE[3], CLEAR), check_icon(PALETTE[1]), cross_icon(PALETTE[4]), disk_icon(PALETTE[0])]


def ico(pictures):
    """An icon file whose entries hold PNG data."""
    header = struct.pack("<HHH", 0, 1, len(pictures))
    offset = 6 + 16 * len(pictures)
    entries, blobs = b"", b""
    for picture in pictures:
        data = picture.png()
        entries += struct.pack("<BBBBHHII", picture.w % 256, picture.h % 256, 0, 0, 1, 32, len(data), offset)
        blobs += data
        offset += len(data)
    return header + entries + blobs


def info_icon(colour, size):
    c = Canvas(size, size, CLEAR)
    s = size / 16.0
    c.disc(8 * s, 8 * s, 7 * s, colour)
    c.disc(8 * s, 4.5 * s, 1.3 * s, WHITE)
    c.rect(int(7 * s), int(7 * s), int(9 * s) - 1, int(12.5 * s), WHITE)
    return c


def scaled(draw, size):
    """A 16-pixel drawing made again at size."""
    return draw(size)


LEGENDS = [
    (1, "关于", lambda size: info_icon((81, 131, 176, 255), size)),
    (2, "退出", lambda size: cross_icon((200, 50, 50, 255), size)),
    (3, "保存", lambda size: disk_icon((60, 100, 170, 255), size)),
    (4, "采集", lambda size: glyph(2, PALETTE[1], CLEAR, size)),
    (5, "数据", lambda size: glyph(6, PALETTE[3], CLEAR, size)),
]


def legends_sql():
    lines = ["-- Generated by scripts/make-res-images.py: the icons of the main window's menu, tool bar and",
             "-- status bar, stored in the configuration database (LegendType 1 icon, LegendPos 1 stored).", ""]
    for legend_id, name, draw in LEGENDS:
        data = ico([draw(16), draw(32)])
        lines.append("INSERT OR REPLACE INTO SysLegend(LegendID, LegendName, LegendShape, LegendType, LegendPos, "
                     "FileName, Legend) VALUES(%d, '%s', '', 1, 1, '', X'%s');"
                     % (legend_id, name, data.hex().upper()))
    return ("\n".join(lines) + "\n").encode()


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)


def c_array(name, data):
    lines = [", ".join("0x%02x" % b for b in data[i:i + 16]) for i in range(0, len(data), 16)]
    return "const unsigned char %s[] = {\n    %s};\n" % (name, ",\n    ".join(lines))


def main():
    write("res/icon128.png", app_icon(64).png())
    write("res/toolbar15000.png", toolbar_strip().png())
    write("res/bitmap14001.png", small_strip(MAGENTA).png())
    for number, icon in zip(range(14002, 14007), small_icons()):
        write("res/icon%d.png" % number, icon.png())
    parts = ["// Generated by scripts/make-res-images.py: the spider module's small pictures (PNG).\n",
             "// clang-format off\n", c_array("kSmallStripPng", small_strip(MAGENTA).png())]
    for index, icon in enumerate(spider_icons()):
        parts.append(c_array("kSmallIconPng%d" % index, icon.png()))
    parts.append("// clang-format on\n")
    write("src/OvSpiderMod/engine/rules/SmallImages.inc", "".join(parts).encode())
    write("config/cfgdb/0003-main-window-legends.sql", legends_sql())


if __name__ == "__main__":
    main()
