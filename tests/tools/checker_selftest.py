#!/usr/bin/python3
"""Shows that check_docx finds what it is for, on the fixtures and on damaged copies.

    checker_selftest.py FIXTURES_DIR
"""

import pathlib
import re
import sys
import tempfile
import unittest
import zipfile

import check_docx
import ooxml_schemas
import office_render

FIXTURES = None
GOOD = ["sections", "first_page", "even_odd", "no_header", "inline_pictures",
        "floating_pictures", "header_art", "header_art_plain", "shape_kinds"]

W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"


def rewrite(source, target, change):
    """Copies a package, letting change({name: bytes}) alter its parts."""
    with zipfile.ZipFile(source) as archive:
        parts = {info.filename: archive.read(info) for info in archive.infolist()}
    change(parts)
    with zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in parts.items():
            archive.writestr(name, data)


def edit(name, pattern, replacement, count=1):
    def change(parts):
        text = parts[name].decode("utf-8")
        changed = re.sub(pattern, replacement, text, count=count)
        assert changed != text, f"{pattern} not found in {name}"
        parts[name] = changed.encode("utf-8")
    return change


def drop(name):
    def change(parts):
        del parts[name]
    return change


def in_first_run(fragment):
    """Puts a fragment of markup at the end of the first run of the body."""
    return edit("word/document.xml", r"</w:r>", fragment + "</w:r>")


VML = ('<w:pict><v:rect xmlns:v="urn:schemas-microsoft-com:vml" '
       'style="width:10pt;height:10pt" stroked="{}"/></w:pict>')

# (fixture, change, expected problem, or None when the change is sound)
MUTATIONS = {
    "media part removed": (
        "inline_pictures", drop("word/media/image1.png"), r"targets word/media/image1.png"),
    "media nothing refers to": (
        "inline_pictures", lambda parts: parts.update({"word/media/left.png": b"\x89PNG"}),
        r"word/media/left.png: no relationship leads to it"),
    "part without content type": (
        "first_page", lambda parts: parts.update({"word/media/extra.bin": b"\0"}),
        r"word/media/extra.bin: no content type"),
    "header of a general XML type": (
        "first_page", edit("[Content_Types].xml", r'<Override PartName="/word/header1.xml"[^>]*/>',
                           ""), r"header1.xml is application/xml, not .*header\+xml"),
    "override of a missing part": (
        "first_page", edit("[Content_Types].xml", r"</Types>",
                           '<Override PartName="/word/header9.xml" ContentType="application/'
                           'vnd.openxmlformats-officedocument.wordprocessingml.header+xml"/>'
                           "</Types>"), r"Override for /word/header9.xml"),
    "dangling relationship id": (
        "inline_pictures", edit("word/header1.xml", r'r:embed="rId\d+"', 'r:embed="rId999"'),
        r"refers to relationship rId999"),
    "relationship id twice": (
        "first_page", edit("word/_rels/document.xml.rels", r'Id="rId2"', 'Id="rId1"'),
        r"relationship id rId1 used 2 times"),
    "unknown element in a paragraph": (
        "header_art_plain", in_first_run("<w:bogus/>"), r"document.xml:\d+: element bogus"),
    "bad VML value": (
        "header_art_plain", in_first_run(VML.format("maybe")), r"element rect: Schemas"),
    "sound VML": ("header_art_plain", in_first_run(VML.format("f")), None),
    "shape of an extension outside its block": (
        "header_art_plain", in_first_run(
            '<w:drawing><wps:wsp xmlns:wps="http://schemas.microsoft.com/office/word/2010/'
            'wordprocessingShape"/></w:drawing>'), r"element wsp"),
    "extension inside mc:AlternateContent": (
        "header_art_plain", in_first_run(
            '<mc:AlternateContent><mc:Choice Requires="wps"><w:bogus/></mc:Choice>'
            f'<mc:Fallback>{VML.format("t")}</mc:Fallback></mc:AlternateContent>'), None),
    "ignorable attribute": (
        "header_art_plain", edit("word/document.xml", r"<w:p>",
                                 '<w:p w14:paraId="12345678">'), None),
    "drawing id used twice": (
        "floating_pictures", edit("word/document.xml", r'<wp:docPr id="2"', '<wp:docPr id="1"'),
        r"wp:docPr id 1 is used more than once"),
    "main part of the wrong type": (
        "header_art_plain", edit("[Content_Types].xml",
                                 r'(PartName="/word/document.xml" ContentType=")[^"]*',
                                 r"\1application/xml"), r"python-docx cannot read it"),
    "relationships of a missing part": (
        "header_art_plain", lambda parts: parts.update(
            {"word/_rels/gone.xml.rels": parts["word/_rels/document.xml.rels"]}),
        r"describes word/gone.xml"),
    "malformed content types": (
        "header_art_plain", edit("[Content_Types].xml", r"</Types>", "</Type>"),
        r"\[Content_Types\].xml: not well-formed"),
    "malformed part": (
        "header_art_plain", edit("word/document.xml", r"</w:body>", "</w:bod>"),
        r"not well-formed"),
}


class CheckerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.validator = ooxml_schemas.SchemaValidator(ooxml_schemas.default_schemas_dir())
        cls.work = tempfile.TemporaryDirectory()

    @classmethod
    def tearDownClass(cls):
        cls.validator.close()
        cls.work.cleanup()

    def fixture(self, name):
        return str(FIXTURES / f"{name}.docx")

    def test_fixtures_pass_against_themselves(self):
        for name in GOOD:
            with self.subTest(name):
                path = self.fixture(name)
                self.assertEqual(check_docx.check_file(path, path, self.validator), [])

    def test_faults_of_the_producers_are_found(self):
        # python-docx writes w:zoom without w:percent and repeats wp:docPr ids across
        # parts; LibreOffice writes an ID attribute on VML shapes. Neither is valid.
        expected = {"sections": r"element zoom", "inline_pictures": r"docPr id 1 is used",
                    "header_art": r"header1.xml:\d+: element shape: .*'ID'"}
        for name, pattern in expected.items():
            with self.subTest(name):
                problems = check_docx.check_file(self.fixture(name), None, self.validator)
                self.assertTrue(any(re.search(pattern, p) for p in problems), problems)
        # The hand-written shape kinds have no producer's faults to keep.
        for name in ["header_art_plain", "shape_kinds"]:
            with self.subTest(name):
                self.assertEqual(check_docx.check_file(self.fixture(name), None, self.validator),
                                 [])

    def test_damage_is_found(self):
        for label, (name, change, expected) in MUTATIONS.items():
            with self.subTest(label):
                target = pathlib.Path(self.work.name) / f"{label.replace(' ', '_')}.docx"
                rewrite(self.fixture(name), target, change)
                problems = check_docx.check_file(str(target), self.fixture(name),
                                                 self.validator)
                if expected is None:
                    self.assertEqual(problems, [])
                else:
                    self.assertTrue(any(re.search(expected, p) for p in problems), problems)

    def test_a_new_error_counts_in_a_part_that_had_errors(self):
        target = pathlib.Path(self.work.name) / "second_zoom.docx"
        rewrite(self.fixture("sections"), target,
                edit("word/settings.xml", r"(<w:zoom [^>]*/>)", r"\1\1"))
        problems = check_docx.check_file(str(target), self.fixture("sections"), self.validator)
        self.assertTrue(any("settings.xml" in p for p in problems), problems)

    def test_bad_inputs_are_not_packages(self):
        for name in ["empty.docx", "not_a_zip.docx", "truncated.docx", "encrypted.docx"]:
            with self.subTest(name):
                problems = check_docx.check_file(str(FIXTURES / "bad" / name), None,
                                                 self.validator)
                self.assertTrue(problems and "not a readable zip" in problems[0], problems)

    def test_libreoffice_converts_the_fixtures_and_refuses_damage(self):
        files = [self.fixture(name) for name in GOOD]
        files += [str(FIXTURES / "bad" / "truncated.docx"),
                  str(FIXTURES / "bad" / "legacy_renamed.docx")]
        failures = office_render.conversion_failures(files)
        self.assertEqual(sorted(failures), sorted(files[-2:]))


def main():
    global FIXTURES
    FIXTURES = pathlib.Path(sys.argv.pop(1))
    unittest.main(verbosity=2)


if __name__ == "__main__":
    main()
