#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into the folder given (one sub-folder each)."""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tools"))
from make_sample import gif  # noqa: E402
from png_writer import png_bytes  # noqa: E402


def zarm_lines(values):
    lines = []
    for row in values:
        cells = [""] * 51
        for pos, value in row.items():
            cells[pos] = value
        lines.append("\t".join(cells))
    lines.append("music.ogg\t0.5\t1")
    return "".join(line + "\r\n" for line in lines)


def exif_orientation(value, big_endian=True):
    """The APP1 block of an EXIF orientation tag: TIFF header, IFD0 with the one entry 0x0112."""
    e = ">" if big_endian else "<"
    tiff = (b"MM" if big_endian else b"II") + struct.pack(e + "HIHHHIHHI", 42, 8, 1, 0x0112, 3, 1,
                                                          value, 0, 0)
    payload = b"Exif\0\0" + tiff
    return b"\xff\xe1" + struct.pack(">H", len(payload) + 2) + payload


def ffmpeg_pictures():
    """Small JPEG and WebP files made by ffmpeg, when it is there: {name: bytes}."""
    ffmpeg = shutil.which("ffmpeg")
    if ffmpeg is None:
        return {}
    made = {}
    with tempfile.TemporaryDirectory() as tmp:
        for name, args in {
            "jpeg": ["-f", "lavfi", "-i", "testsrc=s=24x16", "-frames:v", "1", "-q:v", "5"],
            "webp": ["-f", "lavfi", "-i", "testsrc=s=24x16", "-frames:v", "1", "-c:v", "libwebp"],
            "webp_lossless": ["-f", "lavfi", "-i", "testsrc=s=24x16", "-frames:v", "1",
                              "-c:v", "libwebp", "-lossless", "1"],
            "webp_animated": ["-f", "lavfi", "-i", "testsrc=s=16x8:r=10:d=0.3", "-c:v",
                              "libwebp_anim", "-loop", "0"],
        }.items():
            path = os.path.join(tmp, name + (".jpg" if name == "jpeg" else ".webp"))
            if subprocess.run([ffmpeg, "-v", "error"] + args + ["-y", path]).returncode == 0:
                with open(path, "rb") as f:
                    made[name] = f.read()
    return made


def journal(path, width, height, map_file, records):
    """A recovery journal: the magic line, the head, then (kind, payload) records."""
    def record(kind, payload):
        framed = kind + struct.pack("<I", len(payload)) + payload
        return framed + struct.pack("<I", zlib.crc32(framed))

    def string(b):
        return struct.pack("<I", len(b)) + b

    head = string(path.encode("utf-8")) + struct.pack("<II", width, height)
    head += b"\x00" if map_file is None else b"\x01" + string(map_file)
    return b"QZJOURNAL 1\n" + record(b"H", head) + b"".join(record(k, p) for k, p in records)


def journal_table(values, music=b"m.ogg", volume=b"0.5", loop=b"1"):
    """A table record's payload: {(field, cell): value} and the background music."""
    out = struct.pack("<I", len(values))
    for (field, cell), value in values.items():
        out += struct.pack("<BH", field, cell) + struct.pack("<I", len(value)) + value
    for b in (music, volume, loop):
        out += struct.pack("<I", len(b)) + b
    return out


def main(out):
    seeds = {}
    text = zarm_lines([{}, {0: "http://example.org/", 15: "Дом\\nу моря", 16: "3"}, {2: "/snd/b.wav"}])
    seeds["zarm_reader"] = {
        "utf8_mark": b"\xef\xbb\xbf" + text.encode("utf-8"),
        "utf8_plain": text.encode("utf-8"),
        "utf16le": b"\xff\xfe" + text.encode("utf-16-le"),
        "utf16be": b"\xfe\xff" + text.encode("utf-16-be"),
        "cp1251": text.encode("cp1251"),
        "empty": b"",
    }
    seeds["settings_reader"] = {
        "all": b"FFMPEG=/usr/bin/ffmpeg\r\nSOUND_REWRITE=1\r\nSOUND_CHANNELS=1\r\n"
               b"SOUND_BITRATE=96k\r\nVIDEO_REWRITE=0\r\nVIDEO_BITRATE=1M\r\n",
        "odd": b"SOUND_CHANNELS=-7\nSOUND_CHANNELS= 99999999999\nX\n=\n",
    }
    colors = [(0, 0, 0), (255, 0, 0), (0, 255, 0), (0, 0, 255)]
    seeds["map_reader"] = {
        "small": gif(9, 7, colors, lambda x, y: (x // 3 + y) % 4),
        "one": gif(1, 1, colors, lambda x, y: 1),
        "wide": gif(300, 2, colors, lambda x, y: x % 4),
    }
    seeds["picture_opening"] = {
        "png": b"\x00" + png_bytes(5, 4, lambda x, y: (x * 50, y * 60, 90)),
        "gif": b"\x02" + gif(6, 3, colors, lambda x, y: (x + y) % 4),
        "gif_named_png": b"\x00" + gif(2, 2, colors, lambda x, y: x),
        # The smallest baseline JPEG is large to write by hand; the fuzzer finds its way from PNG
        # and GIF, and this header makes it try the JPEG reader.
        "jpeg_head": b"\x01\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00\xff\xd9",
        "jpeg_head_turned": b"\x01\xff\xd8" + exif_orientation(6) + b"\xff\xd9",
    }
    # Photos stored turned (every orientation, both byte orders) and WebP pictures; the first
    # byte picks the name's extension (1 ".jpg", 5 ".webp", 4 none).
    made = ffmpeg_pictures()
    if "jpeg" in made:
        jpeg = made["jpeg"]
        for value in range(1, 9):
            seeds["picture_opening"]["jpeg_orientation_%d" % value] = (
                b"\x01" + jpeg[:2] + exif_orientation(value, value % 2 == 0) + jpeg[2:])
    for name in ("webp", "webp_lossless", "webp_animated"):
        if name in made:
            seeds["picture_opening"][name] = b"\x05" + made[name]
    if "webp" in made:
        seeds["picture_opening"]["webp_by_content"] = b"\x04" + made["webp"]
    page = ('<!DOCTYPE html>\n<title>[NAME]</title>\n<img src="[FILENAME]" alt="[NAME]">\n'
            "<a href=x/[NAME].html title='[NAME]'>[FILENAME]</a>\n<script src=\"zarm_[NAME].js\"></script>\n")
    script = "var n='[NAME]';\n[DATA]\nfunction move(x,y,img){\n[EFFECT]}\n"
    names = b"\x08photo.jpg\x05photo\x04D()\x03E;\n"
    seeds["template_filler"] = {
        "page_utf8": names + b"\xef\xbb\xbf" + page.encode("utf-8"),
        "page_plain": names + page.encode("utf-8"),
        "script_utf16": names + b"\xff\xfe" + script.encode("utf-16-le"),
        "script_cp1251": names + ("// Привет\n" + script).encode("cp1251"),
    }
    seeds["data_script"] = {
        "small": bytes(range(256)) * 2,
        "quotes": b"\x05\x03" + b"'\\\n\r\xe2\x80\xa8[EFFECT]\"" * 20,
    }
    ops = b"* 3 5 2 2 10 4 20 12 F 7 20 14 W 12 20 5 10 P 19 4 1 1 20 3 18 14 4 12 U R C "
    # The first byte: 1 to have the checksums made right by the target, 0 to keep them.
    seeds["journal_reader"] = {
        "no_map": b"\x01" + journal("/p/a.jpg", 24, 16, None,
                          [(b"O", ops[:20]), (b"O", ops[20:]),
                           (b"T", journal_table({(4, 21): "Озеро".encode("utf-8")}))]),
        "with_map": b"\x01" + journal("/p/b.png", 24, 16, gif(16, 24, colors, lambda x, y: (x + y) % 4),
                            [(b"O", b"* 150 1 -5 -5 30 30 U "), (b"T", journal_table({}))]),
        "cut": b"\x00" + journal("/p/c.gif", 24, 16, None, [(b"O", ops)])[:-3],
    }
    for target, files in seeds.items():
        folder = os.path.join(out, target)
        os.makedirs(folder, exist_ok=True)
        for name, data in files.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main(sys.argv[1])
