"""Measures on rendered pages: where two renderings of a page differ, and the shape of it."""

import math

from PIL import Image, ImageChops


class Ink:
    """The pixels where a page changed: how many, their bounding box and principal axis."""

    def __init__(self, before, after, threshold):
        self.size = before.size
        difference = ImageChops.difference(before, after).convert("L")
        mask = difference.point(lambda value: 255 if value > threshold else 0)
        width = self.size[0]
        points = [(i % width, i // width) for i, value in enumerate(mask.getdata()) if value]
        self.count = len(points)
        self.box = mask.getbbox()
        if not points:
            self.angle = math.nan
            return
        cx = sum(x for x, _ in points) / self.count
        cy = sum(y for _, y in points) / self.count
        sxx = sum((x - cx) ** 2 for x, _ in points) / self.count
        syy = sum((y - cy) ** 2 for _, y in points) / self.count
        sxy = sum((x - cx) * (y - cy) for x, y in points) / self.count
        # The principal axis, in degrees counter-clockwise from the horizontal as the page
        # is seen (image rows grow downwards, hence the sign).
        self.angle = -math.degrees(0.5 * math.atan2(2 * sxy, sxx - syy))

    @property
    def fraction(self):
        return self.count / (self.size[0] * self.size[1])

    def centre_offset(self):
        """How far the middle of the box lies from the page's, as fractions of its sides."""
        width, height = self.size
        left, top, right, bottom = self.box
        return ((left + right) / 2 - width / 2) / width, ((top + bottom) / 2 - height / 2) / height


def load(path):
    with Image.open(path) as image:
        return image.convert("RGB")


def _luma(pixel):
    return 0.299 * pixel[0] + 0.587 * pixel[1] + 0.114 * pixel[2]


def text_kept_above(before, after, box):
    """The share of the cores of body text glyphs inside box that are still drawn black.

    A core pixel (dark and grey) stays so when the text is drawn above a watermark; a
    watermark drawn above the text turns it into the watermark's colour.
    """
    if box is None:
        return 1.0
    kept = total = 0
    for old, new in zip(before.crop(box).getdata(), after.crop(box).getdata()):
        if _luma(old) < 60 and max(old) - min(old) < 40:
            total += 1
            kept += _luma(new) < 90 and max(new) - min(new) < 60
    return kept / total if total else 1.0


def changed_fraction(first, second, threshold, box=None):
    """The share of pixels (inside box, when given) that differ by more than threshold."""
    if box:
        first, second = first.crop(box), second.crop(box)
    difference = ImageChops.difference(first, second).convert("L")
    changed = sum(1 for value in difference.getdata() if value > threshold)
    return changed / (difference.size[0] * difference.size[1])


def angle_difference(measured, expected):
    """The difference of two axis directions in degrees, in [0, 90]."""
    delta = (measured - expected) % 180
    return min(delta, 180 - delta)
