#!/usr/bin/python3
"""Legacy .doc documents through LibreOffice, with the real `inkveil` on real documents.

    doc_route_test.py --inkveil INKVEIL --fixtures DIR --work DIR

The .doc documents are made by LibreOffice from the project's .docx fixtures (sections,
headers, pictures) and from a table document made here. After each operation every .doc is
still a Word 97 file that LibreOffice opens, with the body text, the tables, the sections and
the header texts of the original, the pictures the operation keeps, and the watermark on every
page of LibreOffice's rendering. Without LibreOffice every .doc is refused with the message and
left byte for byte; --to-docx writes a .docx beside the .doc and never over a file.
LibreOffice starts take seconds, so the runs are made once and the checks share them.
"""

import argparse
import hashlib
import os
import pathlib
import shutil
import stat
import subprocess
import sys
import unittest

import docx
from docx.shared import Cm

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(HERE.parent / "fixtures"))

import compound_file  # noqa: E402
import office_render  # noqa: E402
import page_ink  # noqa: E402

MARK = "机密"
NO_WORD_PROCESSOR = "处理 .doc 文档需要安装 Microsoft Word、WPS 或 LibreOffice"
COMPOUND = bytes([0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1])
INK_THRESHOLD = 8
MIN_INK = 0.003  # of a page: a watermark, not a speck
RESOLUTION = 50

# operation: (arguments before the folder, the fixtures it runs on)
OPERATIONS = {
    "text": (["text", MARK], ["sections", "tables", "inline_pictures"]),
    "picture": (["picture", "{picture}"], ["sections", "even_odd"]),
    "remove": (["remove", "--pictures"], ["header_art", "inline_pictures"]),
    "delete": (["delete-pictures", "5", "3"], ["inline_pictures"]),
}

ARGS = None
WORK = None
RUNS = {}


def digest(path):
    return hashlib.sha256(pathlib.Path(path).read_bytes()).hexdigest()


def tables_docx(path):
    document = docx.Document()
    document.sections[0].header.paragraphs[0].text = "表格文档的页眉"
    document.add_paragraph("表格之前的段落。")
    table = document.add_table(rows=3, cols=3)
    table.style = "Table Grid"
    for row in range(3):
        for column in range(3):
            table.cell(row, column).text = f"单元格 {row + 1}-{column + 1}"
    for number in range(60):
        document.add_paragraph(f"表格之后的第 {number + 1} 段，让文档有两页以上。")
    document.sections[0].left_margin = document.sections[0].right_margin = Cm(2.5)
    document.save(path)


def broken_doc(path):
    """A compound file with a WordDocument stream that holds no Word document."""
    path.write_bytes(compound_file.compound_file({"WordDocument": b"not a word document" * 64}))


def run_inkveil(arguments, folder, env=None):
    command = [str(ARGS.inkveil), *arguments, "-r", str(folder), "--log", str(folder) + ".log"]
    return subprocess.run(command, capture_output=True, text=True, env=env, timeout=900)


def body_text(document):
    lines = [p.text for p in document.paragraphs]
    for table in document.tables:
        for row in table.rows:
            lines.extend(cell.text for cell in row.cells)
    return lines


def header_texts(document):
    texts = []
    for section in document.sections:
        for story in (section.header, section.first_page_header, section.even_page_header):
            if not story.is_linked_to_previous:
                texts.append("\n".join(p.text for p in story.paragraphs))
    return texts


def body_pictures(path):
    """The sizes (cm) of the body's pictures, in order."""
    import zipfile
    import re
    xml = zipfile.ZipFile(path).read("word/document.xml").decode()
    sizes = []
    for match in re.finditer(r"<wp:(?:inline|anchor)\b.*?</wp:(?:inline|anchor)>", xml, re.S):
        block = match.group(0)
        if "pic:pic" not in block:
            continue
        extent = re.search(r'<wp:extent cx="(\d+)" cy="(\d+)"', block)
        sizes.append((int(extent.group(1)) / 360000, int(extent.group(2)) / 360000))
    return sizes


def header_parts_text(path):
    import zipfile
    package = zipfile.ZipFile(path)
    return "".join(package.read(name).decode() for name in package.namelist()
                   if name.startswith("word/header"))


def setUpModule():
    shutil.rmtree(WORK, ignore_errors=True)
    sources = WORK / "sources"
    sources.mkdir(parents=True)
    names = sorted({name for _, fixtures in OPERATIONS.values() for name in fixtures})
    docx_sources = []
    for name in names:
        target = sources / f"{name}.docx"
        if name == "tables":
            tables_docx(target)
        else:
            shutil.copy(ARGS.fixtures / f"{name}.docx", target)
        docx_sources.append(target)
    made = office_render.convert(docx_sources, "doc:MS Word 97", WORK / "doc",
                                 in_filter=office_render.DOCX_FILTER)
    missing = [str(path) for path, output in made.items() if output is None]
    if missing:
        raise SystemExit(f"LibreOffice did not make the .doc fixtures: {missing}")
    legacy = {path.stem: output for path, output in made.items()}

    picture = ARGS.fixtures / "images" / "watermark.png"
    for operation, (arguments, fixtures) in OPERATIONS.items():
        folder = WORK / operation
        folder.mkdir()
        for name in fixtures:
            shutil.copy(legacy[name], folder / f"{operation}-{name}.doc")
        if operation == "text":
            # A .docx among them keeps the built-in engine; a .doc LibreOffice cannot read fails
            # alone; a document's permission bits stay as they were.
            shutil.copy(ARGS.fixtures / "first_page.docx", folder / "text-first_page.docx")
            broken_doc(folder / "text-broken.doc")
            os.chmod(folder / "text-sections.doc", 0o640)
        before = {path.name: digest(path) for path in folder.iterdir()}
        arguments = [a.replace("{picture}", str(picture)) for a in arguments]
        RUNS[operation] = (run_inkveil(arguments, folder), before)

    # No LibreOffice: every .doc is refused, the .docx is processed.
    plain = WORK / "without"
    plain.mkdir()
    shutil.copy(legacy["sections"], plain / "a.doc")
    shutil.copy(legacy["tables"], plain / "b.doc")
    shutil.copy(ARGS.fixtures / "no_header.docx", plain / "c.docx")
    env = dict(os.environ, INKVEIL_SOFFICE="", PATH="/nonexistent")
    before = {path.name: digest(path) for path in plain.iterdir()}
    RUNS["without"] = (run_inkveil(["text", MARK], plain, env), before)

    # --to-docx: a .docx beside each .doc; one whose name is taken fails.
    beside = WORK / "to_docx"
    beside.mkdir()
    shutil.copy(legacy["sections"], beside / "a.doc")
    shutil.copy(legacy["tables"], beside / "b.doc")
    (beside / "b.docx").write_bytes(b"someone else's file")
    before = {path.name: digest(path) for path in beside.iterdir()}
    RUNS["to_docx"] = (run_inkveil(["text", MARK, "--to-docx"], beside), before)

    # What LibreOffice makes of the originals and of the results, as .docx and as pages.
    check_inputs = [legacy[name] for name in names]
    for operation in OPERATIONS:
        check_inputs += sorted((WORK / operation).glob("*.doc"))
    check_inputs.append(beside / "a.docx")
    global AS_DOCX, PAGES
    AS_DOCX = office_render.convert([p for p in check_inputs if p.suffix == ".doc"], "docx",
                                    WORK / "as_docx", in_filter="MS Word 97")
    pdfs = office_render.convert(check_inputs, "pdf", WORK / "pdf")
    PAGES = {}
    for path, pdf in pdfs.items():
        if pdf is not None:
            PAGES[path] = office_render.render_pages(pdf, WORK / "png" / path.stem, RESOLUTION)
    global LEGACY
    LEGACY = legacy


class DocRoute(unittest.TestCase):
    def result(self, operation, name):
        return WORK / operation / f"{operation}-{name}.doc"

    def test_each_operation_succeeds_and_leaves_word97_files(self):
        for operation, (arguments, fixtures) in OPERATIONS.items():
            run, _ = RUNS[operation]
            with self.subTest(operation=operation):
                expected = 1 if operation == "text" else 0  # the broken one fails
                self.assertEqual(run.returncode, expected, run.stderr)
                for name in fixtures:
                    path = self.result(operation, name)
                    self.assertEqual(path.read_bytes()[:8], COMPOUND, path)
                    self.assertIsNotNone(AS_DOCX.get(path), f"LibreOffice cannot open {path}")
                leftovers = [p.name for p in (WORK / operation).iterdir()
                             if p.name.startswith(".inkveil-") or p.name.startswith(".~lock")]
                self.assertEqual(leftovers, [])

    def test_text_sections_headers_and_tables_survive(self):
        for operation, (_, fixtures) in OPERATIONS.items():
            for name in fixtures:
                with self.subTest(operation=operation, document=name):
                    before = docx.Document(str(AS_DOCX[LEGACY[name]]))
                    after = docx.Document(str(AS_DOCX[self.result(operation, name)]))
                    self.assertEqual(body_text(after), body_text(before))
                    self.assertEqual(len(after.sections), len(before.sections))
                    kept = header_texts(after)
                    for text in header_texts(before):
                        self.assertTrue(any(text in k for k in kept),
                                        f"header text {text!r} lost: {kept}")

    def test_pictures_the_operation_keeps_are_kept(self):
        original = body_pictures(AS_DOCX[LEGACY["inline_pictures"]])
        # The deletion's own tolerance, on the sizes LibreOffice read from the .doc.
        matches = [abs(w - 5) < 0.006 and abs(h - 3) < 0.006 for w, h in original]
        self.assertGreaterEqual(matches.count(True), 3)
        self.assertGreaterEqual(matches.count(False), 3)
        expected = {
            "text": original,
            "remove": [],
            "delete": [size for size, match in zip(original, matches) if not match],
        }

        def rounded(sizes):  # a save as .doc keeps sizes in twips
            return [(round(w, 1), round(h, 1)) for w, h in sizes]

        for operation, pictures in expected.items():
            with self.subTest(operation=operation):
                after = body_pictures(AS_DOCX[self.result(operation, "inline_pictures")])
                self.assertEqual(rounded(after), rounded(pictures))

    def test_watermark_shows_on_every_page(self):
        for operation in ("text", "picture"):
            for name in OPERATIONS[operation][1]:
                with self.subTest(operation=operation, document=name):
                    before = PAGES[LEGACY[name]]
                    after = PAGES[self.result(operation, name)]
                    self.assertEqual(len(after), len(before))
                    for number, (b, a) in enumerate(zip(before, after), 1):
                        ink = page_ink.Ink(page_ink.load(b), page_ink.load(a), INK_THRESHOLD)
                        self.assertGreater(ink.fraction, MIN_INK, f"page {number}")
        for name in OPERATIONS["text"][1]:
            self.assertIn(MARK, header_parts_text(AS_DOCX[self.result("text", name)]), name)

    def test_a_document_libreoffice_cannot_read_is_logged_and_left_alone(self):
        run, before = RUNS["text"]
        broken = WORK / "text" / "text-broken.doc"
        self.assertEqual(digest(broken), before[broken.name])
        log = (WORK / "text.log").read_text(encoding="utf-8", errors="replace").splitlines()
        self.assertEqual(len(log), 1, log)
        self.assertIn(str(broken), log[0])
        self.assertIn("LibreOffice 无法把这个 .doc 文档转换为 .docx", log[0])
        self.assertIn("source file could not be loaded", log[0])
        self.assertIn(MARK, header_parts_text(WORK / "text" / "text-first_page.docx"))
        mode = stat.S_IMODE((WORK / "text" / "text-sections.doc").stat().st_mode)
        self.assertEqual(mode, 0o640)

    def test_without_libreoffice_every_doc_gets_the_message_and_stays(self):
        run, before = RUNS["without"]
        folder = WORK / "without"
        self.assertEqual(run.returncode, 1, run.stderr)
        for name in ("a.doc", "b.doc"):
            self.assertEqual(digest(folder / name), before[name])
            self.assertIn(f"{folder / name}处错：{NO_WORD_PROCESSOR}", run.stderr)
        self.assertNotEqual(digest(folder / "c.docx"), before["c.docx"])
        self.assertEqual(sorted(p.name for p in folder.iterdir()), ["a.doc", "b.doc", "c.docx"])

    def test_to_docx_writes_beside_and_never_over_a_file(self):
        run, before = RUNS["to_docx"]
        folder = WORK / "to_docx"
        self.assertEqual(run.returncode, 1, run.stderr)
        for name in ("a.doc", "b.doc", "b.docx"):
            self.assertEqual(digest(folder / name), before[name], name)
        self.assertIn("已有“b.docx”", run.stderr)
        written = folder / "a.docx"
        self.assertEqual(written.read_bytes()[:2], b"PK")
        self.assertIn(MARK, header_parts_text(written))
        self.assertEqual(body_text(docx.Document(str(written))),
                         body_text(docx.Document(str(AS_DOCX[LEGACY["sections"]]))))
        self.assertEqual(len(PAGES[written]), len(PAGES[LEGACY["sections"]]))
        self.assertEqual(sorted(p.name for p in folder.iterdir()),
                         ["a.doc", "a.docx", "b.doc", "b.docx"])


def main():
    global ARGS, WORK
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n", 1)[0])
    parser.add_argument("--inkveil", required=True, type=pathlib.Path)
    parser.add_argument("--fixtures", required=True, type=pathlib.Path)
    parser.add_argument("--work", required=True, type=pathlib.Path)
    ARGS, rest = parser.parse_known_args()
    WORK = ARGS.work.resolve()
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
