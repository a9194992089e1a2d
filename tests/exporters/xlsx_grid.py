#!/usr/bin/env python3
"""Prints .xlsx workbooks as text, read by openpyxl, for the spreadsheet tests; each one
follows a line "== PATH".

Output: the sheet names; column widths and row heights turned back into pixels; each image
with its anchor corners (cell +x+y in pixels) and size; then one line per row from row 1 to the last, its cells joined by " | ": a text as a
JSON string, a number bare, an empty cell as nothing; a font size other than 11 follows as @N.
With --styles first, a cell's indent follows too, as >N.
"""
import json
import re
import sys
import zipfile

import openpyxl
from openpyxl.utils import get_column_letter


def number(v):
    return str(int(v)) if float(v).is_integer() else repr(v)


def look(c):
    if c.alignment is not None and c.alignment.indent:
        return " >%d" % c.alignment.indent
    return ""


def cell_text(c):
    if c.value is None:
        s = ""
    elif c.data_type == "n":
        s = number(c.value)
    elif c.data_type == "s":
        s = json.dumps(c.value, ensure_ascii=False)
    else:
        s = "?%s:%r" % (c.data_type, c.value)
    size = c.font.sz if c.font is not None else None
    if size is not None and float(size) != 11.0:
        s += "@" + number(size)
    return s


def images(path):
    emu = 9525
    out = []
    with zipfile.ZipFile(path) as z:
        for name in sorted(n for n in z.namelist() if re.match(r"xl/drawings/drawing\d+\.xml$", n)):
            xml = z.read(name).decode("utf-8")
            for anchor in re.findall(r"<xdr:twoCellAnchor.*?</xdr:twoCellAnchor>", xml, re.S):
                def corner(name):
                    xml = re.search(r"<xdr:%s>(.*?)</xdr:%s>" % (name, name), anchor, re.S).group(1)
                    val = lambda tag: int(re.search(r"<xdr:%s>(\d+)</xdr:%s>" % (tag, tag), xml).group(1))
                    return "%s%d +%d+%d" % (get_column_letter(val("col") + 1), val("row") + 1,
                                            round(val("colOff") / emu), round(val("rowOff") / emu))
                ext = re.search(r'<a:ext cx="(\d+)" cy="(\d+)"', anchor)
                out.append("image: %s to %s %dx%d" % (corner("from"), corner("to"),
                                                      round(int(ext.group(1)) / emu),
                                                      round(int(ext.group(2)) / emu)))
    return out


def grid(path, styles=False):
    book = openpyxl.load_workbook(path)
    lines = ["sheets: " + json.dumps(book.sheetnames, ensure_ascii=False)]
    ws = book.worksheets[0]
    widths = []
    for letter, dim in sorted(ws.column_dimensions.items(), key=lambda kv: kv[1].min or 0):
        if dim.customWidth and dim.width:
            px = dim.width * 12 if dim.width < 1 else dim.width * 7
            widths.append("%s=%d" % (letter, round(px)))
    lines.append("widths: " + " ".join(widths))
    heights = ["%d=%s" % (r, number(round(d.ht / 0.75, 2)))
               for r, d in sorted(ws.row_dimensions.items()) if d.ht is not None]
    lines.append("heights: " + " ".join(heights))
    lines += images(path)
    for row in ws.iter_rows(min_row=1, max_row=ws.max_row):
        cells = [cell_text(c) + (look(c) if styles else "") for c in row]
        while cells and cells[-1] == "":
            cells.pop()
        lines.append(" | ".join(cells))
    while lines and lines[-1] == "":
        lines.pop()
    return "\n".join(lines) + "\n"


if __name__ == "__main__":
    args = sys.argv[1:]
    styles = bool(args) and args[0] == "--styles"
    for arg in args[styles:]:
        sys.stdout.write("== %s\n%s" % (arg, grid(arg, styles)))
