#!/usr/bin/python3
"""The Windows command line with the built-in engine, under Wine, on the bundled samples.

    cli_samples_test.py INKVEIL_EXE SOURCE_ROOT

Puts a text watermark on a copy of samples/documents (folder given with -r, results under
--output), then holds every result to the checks the Linux build's documents pass: the package
checker of tests/tools (schemas, relationships, content types, python-docx reads it) against its
original, the watermark text in a header, and the original left as it was. The Wine session
(WINEPREFIX, WINEPATH with the libraries' DLLs) is the caller's: tests/win/run-cross.
"""
import filecmp
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import zipfile

WINE = "/usr/lib/wine/wine64"
MARK = "公司绝密Q7"


def windows_path(path):
    return "Z:" + str(path).replace("/", "\\")


def main(exe, root):
    root = pathlib.Path(root)
    problems = []
    with tempfile.TemporaryDirectory(prefix="inkveil-win-cli-") as scratch:
        scratch = pathlib.Path(scratch)
        originals = scratch / "样本"
        shutil.copytree(root / "samples" / "documents", originals)
        kept = scratch / "kept"
        shutil.copytree(originals, kept)
        output = scratch / "输出"
        run = subprocess.run(
            [WINE, exe, "text", MARK, "-r", "--output", windows_path(output), windows_path(originals)],
            capture_output=True, timeout=300)
        out = run.stdout.decode("utf-8", "replace")
        err = run.stderr.decode("utf-8", "replace")
        if run.returncode != 0:
            problems.append(f"inkveil.exe ended with {run.returncode}:\n{out}\n{err}")
        documents = sorted(p.relative_to(originals) for p in originals.rglob("*.docx"))
        if not documents:
            problems.append("no sample documents")
        for relative in documents:
            original = originals / relative
            if not filecmp.cmp(original, kept / relative, shallow=False):
                problems.append(f"{relative}: the original was changed")
            result = output / relative
            if not result.exists():
                problems.append(f"{relative}: no result under --output")
                continue
            with zipfile.ZipFile(result) as package:
                headers = "".join(package.read(name).decode("utf-8") for name in package.namelist()
                                  if name.startswith("word/header"))
            if MARK not in headers:
                problems.append(f"{relative}: the watermark text is in no header")
            check = subprocess.run(
                [sys.executable, str(root / "tests" / "tools" / "check_docx.py"),
                 "--original", str(original), str(result)],
                capture_output=True, text=True, timeout=300,
                env=dict(os.environ, PYTHONDONTWRITEBYTECODE="1",
                         INKVEIL_OOXML_SCHEMAS=str(root / "tests" / "schemas")))
            if check.returncode != 0:
                problems.append(f"{relative}: the package checker refuses it:\n{check.stdout}{check.stderr}")
        print(f"{len(documents)} sample documents watermarked by {pathlib.Path(exe).name} under Wine")
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2]))
