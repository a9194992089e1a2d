#!/usr/bin/env python3
"""The files the Linux package installs beside the programs: the .desktop file, the MIME type of
Pro Tools sessions, and the manual pages, which must say what `--help` says.

Environment: LOOPLINE_SOURCE_DIR, LOOPLINE_CLI and LOOPLINE_APP (the built programs).
"""
import configparser
import os
import re
import shutil
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ET

SOURCE = os.environ["LOOPLINE_SOURCE_DIR"]
CLI = os.environ["LOOPLINE_CLI"]
APP = os.environ["LOOPLINE_APP"]
LINUX = os.path.join(SOURCE, "packaging", "linux")
DESKTOP = os.path.join(SOURCE, "src", "app", "loopline.desktop")
MIME_XML = os.path.join(LINUX, "loopline.xml")
PTX_SAMPLE = os.path.join(SOURCE, "tests", "data", "third_party", "ptx", "RegionTest.ptx")
MIME_NS = "{http://www.freedesktop.org/standards/shared-mime-info}"


def run(args, **kw):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    return subprocess.run(args, capture_output=True, text=True, env=env, check=True, **kw).stdout


def roff_text(path):
    """The page's text with roff's escapes for hyphens and fonts taken out."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    text = re.sub(r"^\.\\\".*$", "", text, flags=re.M)
    return re.sub(r"\\f[BIRP]", "", text.replace("\\-", "-"))


def sections(text):
    """Section name -> its lines."""
    out, name = {}, None
    for line in text.splitlines():
        if line.startswith(".SH "):
            name = line[4:].strip().strip('"')
            out[name] = []
        elif name:
            out[name].append(line)
    return out


def long_options(text):
    return set(re.findall(r"(?<![\w-])--[a-z][a-z-]*[a-z]", text))


class DesktopEntry(unittest.TestCase):
    def test_validates_and_names_the_session_type(self):
        subprocess.run(["desktop-file-validate", DESKTOP], check=True)
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(DESKTOP, encoding="utf-8")
        d = entry["Desktop Entry"]
        self.assertEqual(d["Exec"], "loopline %f")
        types = [t for t in d["MimeType"].split(";") if t]
        ours = {m.get("type") for m in ET.parse(MIME_XML).getroot().iter(MIME_NS + "mime-type")}
        self.assertEqual(types, ["application/x-pro-tools-session"])
        self.assertTrue(set(types) <= ours)


class SessionMimeType(unittest.TestCase):
    def test_database_accepts_it_and_knows_a_session_by_name_and_by_content(self):
        with tempfile.TemporaryDirectory() as tmp:
            mime = os.path.join(tmp, "mime")
            os.makedirs(os.path.join(mime, "packages"))
            shutil.copy(MIME_XML, os.path.join(mime, "packages"))
            env = dict(os.environ, XDG_DATA_HOME=tmp, XDG_DATA_DIRS=tmp)
            result = subprocess.run(["update-mime-database", mime], capture_output=True, text=True, env=env)
            self.assertEqual((result.returncode, result.stderr), (0, ""))
            with open(os.path.join(mime, "globs2"), encoding="utf-8") as f:
                self.assertIn(":application/x-pro-tools-session:*.ptx", f.read())
            # A session whose name does not end in .ptx is known by its first bytes.
            unnamed = os.path.join(tmp, "session-copy")
            shutil.copy(PTX_SAMPLE, unnamed)
            for path in (unnamed, PTX_SAMPLE):
                with self.subTest(path=os.path.basename(path)):
                    info = subprocess.run(["gio", "info", "-a", "standard::content-type", path],
                                          capture_output=True, text=True, env=env, check=True).stdout
                    self.assertIn("standard::content-type: application/x-pro-tools-session", info)


class CliManualPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.help = run([CLI, "--help"])
        cls.page = roff_text(os.path.join(LINUX, "loopline-cli.1"))
        cls.sections = sections(cls.page)

    def test_lists_every_command_of_the_help(self):
        commands = set(re.findall(r"^\s*loopline-cli ([a-z][a-z-]*)", self.help, flags=re.M))
        self.assertIn("inspect", commands)
        synopsis = "\n".join(self.sections["SYNOPSIS"])
        self.assertEqual(set(re.findall(r"^\.B loopline-cli ([a-z][a-z-]*)", synopsis, flags=re.M)), commands)
        described = "\n".join(self.sections["COMMANDS"])
        self.assertEqual(set(re.findall(r"^\.TP\n\.BI? \"?([a-z][a-z-]*)", described, flags=re.M)), commands)

    def test_lists_every_option_of_the_help(self):
        options = long_options(self.help)
        self.assertIn("--select", options)
        self.assertEqual(long_options(self.page), options)
        listed = "\n".join(self.sections["OPTIONS"])
        self.assertEqual(set(re.findall(r"^\.(?:B|BI|BR) (--[a-z-]+)", listed, flags=re.M)), options)

    def test_lists_every_column_type_of_the_help(self):
        listed = re.search(r"\(((?:[A-Z][A-Z-]*, )+[A-Z][A-Z-]*) or -\)", self.help)
        self.assertIsNotNone(listed)
        types = listed.group(1).split(", ")
        page = " ".join(self.page.split())
        self.assertIn(", ".join(types) + " or", page)

    def test_lists_every_exit_status_of_the_help(self):
        statuses = set(re.findall(r"(?:^|[:;]\s*)(\d+) ", self.help[self.help.index("exit status:"):], flags=re.M))
        self.assertIn("64", statuses)
        page = "\n".join(self.sections["EXIT STATUS"])
        self.assertEqual(set(re.findall(r"^\.B (\d+)$", page, flags=re.M)), statuses)


class AppManualPage(unittest.TestCase):
    def test_lists_every_option_of_the_help(self):
        help_text = run([APP, "--help"])
        page = roff_text(os.path.join(LINUX, "loopline.1"))
        listed = "\n".join(sections(page)["OPTIONS"])
        options = long_options(help_text) | set(re.findall(r"(?<![\w-])-[a-z](?![\w-])", help_text))
        self.assertIn("--version", options)
        self.assertEqual(long_options(listed) | set(re.findall(r"(?<![\w-])-[a-z](?![\w-])", listed)), options)
        self.assertIn("FILE", help_text)
        self.assertIn(".RI [ FILE ]", page)


class ManualPagesFormat(unittest.TestCase):
    def test_man_renders_them_without_a_warning(self):
        for page in ("loopline.1", "loopline-cli.1"):
            with self.subTest(page=page):
                result = subprocess.run(["man", "--warnings", "-l", os.path.join(LINUX, page)],
                                        capture_output=True, text=True, env=dict(os.environ, MANWIDTH="80"))
                self.assertEqual(result.returncode, 0)
                self.assertEqual(result.stderr, "")
                self.assertIn("NAME", result.stdout)


if __name__ == "__main__":
    unittest.main()
