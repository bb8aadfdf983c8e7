#!/usr/bin/env python3
"""Draws the program's icon (a framed landscape with painted regions).

    tools/make_icon.py [OUT]        the window icon, data/icons/qiv_zarim.png (128 x 128)
    tools/make_icon.py --theme DIR  the desktop icons: DIR/NxN/apps/ID.png for every size of
                                    the hicolor theme and DIR/scalable/apps/ID.svg
"""
import os
import sys

from png_writer import png_bytes

W, H = 128, 128
APP_ID = "org.qivzarim.Editor"
THEME_SIZES = (16, 32, 48, 64, 128, 256)

FRAME, SUN, REGION, HILL, SKY = "#330099", "#ffcc00", "#ff3366", "#339933", "#99ccff"


def rgb(colour):
    return tuple(int(colour[i:i + 2], 16) for i in (1, 3, 5))


def pixel(x, y):
    if x < 6 or y < 6 or x >= W - 6 or y >= H - 6:
        return rgb(FRAME)
    if (x - 88) ** 2 + (y - 34) ** 2 < 14 ** 2:
        return rgb(SUN)                                # sun, a painted region
    hill = 84 + int(12 * ((x - 64) / 64.0) ** 2)
    if y > hill:
        if (x - 40) ** 2 / 900.0 + (y - 104) ** 2 / 144.0 < 1:
            return rgb(REGION)                         # a second region on the hill
        return rgb(HILL)
    return rgb(SKY)


def smooth_pixel(x, y):
    """The same drawing, continuous: used for the scaled icons."""
    if x < 6 or y < 6 or x >= W - 6 or y >= H - 6:
        return rgb(FRAME)
    if (x - 88) ** 2 + (y - 34) ** 2 < 14 ** 2:
        return rgb(SUN)
    if y > 84 + 12 * ((x - 64) / 64.0) ** 2:
        if (x - 40) ** 2 / 900.0 + (y - 104) ** 2 / 144.0 < 1:
            return rgb(REGION)
        return rgb(HILL)
    return rgb(SKY)


def scaled(size, samples=4):
    """pixel(x, y) of the drawing at size x size, each pixel the mean of samples^2 points."""
    step = W / float(size)

    def at(x, y):
        total = [0, 0, 0]
        for j in range(samples):
            for i in range(samples):
                c = smooth_pixel((x + (i + 0.5) / samples) * step, (y + (j + 0.5) / samples) * step)
                for k in range(3):
                    total[k] += c[k]
        n = samples * samples
        return tuple((t + n // 2) // n for t in total)

    return at


# The same drawing as vectors; the hill's parabola is a quadratic curve with its top at y = 84.
SVG = f"""<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="128" height="128" viewBox="0 0 128 128">
  <title>Qiv Zarim Editor</title>
  <defs>
    <clipPath id="inside"><rect x="6" y="6" width="116" height="116"/></clipPath>
  </defs>
  <rect width="128" height="128" fill="{FRAME}"/>
  <g clip-path="url(#inside)">
    <rect width="128" height="128" fill="{SKY}"/>
    <path d="M0,96 Q64,72 128,96 L128,128 L0,128 Z" fill="{HILL}"/>
    <ellipse cx="40" cy="104" rx="30" ry="12" fill="{REGION}"/>
    <circle cx="88" cy="34" r="14" fill="{SUN}"/>
  </g>
</svg>
"""


def write_theme(folder):
    for size in THEME_SIZES:
        apps = os.path.join(folder, f"{size}x{size}", "apps")
        os.makedirs(apps, exist_ok=True)
        with open(os.path.join(apps, APP_ID + ".png"), "wb") as f:
            f.write(png_bytes(size, size, scaled(size)))
    apps = os.path.join(folder, "scalable", "apps")
    os.makedirs(apps, exist_ok=True)
    with open(os.path.join(apps, APP_ID + ".svg"), "w", encoding="utf-8") as f:
        f.write(SVG)


if __name__ == "__main__":
    if len(sys.argv) > 2 and sys.argv[1] == "--theme":
        write_theme(sys.argv[2])
    else:
        out = sys.argv[1] if len(sys.argv) > 1 else "data/icons/qiv_zarim.png"
        with open(out, "wb") as f:
            f.write(png_bytes(W, H, pixel))
