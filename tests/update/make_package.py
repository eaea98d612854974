#!/usr/bin/env python3
"""Writes a tar.gz with exactly the entries given, hostile ones included, for the installer's tests.
Usage: make_package.py OUT ENTRY...   where ENTRY is one of
  file:PATH:MODE:TEXT   dir:PATH   link:PATH:TARGET   hardlink:PATH:TARGET   fifo:PATH"""
import io
import sys
import tarfile

with tarfile.open(sys.argv[1], "w:gz", format=tarfile.GNU_FORMAT) as tar:
    for entry in sys.argv[2:]:
        kind, _, rest = entry.partition(":")
        if kind == "file":
            path, mode, text = rest.split(":", 2)
            data = text.encode()
            info = tarfile.TarInfo(path)
            info.size, info.mode = len(data), int(mode, 8)
            tar.addfile(info, io.BytesIO(data))
            continue
        path, _, target = rest.partition(":")
        info = tarfile.TarInfo(path)
        info.type = {"dir": tarfile.DIRTYPE, "link": tarfile.SYMTYPE, "hardlink": tarfile.LNKTYPE, "fifo": tarfile.FIFOTYPE}[kind]
        info.mode = 0o755
        info.linkname = target
        tar.addfile(info)
