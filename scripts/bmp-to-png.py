#!/usr/bin/env python3
"""Converts 24-bit BMP files (as Tarnwick's screenshot writes them) to PNG:
bmp-to-png.py <in.bmp> <out.png> [<in.bmp> <out.png> ...]"""
import struct
import sys
import zlib


def convert(source, target):
    data = open(source, "rb").read()
    offset, = struct.unpack_from("<I", data, 10)
    width, height = struct.unpack_from("<ii", data, 18)
    bits, = struct.unpack_from("<H", data, 28)
    if bits != 24:
        raise SystemExit(source + ": only 24-bit BMP files")
    stride = (3 * width + 3) // 4 * 4
    rows = []
    for y in range(abs(height)):
        line = y if height < 0 else abs(height) - 1 - y
        start = offset + line * stride
        bgr = data[start:start + 3 * width]
        rgb = bytearray(3 * width)
        rgb[0::3], rgb[1::3], rgb[2::3] = bgr[2::3], bgr[1::3], bgr[0::3]
        rows.append(b"\0" + bytes(rgb))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, abs(height), 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
    open(target, "wb").write(png)


args = sys.argv[1:]
if not args or len(args) % 2:
    raise SystemExit(__doc__)
for i in range(0, len(args), 2):
    convert(args[i], args[i + 1])
