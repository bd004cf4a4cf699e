#!/usr/bin/env python3
"""Prints what xlrd reads from a workbook, as JSON, for the workbook tests."""
import json
import sys

import xlrd


def main():
    path = sys.argv[1]
    try:
        book = xlrd.open_workbook(path, formatting_info=True, ragged_rows=True)
    except (NotImplementedError, xlrd.XLRDError):
        book = xlrd.open_workbook(path, ragged_rows=True)
    out = {"biff": book.biff_version, "datemode": book.datemode, "sheets": []}
    for sheet in book.sheets():
        cells = []
        for r in range(sheet.nrows):
            for c in range(sheet.row_len(r)):
                cell = sheet.cell(r, c)
                if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                    continue
                fmt = ""
                if book.formatting_info and cell.xf_index is not None and cell.xf_index < len(book.xf_list):
                    key = book.xf_list[cell.xf_index].format_key
                    if key in book.format_map:
                        fmt = book.format_map[key].format_str
                cells.append([r, c, cell.ctype, cell.value, fmt])
        out["sheets"].append({"name": sheet.name, "cells": cells})
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main()
