"""LibreOffice conversions with a profile of their own, and PDF pages as PNG images."""

import os
import pathlib
import shutil
import subprocess
import tempfile

DOCX_FILTER = "MS Word 2007 XML"


def soffice():
    return shutil.which("soffice") or shutil.which("libreoffice") or "soffice"


def convert(files, target, out_dir, in_filter=None, timeout=300):
    """Converts files in one LibreOffice run; returns {file: output path or None}."""
    out_dir = pathlib.Path(out_dir)
    out_dir.mkdir(parents=True, exist_ok=True)
    extension = target.split(":", 1)[0]
    with tempfile.TemporaryDirectory(prefix="lo-profile-") as profile:
        command = [soffice(), f"-env:UserInstallation={pathlib.Path(profile).as_uri()}",
                   "--headless", "--norestore", "--nolockcheck"]
        if in_filter:
            command.append(f"--infilter={in_filter}")
        command += ["--convert-to", target, "--outdir", str(out_dir), *map(str, files)]
        env = dict(os.environ, SAL_USE_VCLPLUGIN="svp")
        subprocess.run(command, capture_output=True, timeout=timeout, check=False, env=env)
    results = {}
    for path in files:
        output = out_dir / (pathlib.Path(path).stem + "." + extension)
        results[path] = output if output.is_file() and output.stat().st_size > 0 else None
    return results


def conversion_failures(files):
    """{file: problem} for every .docx LibreOffice cannot turn into a PDF."""
    failures = {}
    with tempfile.TemporaryDirectory(prefix="lo-convert-") as out_dir:
        # One run converts every file; files of the same name go to separate runs.
        batches = {}
        for path in files:
            stem = pathlib.Path(path).stem
            batch = next((b for b in batches.values() if stem not in b), None)
            if batch is None:
                batch = batches.setdefault(len(batches), {})
            batch[stem] = path
        for number, batch in batches.items():
            outputs = convert(list(batch.values()), "pdf", pathlib.Path(out_dir) / str(number),
                              in_filter=DOCX_FILTER)
            for path, output in outputs.items():
                if output is None or not output.read_bytes().startswith(b"%PDF"):
                    failures[path] = "LibreOffice cannot convert it"
    return failures


def render_pages(pdf, out_dir, resolution=50):
    """Renders every page of a PDF as PNG; returns the page images in order."""
    out_dir = pathlib.Path(out_dir)
    out_dir.mkdir(parents=True, exist_ok=True)
    prefix = out_dir / pathlib.Path(pdf).stem
    subprocess.run(["pdftoppm", "-r", str(resolution), "-png", str(pdf), str(prefix)],
                   check=True, capture_output=True)
    return sorted(out_dir.glob(pathlib.Path(pdf).stem + "-*.png"),
                  key=lambda p: int(p.stem.rsplit("-", 1)[1]))
