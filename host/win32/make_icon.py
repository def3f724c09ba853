#!/usr/bin/env python3
"""Writes the placeholder icon marlowfen.ico: a rounded teal square with a light bar, one 32-bit PNG image per size."""
import struct
import sys
import zlib

SIZES = [16, 24, 32, 48, 64, 128, 256]


def png(size):
    rows = []
    radius = size // 5
    for y in range(size):
        row = bytearray(b"\x00")
        for x in range(size):
            cx = min(max(x, radius), size - 1 - radius)
            cy = min(max(y, radius), size - 1 - radius)
            inside = (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius
            bar = size * 3 // 8 <= y < size * 5 // 8 and size // 4 <= x < size * 3 // 4
            if not inside:
                row += b"\x00\x00\x00\x00"
            elif bar:
                row += b"\xf2\xf5\xf4\xff"
            else:
                row += b"\x1f\x7a\x73\xff"
        rows.append(bytes(row))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")


def main(path):
    images = [png(size) for size in SIZES]
    out = struct.pack("<HHH", 0, 1, len(SIZES))
    offset = 6 + 16 * len(SIZES)
    for size, image in zip(SIZES, images):
        edge = 0 if size == 256 else size
        out += struct.pack("<BBBBHHII", edge, edge, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    with open(path, "wb") as f:
        f.write(out + b"".join(images))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "marlowfen.ico")
