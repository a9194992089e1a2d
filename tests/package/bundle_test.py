#!/usr/bin/env python3
"""The macOS bundle's files, read on any platform: the Info.plist as CMake filled it in, the
entitlements and the icon.

Environment: LOOPLINE_SOURCE_DIR, LOOPLINE_BUILD_DIR, LOOPLINE_VERSION (the project version),
LOOPLINE_APP (the built application).
"""
import os
import plistlib
import re
import struct
import unittest

SOURCE = os.environ["LOOPLINE_SOURCE_DIR"]
BUILD = os.environ["LOOPLINE_BUILD_DIR"]
VERSION = os.environ["LOOPLINE_VERSION"]
APP = os.environ["LOOPLINE_APP"]
MACOS = os.path.join(SOURCE, "packaging", "macos")

# System type identifiers of the files Loopline opens, by extension.
SYSTEM_TYPES = {
    "txt": "public.plain-text",
    "json": "public.json",
    "xlsx": "org.openxmlformats.spreadsheetml.sheet",
    "xls": "com.microsoft.excel.xls",
    "csv": "public.comma-separated-values-text",
    "tsv": "public.tab-separated-values-text",
}

# .icns element types holding PNG images, with their edge in pixels.
ICNS_EDGES = {"icp4": 16, "icp5": 32, "icp6": 64, "ic07": 128, "ic08": 256, "ic09": 512, "ic10": 1024,
              "ic11": 32, "ic12": 64, "ic13": 256, "ic14": 512}


def opened_extensions():
    """The extensions the Open dialog offers, so a new input format needs a document type too."""
    with open(os.path.join(SOURCE, "src", "ui", "Main.cpp"), encoding="utf-8") as f:
        text = f.read()
    dialog = text[text.index("getOpenFileName"):]
    dialog = dialog[:dialog.index(";\n")]
    return set(re.findall(r"\*\.(\w+)", dialog))


class InfoPlist(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(os.path.join(BUILD, "packaging", "Info.plist"), "rb") as f:
            cls.raw = f.read()
        cls.plist = plistlib.loads(cls.raw)

    def test_every_placeholder_is_filled_in(self):
        with open(os.path.join(MACOS, "Info.plist.in"), encoding="utf-8") as f:
            names = set(re.findall(r"@(\w+)@", f.read()))
        self.assertTrue(names)
        for name in names:
            self.assertNotIn(f"@{name}@".encode(), self.raw)
        self.assertNotIn(b"${", self.raw)

    def test_keys(self):
        p = self.plist
        for key, value in [("CFBundleExecutable", os.path.basename(APP)), ("CFBundleName", "Loopline"),
                           ("CFBundlePackageType", "APPL"), ("CFBundleInfoDictionaryVersion", "6.0"),
                           ("CFBundleVersion", VERSION), ("CFBundleShortVersionString", VERSION),
                           ("NSHighResolutionCapable", True), ("NSPrincipalClass", "NSApplication")]:
            with self.subTest(key=key):
                self.assertEqual(p.get(key), value)
        self.assertRegex(p["CFBundleIdentifier"], r"^[A-Za-z0-9-]+(\.[A-Za-z0-9-]+)+$")
        self.assertRegex(p["LSMinimumSystemVersion"], r"^\d+\.\d+(\.\d+)?$")
        # Qt 6 runs on nothing older than macOS 10.14.
        self.assertGreaterEqual(tuple(int(n) for n in p["LSMinimumSystemVersion"].split(".")), (10, 14))
        self.assertTrue(p["CFBundleIconFile"].endswith(".icns"))
        self.assertTrue(os.path.isfile(os.path.join(MACOS, p["CFBundleIconFile"])))

    def test_apple_events_usage_is_one_plain_sentence(self):
        text = self.plist["NSAppleEventsUsageDescription"]
        self.assertIn("System Events", text)
        self.assertIn("Pro Tools", text)
        self.assertRegex(text, r"^[A-Z][^.!?]*\.$")

    def test_document_types(self):
        types = self.plist["CFBundleDocumentTypes"]
        ranks = {}  # extension -> (rank, role)
        for t in types:
            with self.subTest(type=t.get("CFBundleTypeName")):
                # A missing rank counts as Default, so every type states its own.
                self.assertIn(t.get("LSHandlerRank"), ("Default", "Alternate"))
                self.assertIn(t.get("CFBundleTypeRole"), ("Viewer", "Editor"))
                self.assertTrue(t.get("CFBundleTypeName"))
                # With content types present, macOS ignores the extensions.
                self.assertFalse("LSItemContentTypes" in t and "CFBundleTypeExtensions" in t)
                exts = list(t.get("CFBundleTypeExtensions", []))
                by_uti = {uti: ext for ext, uti in SYSTEM_TYPES.items()}
                for uti in t.get("LSItemContentTypes", []):
                    self.assertIn(uti, by_uti)
                    exts.append(by_uti[uti])
                for ext in exts:
                    self.assertNotIn(ext, ranks)
                    ranks[ext] = (t["LSHandlerRank"], t["CFBundleTypeRole"])
        self.assertEqual(set(ranks), opened_extensions())
        self.assertEqual(ranks.pop("ptx"), ("Default", "Viewer"))
        for ext, (rank, _) in ranks.items():
            with self.subTest(ext=ext):
                self.assertEqual(rank, "Alternate")


class Entitlements(unittest.TestCase):
    def test_apple_events_without_sandbox(self):
        with open(os.path.join(MACOS, "loopline.entitlements"), "rb") as f:
            e = plistlib.load(f)
        self.assertIs(e.get("com.apple.security.automation.apple-events"), True)
        # A sandboxed app may not send keystrokes through System Events.
        self.assertNotIn("com.apple.security.app-sandbox", e)


class Icon(unittest.TestCase):
    def test_icns_holds_pngs_of_the_sizes_it_names(self):
        with open(os.path.join(MACOS, "loopline.icns"), "rb") as f:
            data = f.read()
        self.assertEqual(data[:4], b"icns")
        self.assertEqual(struct.unpack(">I", data[4:8])[0], len(data))
        edges = set()
        pos = 8
        while pos < len(data):
            kind = data[pos:pos + 4].decode("ascii")
            size = struct.unpack(">I", data[pos + 4:pos + 8])[0]
            self.assertGreater(size, 8)
            self.assertLessEqual(pos + size, len(data))
            png = data[pos + 8:pos + size]
            with self.subTest(kind=kind):
                self.assertIn(kind, ICNS_EDGES)
                self.assertEqual(png[:8], b"\x89PNG\r\n\x1a\n")
                self.assertEqual(png[12:16], b"IHDR")
                w, h = struct.unpack(">II", png[16:24])
                self.assertEqual((w, h), (ICNS_EDGES[kind], ICNS_EDGES[kind]))
            edges.add(ICNS_EDGES[kind])
            pos += size
        self.assertEqual(pos, len(data))
        self.assertTrue({16, 32, 128, 256, 512, 1024} <= edges)


if __name__ == "__main__":
    unittest.main()
