#!/usr/bin/env python3
"""Writes the fuzzers' seeds, made of the project's own documents and pictures.

    make_seeds.py SOURCE_DIR SEEDS_DIR
"""
import pathlib
import shutil
import sys
import zipfile

source, seeds = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
sys.path.insert(0, str(source / "tests" / "fixtures"))
from compound_file import compound_file  # noqa: E402

for kind in ("documents", "images", "compound_files", "numbers"):
    (seeds / kind).mkdir(parents=True, exist_ok=True)
for i, docx in enumerate(sorted((source / "samples").rglob("*.docx")) +
                         [source / "tests" / "app" / "data" / "report.docx"]):
    shutil.copyfile(docx, seeds / "documents" / f"{i}.docx")
# Main parts alone: the fuzzer wraps them in a package of its own.
for i, docx in enumerate(sorted((source / "samples").rglob("*.docx"))):
    with zipfile.ZipFile(docx) as package:
        (seeds / "documents" / f"main{i}.xml").write_bytes(package.read("word/document.xml"))
for i, picture in enumerate(sorted((source / "samples").glob("*.png"))):
    shutil.copyfile(picture, seeds / "images" / f"{i}.png")
(seeds / "compound_files" / "legacy.doc").write_bytes(compound_file({"WordDocument": b"x"}))
(seeds / "compound_files" / "encrypted.docx").write_bytes(
    compound_file({"EncryptionInfo": b"\x04\x00\x04\x00", "EncryptedPackage": b"y"}))
for i, text in enumerate(["3", " 2.54 ", "-1.5", "1.234", "0.126", "2.999", "1e3", "32767",
                          "32768", ".5", "500%", ""]):
    (seeds / "numbers" / f"{i}.txt").write_text(text)
