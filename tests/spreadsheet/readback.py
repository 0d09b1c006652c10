#!/usr/bin/python3
"""Reads a workbook back and prints what it holds as JSON: per sheet the
cells (values, formulas and their stored results, formats), merges, sizes,
hyperlinks, list validations, protection and the pictures of its drawing."""
import json
import posixpath
import sys
import zipfile
import xml.etree.ElementTree as ET

import openpyxl

NS = {
    "m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main",
    "r": "http://schemas.openxmlformats.org/officeDocument/2006/relationships",
    "rel": "http://schemas.openxmlformats.org/package/2006/relationships",
    "xdr": "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing",
    "a": "http://schemas.openxmlformats.org/drawingml/2006/main",
}
RID = "{%s}id" % NS["r"]
REMBED = "{%s}embed" % NS["r"]


def color(c):
    if c is None or c.type != "rgb" or not isinstance(c.rgb, str):
        return None
    return c.rgb[-6:].upper()


def rels(z, path):
    folder, name = posixpath.split(path)
    rel_path = posixpath.join(folder, "_rels", name + ".rels")
    if rel_path not in z.namelist():
        return {}
    out = {}
    for r in ET.fromstring(z.read(rel_path)).findall("rel:Relationship", NS):
        target = r.get("Target")
        if r.get("TargetMode") != "External" and not target.startswith("#"):
            target = posixpath.normpath(posixpath.join(folder, target))
        out[r.get("Id")] = target
    return out


def drawings(z):
    wb_rels = rels(z, "xl/workbook.xml")
    out = {}
    for s in ET.fromstring(z.read("xl/workbook.xml")).find("m:sheets", NS):
        sheet_path = wb_rels[s.get(RID)]
        pics = []
        srels = rels(z, sheet_path)
        sheet_xml = ET.fromstring(z.read(sheet_path))
        d = sheet_xml.find("m:drawing", NS)
        if d is not None:
            dpath = srels[d.get(RID)]
            drels = rels(z, dpath)
            for anchor in ET.fromstring(z.read(dpath)):
                pic = anchor.find("xdr:pic", NS)
                if pic is None:
                    continue
                frm = anchor.find("xdr:from", NS)
                ext = pic.find("xdr:spPr/a:xfrm/a:ext", NS)
                cnv = pic.find("xdr:nvPicPr/xdr:cNvPr", NS)
                link = cnv.find("a:hlinkClick", NS)
                blip = pic.find("xdr:blipFill/a:blip", NS)
                pics.append({
                    "col": int(frm.find("xdr:col", NS).text) + 1,
                    "row": int(frm.find("xdr:row", NS).text) + 1,
                    "cx": int(ext.get("cx")),
                    "cy": int(ext.get("cy")),
                    "descr": cnv.get("descr"),
                    "link": drels.get(link.get(RID)) if link is not None else None,
                    "media": drels.get(blip.get(REMBED)) if blip is not None else None,
                })
        out[s.get("name")] = pics
    return out


def main(path):
    book = openpyxl.load_workbook(path)
    values = openpyxl.load_workbook(path, data_only=True)
    with zipfile.ZipFile(path) as z:
        pictures = drawings(z)
    result = {"sheets": book.sheetnames, "active": book.active.title, "sheet": {}}
    for ws in book.worksheets:
        cached = values[ws.title]
        cells = {}
        for row in ws.iter_rows():
            for c in row:
                if c.value is None and not c.has_style:
                    continue
                b = c.border
                cells[c.coordinate] = {
                    "v": c.value if not isinstance(c.value, str) or not c.value.startswith("=") or c.data_type != "f" else None,
                    "t": c.data_type,
                    "f": c.value if c.data_type == "f" else None,
                    "cached": cached[c.coordinate].value,
                    "nf": c.number_format,
                    "bold": bool(c.font.b),
                    "size": c.font.sz,
                    "font": c.font.name,
                    "fontColor": color(c.font.color),
                    "fill": color(c.fill.fgColor) if c.fill.fill_type == "solid" else None,
                    "border": {k: getattr(b, k).style for k in ("left", "right", "top", "bottom")},
                    "h": c.alignment.horizontal,
                    "v_align": c.alignment.vertical,
                    "locked": c.protection.locked,
                }
        p = ws.protection
        result["sheet"][ws.title] = {
            "cells": cells,
            "merges": sorted(str(m) for m in ws.merged_cells.ranges),
            "widths": {k: d.width for k, d in ws.column_dimensions.items() if d.customWidth},
            "heights": {str(k): d.height for k, d in ws.row_dimensions.items() if d.height is not None},
            "links": {c.coordinate: {"target": c.hyperlink.target, "location": c.hyperlink.location}
                      for row in ws.iter_rows() for c in row if c.hyperlink is not None},
            "validations": [{"sqref": str(v.sqref), "type": v.type, "formula1": v.formula1, "allowBlank": bool(v.allow_blank)}
                            for v in ws.data_validations.dataValidation],
            "protection": {"sheet": bool(p.sheet), "password": p.password, "objects": bool(p.objects),
                           "scenarios": bool(p.scenarios), "formatCells": bool(p.formatCells),
                           "formatColumns": bool(p.formatColumns), "formatRows": bool(p.formatRows),
                           "insertRows": bool(p.insertRows), "insertHyperlinks": bool(p.insertHyperlinks),
                           "deleteRows": bool(p.deleteRows), "sort": bool(p.sort), "autoFilter": bool(p.autoFilter)},
            "pictures": pictures.get(ws.title, []),
        }
    json.dump(result, sys.stdout, default=str)


if __name__ == "__main__":
    main(sys.argv[1])
