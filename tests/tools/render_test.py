#!/usr/bin/python3
"""Renders documents before and after a job with LibreOffice and shows what changed.

    render_test.py --apply DOCX_APPLY --fixtures DIR --work DIR

- the text watermark, diagonal and horizontal, appears on every page, centred, along the
  right axis, with the body text still drawn above it and the header text where it was;
- the picture watermark appears on every page, centred, as wide as the free area, beneath
  the body text;
- the removal of every header shape leaves each page as the same document without header
  art and page colour renders (a twin that LibreOffice wrote without them).
The fixtures have equal opposite margins, so centred on the margins is centred on the page.
"""

import argparse
import pathlib
import shutil
import subprocess
import sys

import docx

import office_render
import page_ink

RESOLUTION = 50
INK_THRESHOLD = 8          # grey levels: the renderings of one layout are pixel-identical
CENTRE_TOLERANCE = 0.025   # of the page's width and height
ANGLE_TOLERANCE = 4.0      # degrees
WIDTH_TOLERANCE = 0.04     # of the free width
TEXT_KEPT = 0.95           # share of body text pixels still drawn inside the watermark
SAME_PAGE = 0.0005         # share of pixels that may differ between the removal and the twin
HEADER_BAND = 0.05         # the top of the page, where the header text stands


class Case:
    """A job on a fixture and the check of its pages (against a twin's pages when given)."""

    def __init__(self, name, fixture, operation, settings, checks, twin=None):
        self.name, self.fixture, self.operation = name, fixture, operation
        self.settings, self.checks, self.twin = settings, checks, twin


def watermark_checks(angle=None, free_width=False, min_fraction=0.003):
    def check(case, before_pages, after_pages, fixtures, report, _twin_pages):
        problems = []
        sections = docx.Document(str(fixtures / f"{case.fixture}.docx")).sections
        for number, (before_path, after_path) in enumerate(zip(before_pages, after_pages), 1):
            before, after = page_ink.load(before_path), page_ink.load(after_path)
            ink = page_ink.Ink(before, after, INK_THRESHOLD)
            where = f"{case.name} page {number}"
            dx, dy = ink.centre_offset() if ink.count else (float("nan"),) * 2
            width, height = before.size
            band = page_ink.changed_fraction(before, after, INK_THRESHOLD,
                                             (0, 0, width, int(height * HEADER_BAND)))
            kept = page_ink.text_kept_above(before, after, ink.box)
            report.append(f"{where}: ink {ink.fraction:.2%}, centre off by ({dx:+.3f}, "
                          f"{dy:+.3f}), axis {ink.angle:.1f} deg, text kept {kept:.1%}, "
                          f"header area changed {band:.3%}")
            if ink.fraction < min_fraction:
                problems.append(f"{where}: no watermark to be seen")
                continue
            if abs(dx) > CENTRE_TOLERANCE or abs(dy) > CENTRE_TOLERANCE:
                problems.append(f"{where}: watermark off centre by ({dx:+.3f}, {dy:+.3f})")
            if angle is not None and page_ink.angle_difference(ink.angle, angle) > ANGLE_TOLERANCE:
                problems.append(f"{where}: axis at {ink.angle:.1f} deg, not {angle}")
            if band > SAME_PAGE:
                problems.append(f"{where}: the header area changed ({band:.2%})")
            if kept < TEXT_KEPT:
                problems.append(f"{where}: the watermark hides the body text ({kept:.1%} kept)")
            if free_width:
                section = sections[0]
                free = (section.page_width - section.left_margin - section.right_margin) \
                    / section.page_width
                drawn = (ink.box[2] - ink.box[0]) / ink.size[0]
                report.append(f"{where}: width {drawn:.3f} of the page, free area {free:.3f}")
                if abs(drawn - free) > WIDTH_TOLERANCE * free:
                    problems.append(f"{where}: picture {drawn:.3f} of the page wide, "
                                    f"free area {free:.3f}")
        return problems
    return check


def same_as_twin(case, before_pages, after_pages, _fixtures, report, twin_pages):
    problems = []
    for number, (before_path, after_path, twin_path) in enumerate(
            zip(before_pages, after_pages, twin_pages), 1):
        before, after = page_ink.load(before_path), page_ink.load(after_path)
        plain = page_ink.load(twin_path)
        width, height = plain.size
        header_band = (0, 0, width, height // 8)
        differs = page_ink.changed_fraction(after, plain, INK_THRESHOLD)
        art = page_ink.changed_fraction(before, plain, INK_THRESHOLD, header_band)
        where = f"{case.name} page {number}"
        report.append(f"{where}: {differs:.3%} of the page differs from {case.twin}; the "
                      f"original's header band differed by {art:.1%}")
        if art < 0.01:
            problems.append(f"{where}: the original shows no header art to remove")
        if differs > SAME_PAGE:
            problems.append(f"{where}: {differs:.3%} of the page differs from {case.twin}")
    return problems


CASES = [
    Case("text_diagonal", "sections", "text",
         ["layout=diagonal", "size=1", "color=255", "semi=0"], watermark_checks(angle=45)),
    Case("text_horizontal", "no_header", "text",
         ["layout=horizontal", "size=1", "color=0xC04000", "semi=0"], watermark_checks(angle=0)),
    Case("picture", "even_odd", "picture", ["scale=0", "washout=1"],
         watermark_checks(free_width=True)),
    Case("removal", "header_art", "remove", ["all-header-shapes=1"], same_as_twin,
         twin="header_art_plain"),
]


def render(files, out_dir):
    """{docx stem: [page images]}, every file converted in one LibreOffice run."""
    pdfs = office_render.convert(files, "pdf", out_dir / "pdf",
                                 in_filter=office_render.DOCX_FILTER)
    pages = {}
    for path, pdf in pdfs.items():
        stem = pathlib.Path(path).stem
        if pdf is None:
            raise SystemExit(f"LibreOffice could not convert {path}")
        pages[stem] = office_render.render_pages(pdf, out_dir / "png" / stem, RESOLUTION)
    return pages


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n", 1)[0])
    parser.add_argument("--apply", required=True)
    parser.add_argument("--fixtures", required=True, type=pathlib.Path)
    parser.add_argument("--work", required=True, type=pathlib.Path)
    args = parser.parse_args(argv)
    shutil.rmtree(args.work, ignore_errors=True)
    (args.work / "after").mkdir(parents=True)

    picture = args.fixtures / "images" / "watermark.png"
    inputs = set()
    for case in CASES:
        output = args.work / "after" / f"{case.name}.docx"
        settings = case.settings + ([f"picture={picture}"] if case.operation == "picture" else [])
        subprocess.run([args.apply, case.operation, str(args.fixtures / f"{case.fixture}.docx"),
                        str(output), *settings], check=True)
        inputs.update(name for name in (case.fixture, case.twin) if name)
    files = [args.fixtures / f"{name}.docx" for name in sorted(inputs)]
    files += [args.work / "after" / f"{case.name}.docx" for case in CASES]
    pages = render(files, args.work)

    report, problems = [], []
    for case in CASES:
        before, after = pages[case.fixture], pages[case.name]
        if len(before) != len(after):
            problems.append(f"{case.name}: {len(after)} pages, the original has {len(before)}")
            continue
        twin = pages[case.twin] if case.twin else None
        problems += case.checks(case, before, after, args.fixtures, report, twin)
    print("\n".join(report))
    print("\n".join(f"FAIL {problem}" for problem in problems) or "all renderings as expected")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
