#!/usr/bin/env python3
"""Draws the worksheet's seven tool cursors (32x32, black, white and
transparent) and writes them as XPM files into src/app/editor/cursors/.

The shapes are built from thick strokes and a 3x5 pixel font, so a change of
the tool's look is a change of a few coordinates here. Run it from the
repository's top folder and commit the pictures it writes.
"""
import math
import os
import sys

SIZE = 32
NONE, BLACK, WHITE = " ", "#", "."


class Canvas:
    def __init__(self):
        self.px = [[NONE] * SIZE for _ in range(SIZE)]

    def set(self, x, y, c):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            self.px[y][x] = c

    def stroke(self, x1, y1, x2, y2, radius, colour):
        """Every pixel whose centre lies within `radius` of the segment."""
        for y in range(SIZE):
            for x in range(SIZE):
                if _distance(x, y, x1, y1, x2, y2) <= radius + 1e-9:
                    self.px[y][x] = colour

    def outlined(self, x1, y1, x2, y2, radius):
        """A white stroke with a one-pixel black outline."""
        self.stroke(x1, y1, x2, y2, radius, BLACK)
        if radius >= 1.5:
            self.stroke(x1, y1, x2, y2, radius - 1.0, WHITE)

    def ring(self, cx, cy, r):
        for y in range(SIZE):
            for x in range(SIZE):
                d = math.hypot(x - cx, y - cy)
                if r - 0.7 <= d <= r + 0.7:
                    self.px[y][x] = BLACK
                elif d < r - 0.7 and self.px[y][x] == NONE:
                    self.px[y][x] = WHITE

    def text(self, x, y, word):
        """Black letters of FONT on a white plate one pixel wider all round."""
        width = sum(len(FONT[ch][0]) + 1 for ch in word) - 1
        for yy in range(y - 1, y + 6):
            for xx in range(x - 1, x + width + 1):
                self.set(xx, yy, WHITE)
        for ch in word:
            rows = FONT[ch]
            for dy, row in enumerate(rows):
                for dx, bit in enumerate(row):
                    if bit == "1":
                        self.set(x + dx, y + dy, BLACK)
            x += len(rows[0]) + 1

    def xpm(self, name):
        lines = ["/* XPM */", "static const char *%s[] = {" % name.lower(),
                 '"%d %d 3 1",' % (SIZE, SIZE), '"  c None",', '"# c #000000",',
                 '". c #FFFFFF",']
        body = ['"%s"' % "".join(row) for row in self.px]
        lines += [b + "," for b in body[:-1]] + [body[-1]]
        lines.append("};")
        return "\n".join(lines) + "\n"


def _distance(px, py, x1, y1, x2, y2):
    dx, dy = x2 - x1, y2 - y1
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - x1) * dx + (py - y1) * dy) / length2))
    return math.hypot(px - (x1 + t * dx), py - (y1 + t * dy))


FONT = {
    "S": ["111", "100", "111", "001", "111"],
    "t": ["010", "111", "010", "010", "011"],
    "a": ["000", "110", "011", "101", "111"],
    "r": ["000", "101", "110", "100", "100"],
    "o": ["000", "111", "101", "101", "111"],
    "p": ["000", "111", "101", "111", "100"],
}


def soldering_iron(c, lift):
    """Tip at (7, 25); `lift` is unused room above the handle for lettering."""
    c.stroke(7, 25, 11, 21, 0.5, BLACK)          # the bit
    c.outlined(10.5, 21.5, 18, 14, 1.6)          # the shaft
    c.stroke(17, 15, 19, 13, 2.6, BLACK)         # the collar
    c.outlined(19, 13, 28 - lift, 4 + lift, 3.1)  # the handle
    c.stroke(29 - lift, 3 + lift, 30 - lift, 2 + lift, 0.8, BLACK)  # the cable


def knife(c, tip_y):
    """Tip at (24, tip_y), the edge facing down and left."""
    c.stroke(3, tip_y - 19, 10, tip_y - 12, 2.2, BLACK)        # the handle
    c.stroke(10, tip_y - 12, 12, tip_y - 14, 1.0, BLACK)       # the bolster
    # The blade: its back runs straight to the tip, the edge bellies out.
    for t in range(0, 101):
        f = t / 100.0
        bx = 11 + f * (24 - 11)
        by = tip_y - 13 + f * 13
        belly = 2.6 * math.sin(math.pi * min(1.0, f * 1.15))
        c.stroke(bx, by, bx - belly * 0.7, by + belly * 0.7, 0.5, WHITE)
    for t in range(0, 101):
        f = t / 100.0
        bx = 11 + f * (24 - 11)
        by = tip_y - 13 + f * 13
        belly = 2.6 * math.sin(math.pi * min(1.0, f * 1.15))
        c.set(round(bx + 0.6), round(by - 0.6), BLACK)
        c.set(round(bx - belly * 0.7 - 0.4), round(by + belly * 0.7 + 0.4), BLACK)
    c.set(24, tip_y, BLACK)


def scissors(c):
    """Open blades to the upper right, the pivot at (18, 14)."""
    c.outlined(18, 14, 29, 3, 1.6)
    c.outlined(18, 14, 30, 11, 1.6)
    c.stroke(18, 14, 11, 20, 1.0, BLACK)
    c.stroke(18, 14, 12, 12, 1.0, BLACK)
    c.ring(7, 24, 3.5)
    c.ring(7, 12, 3.5)
    c.set(18, 14, BLACK)


def make():
    shapes = {}
    c = Canvas(); soldering_iron(c, 0); shapes["KOLBEN"] = c
    for name, word in (("KOLBENA", "Start"), ("KOLBENE", "Stop")):
        c = Canvas(); soldering_iron(c, 2); c.text(1, 1, word); shapes[name] = c
    c = Canvas(); knife(c, 26); shapes["MESSER"] = c
    for name, word in (("MESSERA", "Start"), ("MESSERE", "Stop")):
        c = Canvas(); knife(c, 27); c.text(1, 1, word); shapes[name] = c
    c = Canvas(); scissors(c); shapes["SCHERE"] = c
    return shapes


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "src/app/editor/cursors"
    os.makedirs(out, exist_ok=True)
    for name, canvas in make().items():
        with open(os.path.join(out, name + ".xpm"), "w", newline="\n") as f:
            f.write(canvas.xpm(name))


if __name__ == "__main__":
    main()
