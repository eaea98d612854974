#!/usr/bin/env python3
"""Fails when a source file includes a layer it must not see, or when plain-C++ code includes Qt.

Usage: layering_test.py SRC_DIR       check the tree
       layering_test.py --self-test   show that an upward include and a Qt include are caught
"""
import os
import re
import sys
import tempfile

# Who may include whom (a folder may always include itself).
ALLOWED = {
    "core/base": set(),
    "core/model": {"core/base"},
    "core/geom": {"core/base", "core/model"},
    "core/board": {"core/base", "core/model", "core/geom"},
    "core/sync": {"core/base", "core/model"},
    "core/screen": {"core/base", "core/model", "core/geom"},
    "core/update": {"core/base"},
    "picture": set(),
    "render": {"core/base", "core/model", "core/geom", "picture"},
    "platform/files": {"core/base", "core/model"},
    "platform/host": {"core/base", "core/model", "core/sync", "core/update", "platform/files"},
    "platform/media": {"core/base", "core/model", "core/geom", "picture"},
    "app/board": {"core/base", "core/model", "core/geom", "core/board", "render"},
    "app/shell": {"core/base", "core/model", "core/geom", "core/board", "core/sync", "core/screen", "core/update", "render",
                  "platform/host", "platform/media", "app/board"},
    "app": {"core/base", "core/model", "core/geom", "core/board", "core/sync", "core/screen", "core/update", "render",
            "platform/files", "platform/host", "platform/media", "app/board", "app/shell"},
    # The browser page's composition root (Qt for WebAssembly): the board UI without the host.
    "web": {"core/base", "core/model", "core/geom", "core/board", "core/sync", "core/screen", "core/update", "render",
            "platform/host", "platform/media", "app/board", "app/shell"},
    "tool": {"core/base", "core/model", "core/geom", "render", "platform/files", "platform/media"},
}
# Folders that must compile without Qt.
PLAIN = {f for f in ALLOWED if f.startswith("core/")} | {"platform/files"}

QUOTED = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
ANGLED = re.compile(r'^\s*#\s*include\s*<([^>]+)>', re.M)
QT_HEADER = re.compile(r"^(Q[A-Z]\w*|Qt\w*/|qt\w*)")


def layer_of(path):
    """The layer a path below src/ belongs to: the longest folder named in ALLOWED."""
    folder = os.path.dirname(path)
    while folder:
        if folder in ALLOWED:
            return folder
        folder = os.path.dirname(folder)
    return None


def problems(src):
    found = []
    for root, _, names in os.walk(src):
        for name in sorted(names):
            if not name.endswith((".h", ".cpp", ".h.in")):
                continue
            full = os.path.join(root, name)
            rel = os.path.relpath(full, src)
            layer = layer_of(rel)
            if layer is None:
                found.append(f"{rel}: lies in no known layer")
                continue
            text = open(full, encoding="utf-8").read()
            for target in QUOTED.findall(text):
                used = layer_of(target)
                if used is None or not os.path.exists(os.path.join(src, target)) and not target.endswith("AppSettings.h"):
                    found.append(f'{rel}: includes "{target}", which is in no layer')
                elif used != layer and used not in ALLOWED[layer]:
                    found.append(f'{rel}: {layer} must not include "{target}" ({used})')
            if layer in PLAIN:
                for target in ANGLED.findall(text):
                    if QT_HEADER.match(target):
                        found.append(f"{rel}: {layer} is plain C++ but includes <{target}>")
    return found


def self_test(src):
    """Copies the tree, plants one upward include and one Qt include, and expects both reported."""
    with tempfile.TemporaryDirectory() as copy:
        for root, _, names in os.walk(src):
            for name in names:
                full = os.path.join(root, name)
                dest = os.path.join(copy, os.path.relpath(full, src))
                os.makedirs(os.path.dirname(dest), exist_ok=True)
                with open(full, "rb") as a, open(dest, "wb") as b:
                    b.write(a.read())
        if problems(copy):
            return ["the tree has problems before anything was planted"]
        with open(os.path.join(copy, "core/model/Document.h"), "a") as f:
            f.write('\n#include "render/ItemPainter.h"\n#include <QString>\n')
        with open(os.path.join(copy, "render/Colour.h"), "a") as f:
            f.write('\n#include "platform/host/HostBridge.h"\n')
        text = "\n".join(problems(copy))
        wanted = ['core/model must not include "render/ItemPainter.h"', "includes <QString>",
                  'render must not include "platform/host/HostBridge.h"']
        return [f"not reported: {w}" for w in wanted if w not in text]


def main():
    src = sys.argv[-1]
    found = self_test(src) if "--self-test" in sys.argv else problems(src)
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
