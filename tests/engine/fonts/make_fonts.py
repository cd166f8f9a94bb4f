#!/usr/bin/python3
"""Makes the small font files of the face catalog tests from Debian's fonts (python3-fonttools,
fonts-noto-cjk, fonts-dejavu-core). The files are kept in the repository; run this only to
change them.

- cjk-song.otf: a few Chinese characters and the ASCII letters of Noto Sans CJK SC, renamed to
  the family "Inkveil Song" with the Simplified Chinese name "墨纱宋体";
- latin.ttf, latin-bold.ttf: the ASCII letters of DejaVu Sans and DejaVu Sans Bold, family
  "Inkveil Latin".
"""
import sys
from fontTools import subset
from fontTools.ttLib import TTFont

CJK_TEXT = "公司绝密机密文件样本墨纱宋体"
ASCII = "".join(chr(c) for c in range(0x20, 0x7F))


def cut(source, number, text, out, family, chinese=None, bold=False):
    options = subset.Options()
    options.font_number = number
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.layout_features = []
    options.hinting = False
    font = subset.load_font(source, options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(text=text)
    subsetter.subset(font)
    names = font["name"]
    names.names = []
    style = "Bold" if bold else "Regular"
    for name_id, value in ((1, family), (2, style), (4, f"{family} {style}"),
                           (6, f"{family.replace(' ', '')}-{style}")):
        names.setName(value, name_id, 3, 1, 0x409)
        names.setName(value, name_id, 1, 0, 0)
    if chinese:
        names.setName(chinese, 1, 3, 1, 0x804)
    font["OS/2"].fsSelection = (font["OS/2"].fsSelection & ~0x61) | (0x20 if bold else 0x40)
    font["head"].macStyle = 1 if bold else 0
    font["OS/2"].usWeightClass = 700 if bold else 400
    if "CFF " in font:
        font["CFF "].cff.fontNames = [f"{family.replace(' ', '')}-{style}"]
    font.save(out)


noto = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
# Face 2 of the collection is the Simplified Chinese one.
cut(noto, 2, CJK_TEXT + ASCII, "cjk-song.otf", "Inkveil Song", chinese="墨纱宋体")
cut("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, ASCII, "latin.ttf", "Inkveil Latin")
cut("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 0, ASCII, "latin-bold.ttf",
    "Inkveil Latin", bold=True)
