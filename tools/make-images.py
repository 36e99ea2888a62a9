#!/usr/bin/python3
# Draws the page's pictures and the program icon into images/, with the standard library only.
# SPDX-License-Identifier: MIT
"""Usage: tools/make-images.py [output folder, default: the images/ folder of the repository]

Status icons, the blank picture, the logo, the sensor picture and the program icon are drawn from
shapes here so that anyone can make them again, byte for byte.
"""

import math
import os
import struct
import sys
import zlib

SAMPLES = 4  # per axis: each pixel's coverage is the share of 4 x 4 sample points inside a shape


def rgba(hex_colour):
    """'#RRGGBB' or '#AARRGGBB' as (r, g, b, a) with components from 0 to 1."""
    digits = hex_colour.lstrip("#")
    if len(digits) == 6:
        digits = "FF" + digits
    a, r, g, b = (int(digits[i:i + 2], 16) / 255 for i in range(0, 8, 2))
    return (r, g, b, a)


class Canvas:
    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.pixels = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]

    def fill(self, inside, colour, box=None):
        """Paints `colour` over every pixel, weighted by how much of it `inside(x, y)` covers."""
        r, g, b, a = rgba(colour)
        x0, y0, x1, y1 = box if box else (0, 0, self.width, self.height)
        x0, y0 = max(0, int(math.floor(x0))), max(0, int(math.floor(y0)))
        x1, y1 = min(self.width, int(math.ceil(x1))), min(self.height, int(math.ceil(y1)))
        offsets = [(i + 0.5) / SAMPLES for i in range(SAMPLES)]
        for py in range(y0, y1):
            for px in range(x0, x1):
                hits = sum(1 for oy in offsets for ox in offsets if inside(px + ox, py + oy))
                if hits == 0:
                    continue
                coverage = a * hits / (SAMPLES * SAMPLES)
                pixel = self.pixels[py * self.width + px]
                # Source over destination, in straight (not premultiplied) alpha.
                out_a = coverage + pixel[3] * (1 - coverage)
                for i, c in enumerate((r, g, b)):
                    pixel[i] = (c * coverage + pixel[i] * pixel[3] * (1 - coverage)) / out_a
                pixel[3] = out_a

    def rounded_rect(self, x, y, w, h, radius, colour):
        def inside(px, py):
            if not (x <= px <= x + w and y <= py <= y + h):
                return False
            cx = min(max(px, x + radius), x + w - radius)
            cy = min(max(py, y + radius), y + h - radius)
            return (px - cx) ** 2 + (py - cy) ** 2 <= radius ** 2
        self.fill(inside, colour, (x, y, x + w, y + h))

    def rounded_frame(self, x, y, w, h, radius, thickness, colour):
        outer = (x, y, w, h, radius)
        inner = (x + thickness, y + thickness, w - 2 * thickness, h - 2 * thickness, max(0.0, radius - thickness))

        def in_rounded(rect, px, py):
            rx, ry, rw, rh, rr = rect
            if not (rx <= px <= rx + rw and ry <= py <= ry + rh):
                return False
            cx = min(max(px, rx + rr), rx + rw - rr)
            cy = min(max(py, ry + rr), ry + rh - rr)
            return (px - cx) ** 2 + (py - cy) ** 2 <= rr ** 2

        self.fill(lambda px, py: in_rounded(outer, px, py) and not in_rounded(inner, px, py), colour,
                  (x, y, x + w, y + h))

    def circle(self, cx, cy, radius, colour):
        self.fill(lambda px, py: (px - cx) ** 2 + (py - cy) ** 2 <= radius ** 2, colour,
                  (cx - radius, cy - radius, cx + radius, cy + radius))

    def line(self, x0, y0, x1, y1, width, colour):
        dx, dy = x1 - x0, y1 - y0
        length2 = dx * dx + dy * dy

        def inside(px, py):
            t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / length2))
            qx, qy = x0 + t * dx, y0 + t * dy
            return (px - qx) ** 2 + (py - qy) ** 2 <= (width / 2) ** 2
        pad = width
        self.fill(inside, colour, (min(x0, x1) - pad, min(y0, y1) - pad, max(x0, x1) + pad, max(y0, y1) + pad))

    def arc(self, cx, cy, radius, width, start_deg, end_deg, colour):
        """A ring piece between two angles, counted anticlockwise from the right, y up."""
        def inside(px, py):
            d = math.hypot(px - cx, py - cy)
            if abs(d - radius) > width / 2:
                return False
            angle = math.degrees(math.atan2(cy - py, px - cx)) % 360
            return start_deg <= angle <= end_deg
        r = radius + width
        self.fill(inside, colour, (cx - r, cy - r, cx + r, cy + r))

    def text(self, x, y, words, scale, colour):
        """Block letters from the 5 x 7 font below, `scale` pixels per font dot."""
        for ch in words:
            glyph = FONT[ch]
            for row, bits in enumerate(glyph):
                for col, bit in enumerate(bits):
                    if bit == "1":
                        self.rounded_rect(x + col * scale, y + row * scale, scale, scale, 0, colour)
            x += 6 * scale

    def png(self):
        raw = bytearray()
        for py in range(self.height):
            raw.append(0)  # no filter
            for px in range(self.width):
                for c in self.pixels[py * self.width + px]:
                    raw.append(int(round(max(0.0, min(1.0, c)) * 255)))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)  # 8-bit RGBA
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
                chunk(b"IEND", b""))


FONT = {
    " ": ["00000"] * 7,
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
}

DARK = "#FF37474F"
X_BUBBLE = "#FFA1D6FB"
Y_BUBBLE = "#FFFDE7BD"
TUBE = "#FFE6EEF4"
GREEN = "#FF2E9E44"
RED = "#FFD32F2F"


def cross_level(canvas, x, y, size):
    """The program's emblem: two crossing vials with their bubbles, as the page shows them."""
    u = size / 64
    canvas.rounded_rect(x + 4 * u, y + 24 * u, 56 * u, 16 * u, 8 * u, DARK)
    canvas.rounded_rect(x + 24 * u, y + 4 * u, 16 * u, 56 * u, 8 * u, DARK)
    canvas.rounded_rect(x + 6 * u, y + 26 * u, 52 * u, 12 * u, 6 * u, TUBE)
    canvas.rounded_rect(x + 26 * u, y + 6 * u, 12 * u, 52 * u, 6 * u, TUBE)
    canvas.rounded_rect(x + 12 * u, y + 27.5 * u, 22 * u, 9 * u, 4.5 * u, X_BUBBLE)
    canvas.rounded_rect(x + 27.5 * u, y + 30 * u, 9 * u, 22 * u, 4.5 * u, Y_BUBBLE)
    for k in (-1, 1):
        canvas.line(x + (32 + 9 * k) * u, y + 25 * u, x + (32 + 9 * k) * u, y + 39 * u, 1.2 * u, DARK)
        canvas.line(x + 25 * u, y + (32 + 9 * k) * u, x + 39 * u, y + (32 + 9 * k) * u, 1.2 * u, DARK)


def battery(level_colour, level_share):
    canvas = Canvas(48, 48)
    canvas.rounded_frame(4, 14, 36, 20, 3, 2.5, DARK)
    canvas.rounded_rect(40, 19.5, 4, 9, 1.5, DARK)
    canvas.rounded_rect(7.5, 17.5, 29 * level_share, 13, 1.5, level_colour)
    return canvas


def link_lost():
    canvas = Canvas(48, 48)
    grey = "#FF78909C"
    canvas.line(20, 22, 20, 42, 3, grey)
    canvas.line(14, 42, 26, 42, 3, grey)
    canvas.circle(20, 20, 3, grey)
    for radius in (8, 14):
        canvas.arc(20, 20, radius, 2.5, 0, 50, grey)
        canvas.arc(20, 20, radius, 2.5, 130, 180, grey)
    canvas.line(30, 28, 44, 42, 4, RED)
    canvas.line(44, 28, 30, 42, 4, RED)
    return canvas


def logo():
    canvas = Canvas(240, 56)
    cross_level(canvas, 0, 0, 56)
    canvas.text(66, 14, "LEVEL", 2, DARK)
    canvas.text(66, 32, "MONITOR", 2, "#FF1E5AA8")
    return canvas


def sensor():
    canvas = Canvas(200, 64)
    canvas.rounded_rect(4, 8, 72, 48, 8, DARK)
    canvas.rounded_rect(8, 12, 64, 40, 6, "#FFF5F7F9")
    canvas.rounded_rect(14, 26, 52, 12, 6, TUBE)
    canvas.rounded_rect(30, 27.5, 20, 9, 4.5, X_BUBBLE)
    canvas.line(40, 22, 40, 42, 1.2, DARK)
    for radius in (7, 12):
        canvas.arc(78, 18, radius, 2, 15, 75, "#FF1E5AA8")
    canvas.text(96, 16, "TILT", 2, DARK)
    canvas.text(96, 36, "SENSOR", 2, DARK)
    return canvas


def icon():
    canvas = Canvas(64, 64)
    canvas.rounded_rect(0, 0, 64, 64, 12, "#FFFFFFFF")
    cross_level(canvas, 0, 0, 64)
    return canvas


def blank_gif():
    """A 1 x 1 GIF89a whose one pixel is transparent."""
    screen = struct.pack("<HHBBB", 1, 1, 0x80, 0, 0)  # global table of 2 colours
    palette = b"\x00\x00\x00\xff\xff\xff"
    control = b"\x21\xf9\x04\x01\x00\x00\x00\x00"  # transparent index 0
    image = b"\x2c" + struct.pack("<HHHHB", 0, 0, 1, 1, 0)
    # LZW with 2-bit minimum code size: clear (4), index 0, end (5), in 3-bit codes, low bits first.
    codes = 4 | (0 << 3) | (5 << 6)
    data = b"\x02" + bytes([2]) + struct.pack("<H", codes) + b"\x00"
    return b"GIF89a" + screen + palette + control + image + data + b"\x3b"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(here), "images")
    os.makedirs(out, exist_ok=True)
    pictures = {
        "DmyClr.gif": blank_gif(),
        "Denchi_Gd.png": battery(GREEN, 1.0).png(),
        "Denchi_Ng2.png": battery(RED, 0.25).png(),
        "Denpa_Ng2.png": link_lost().png(),
        "Logo.png": logo().png(),
        "Sensor.png": sensor().png(),
        "level-monitor.png": icon().png(),
    }
    for name, data in pictures.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
