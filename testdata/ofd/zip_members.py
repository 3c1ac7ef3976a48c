#!/usr/bin/env python3
"""Members of a zip as stored, and hostile copies of a package, for tests.

  zip_members.py list PACKAGE
      one line per member: name, method, CRC-32, stored size, size, and the
      SHA-1 of the stored bytes; sorted by name.
  zip_members.py bomb SOURCE DEST MEMBER ratio|claim
      DEST is SOURCE with MEMBER made unreadable: "ratio" stores it deflated
      with 80 MB of blanks appended (far past what a reader inflates for so
      few bytes), "claim" leaves its bytes and records a size of 4 GB.
"""
import hashlib
import struct
import sys
import zipfile


def stored_bytes(path, info):
    with open(path, "rb") as f:
        f.seek(info.header_offset)
        name_length, extra_length = struct.unpack_from("<HH", f.read(30), 26)
        f.seek(info.header_offset + 30 + name_length + extra_length)
        return f.read(info.compress_size)


def members(path):
    lines = []
    for info in zipfile.ZipFile(path).infolist():
        digest = hashlib.sha1(stored_bytes(path, info)).hexdigest()
        lines.append(f"{info.filename} {info.compress_type} {info.CRC:08x} {info.compress_size} "
                     f"{info.file_size} {digest}")
    return sorted(lines)


def patch_size(data, name, value):
    encoded = name.encode()
    for signature, size_at, length_at, name_at in ((b"PK\x03\x04", 22, 26, 30), (b"PK\x01\x02", 24, 28, 46)):
        at = data.find(signature)
        while at >= 0:
            length = struct.unpack_from("<H", data, at + length_at)[0]
            if data[at + name_at:at + name_at + length] == encoded:
                struct.pack_into("<I", data, at + size_at, value)
            at = data.find(signature, at + 4)


def bomb(source, dest, member, kind):
    with zipfile.ZipFile(source) as zin, zipfile.ZipFile(dest, "w") as zout:
        for info in zin.infolist():
            data = zin.read(info.filename)
            if info.filename == member and kind == "ratio":
                data += b" " * (80 << 20)
            zout.writestr(info, data, compress_type=zipfile.ZIP_DEFLATED)
    if kind == "claim":
        data = bytearray(open(dest, "rb").read())
        patch_size(data, member, 0xFFFFFFF0)
        open(dest, "wb").write(data)


def main(argv):
    if len(argv) >= 3 and argv[1] == "list":
        print("\n".join(members(argv[2])))
        return 0
    if len(argv) == 6 and argv[1] == "bomb":
        bomb(argv[2], argv[3], argv[4], argv[5])
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
