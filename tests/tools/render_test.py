#!/usr/bin/python3
"""Renders documents before and after a job with LibreOffice and shows what changed.

    render_test.py --apply DOCX_APPLY --fixtures DIR --work DIR

- the text watermark, diagonal and horizontal, appears on every page, centred, along the
  right axis, with the body text still drawn above it and the header text where it was;
- the picture watermark appears on every page, centred, as wide as the free area, beneath
  the body text;
- with distinct first, even and odd headers over three sections, inherited ones among them,
  each page shows one watermark;
- 机密 at the automatic size lies inside the margins of A4 portrait and landscape and Letter;
- a header made where there was none moves nothing: as many pages as before;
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


def watermark_seen_checks(case, before_pages, after_pages, _fixtures, report, _twin_pages):
    """A watermark on every page (the page count is compared for every case)."""
    problems = []
    for number, (before_path, after_path) in enumerate(zip(before_pages, after_pages), 1):
        ink = page_ink.Ink(page_ink.load(before_path), page_ink.load(after_path), INK_THRESHOLD)
        report.append(f"{case.name} page {number}: ink {ink.fraction:.2%}")
        if ink.fraction < 0.003:
            problems.append(f"{case.name} page {number}: no watermark to be seen")
    return problems


def inside_margins_checks(angle):
    """One page per section: the watermark on each lies inside that section's margins, along
    the right axis; none of its ink reaches the paper's edge."""
    def check(case, before_pages, after_pages, fixtures, report, _twin_pages):
        problems = []
        sections = docx.Document(str(fixtures / f"{case.fixture}.docx")).sections
        if len(after_pages) != len(sections):
            return [f"{case.name}: {len(after_pages)} pages for {len(sections)} sections"]
        for number, (section, before_path, after_path) in enumerate(
                zip(sections, before_pages, after_pages), 1):
            before, after = page_ink.load(before_path), page_ink.load(after_path)
            ink = page_ink.Ink(before, after, INK_THRESHOLD)
            where = f"{case.name} page {number}"
            if ink.fraction < 0.003:
                problems.append(f"{where}: no watermark to be seen")
                continue
            width, height = before.size
            scale_x, scale_y = width / section.page_width, height / section.page_height
            margins = (section.left_margin * scale_x, section.top_margin * scale_y,
                       (section.page_width - section.right_margin) * scale_x,
                       (section.page_height - section.bottom_margin) * scale_y)
            left, top, right, bottom = ink.box
            report.append(f"{where}: ink box {ink.box} of {before.size}, margins "
                          f"({margins[0]:.0f}, {margins[1]:.0f}, {margins[2]:.0f}, "
                          f"{margins[3]:.0f}), axis {ink.angle:.1f} deg")
            slack = 1  # a pixel of anti-aliasing
            if (left < margins[0] - slack or top < margins[1] - slack
                    or right > margins[2] + slack or bottom > margins[3] + slack):
                problems.append(f"{where}: the watermark reaches outside the margins")
            if page_ink.angle_difference(ink.angle, angle) > ANGLE_TOLERANCE:
                problems.append(f"{where}: axis at {ink.angle:.1f} deg, not {angle}")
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
    # Three sections, a distinct first page, odd and even headers, inherited headers: one
    # watermark on every page.
    Case("all_headers_text", "all_headers", "text",
         ["layout=diagonal", "size=0", "color=255", "semi=0"], watermark_checks(angle=45)),
    Case("all_headers_picture", "all_headers", "picture", ["scale=0", "washout=1"],
         watermark_checks(free_width=True)),
    # 机密 at the automatic size on A4 portrait, A4 landscape and Letter.
    Case("paper_sizes_text", "paper_sizes", "text",
         ["text=机密", "layout=diagonal", "size=0", "color=255", "semi=0"],
         inside_margins_checks(angle=45)),
    # A header made where there was none takes no height: as many pages as before. (The body
    # does move in LibreOffice, which shows no header where there is none, and puts it below
    # the header distance once there is one; Word always shows a header, so there it stays.)
    Case("tight_header_text", "tight_header", "text",
         ["layout=horizontal", "size=2", "color=255", "semi=0"], watermark_seen_checks),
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
