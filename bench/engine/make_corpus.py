#!/usr/bin/python3
"""Writes the benchmark corpus: documents of the kinds an office keeps by the hundred.

    make_corpus.py OUT_DIR

A folder made by the same script is left as it is.
"""

import hashlib
import io
import pathlib
import random
import sys

import docx
from docx.enum.section import WD_SECTION
from docx.shared import Cm
from PIL import Image

HERE = pathlib.Path(__file__).resolve()
STAMP = "corpus.stamp"

LATIN = ("the committee reviewed quarterly figures and agreed on a schedule for next phase "
         "of project subject to budget approved in last meeting while members noted that "
         "delivery dates depend on suppliers contracts staff training and site access").split()
CHINESE = list("本合同由双方在平等自愿的基础上签订双方应当按照约定全面履行各自的义务"
               "任何一方不得擅自变更或者解除合同因不可抗力造成的损失由双方协商解决")


def photo(seed, size):
    """A JPEG that compresses like a photograph: smooth random colour fields."""
    rng = random.Random(seed)
    tile = Image.frombytes("RGB", (48, 32), bytes(rng.randrange(256) for _ in range(48 * 32 * 3)))
    buffer = io.BytesIO()
    tile.resize(size, Image.BICUBIC).save(buffer, "JPEG", quality=88, dpi=(150, 150))
    buffer.seek(0)
    return buffer


def logo():
    buffer = io.BytesIO()
    Image.new("RGB", (240, 80), (20, 90, 160)).save(buffer, "PNG", dpi=(96, 96))
    buffer.seek(0)
    return buffer


def paragraphs(document, words, count, length=90):
    """Numbered paragraphs of words drawn at random, the same ones on every run."""
    rng = random.Random(count * 7 + len(words))
    joiner = "" if len(words[0]) == 1 and ord(words[0]) > 0x2E80 else " "
    for number in range(1, count + 1):
        text = joiner.join(rng.choice(words) for _ in range(length))
        document.add_paragraph(f"{number}. {text}.")


def header(section, text, picture=None):
    section.header.is_linked_to_previous = False
    run = section.header.paragraphs[0].add_run(text)
    if picture:
        run.add_picture(picture, width=Cm(3))
    section.footer.is_linked_to_previous = False
    section.footer.paragraphs[0].text = f"{text}, page footer"


def memo(path):
    document = docx.Document()
    header(document.sections[0], "Internal memo")
    paragraphs(document, LATIN, 6)
    document.save(path)


def letter(path):
    document = docx.Document()
    header(document.sections[0], "Company letterhead", logo())
    paragraphs(document, LATIN, 24)
    document.save(path)


def report(path):
    document = docx.Document()
    header(document.sections[0], "Annual report", logo())
    for part in range(3):
        if part:
            section = document.add_section(WD_SECTION.NEW_PAGE)
            header(section, f"Annual report, part {part + 1}")
        for chapter in range(4):
            document.add_heading(f"Chapter {part + 1}.{chapter + 1}", level=1)
            paragraphs(document, LATIN, 40)
            document.add_picture(photo(part * 10 + chapter, (1600, 1067)), width=Cm(14))
    document.save(path)


def manual(path):
    document = docx.Document()
    header(document.sections[0], "Operating manual")
    paragraphs(document, LATIN, 2500)
    section = document.add_section(WD_SECTION.NEW_PAGE)
    header(section, "Operating manual, appendix")
    paragraphs(document, LATIN, 500)
    document.save(path)


def thesis(path):
    document = docx.Document()
    for chapter in range(8):
        section = document.sections[0] if chapter == 0 else document.add_section(
            WD_SECTION.NEW_PAGE)
        header(section, f"Thesis, chapter {chapter + 1}")
        document.add_heading(f"Chapter {chapter + 1}", level=1)
        paragraphs(document, LATIN, 1500)
    document.save(path)


def album(path):
    document = docx.Document()
    header(document.sections[0], "Site photographs")
    for number in range(24):
        document.add_paragraph(f"Photograph {number + 1}")
        document.add_picture(photo(100 + number, (2400, 1600)), width=Cm(15))
    document.save(path)


def contract(path):
    document = docx.Document()
    header(document.sections[0], "合同")
    paragraphs(document, CHINESE, 300, length=160)
    document.save(path)


DOCUMENTS = {"memo": memo, "letter": letter, "report": report, "manual": manual,
             "thesis": thesis, "album": album, "contract": contract}


def main(argv):
    if len(argv) != 1:
        raise SystemExit(__doc__)
    out_dir = pathlib.Path(argv[0])
    digest = hashlib.sha256(HERE.read_bytes()).hexdigest()
    stamp = out_dir / STAMP
    if stamp.is_file() and stamp.read_text() == digest:
        return 0
    out_dir.mkdir(parents=True, exist_ok=True)
    for name, make in DOCUMENTS.items():
        make(out_dir / f"{name}.docx")
    with open(out_dir / "watermark.jpg", "wb") as picture:
        picture.write(photo(999, (800, 600)).read())
    stamp.write_text(digest)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
