#!/usr/bin/python3
# Writes the small Excel 97-2003 workbook the import tests read back, with python3-xlwt:
#   make_xls.py OUT.xls
import datetime
import sys

import xlwt

book = xlwt.Workbook(encoding="utf-8")
sheet = book.add_sheet("物品")
date_style = xlwt.easyxf(num_format_str="yyyy-mm-dd")
rows = [
    ["物品编号", "物品名称", "单价", "日期"],
    ["X1", "螺丝 M6", 12.3456, datetime.date(2026, 5, 1)],
    ["X2", 'He said "hi", then left', 0, None],
    ["X3", "", 7, datetime.date(2024, 2, 29)],
]
for r, row in enumerate(rows):
    for c, value in enumerate(row):
        if value is None or value == "":
            continue
        if isinstance(value, datetime.date):
            sheet.write(r, c, value, date_style)
        else:
            sheet.write(r, c, value)
book.add_sheet("Second").write(0, 0, "only")
book.save(sys.argv[1])
