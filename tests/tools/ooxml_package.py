"""Reading an Office Open XML package: its parts, content types and relationships."""

import functools
import posixpath
import urllib.parse
import zipfile

from lxml import etree

CONTENT_TYPES_PART = "[Content_Types].xml"
CT_NS = "http://schemas.openxmlformats.org/package/2006/content-types"
REL_NS = "http://schemas.openxmlformats.org/package/2006/relationships"
RELS_CONTENT_TYPE = "application/vnd.openxmlformats-package.relationships+xml"
OFFICE_DOCUMENT_REL = (
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument"
)
# Strict Open XML names relationship types and its namespaces under these bases; relationship
# types are read by their transitional names.
STRICT_NS_BASE = "http://purl.oclc.org/ooxml/"
_TRANSITIONAL_REL_BASE = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
_STRICT_REL_BASE = STRICT_NS_BASE + "officeDocument/relationships/"


def transitional_type(rel_type):
    if rel_type and rel_type.startswith(_STRICT_REL_BASE):
        return _TRANSITIONAL_REL_BASE + rel_type[len(_STRICT_REL_BASE):]
    return rel_type


def is_strict_xml(data):
    """Whether the part's root element is in a Strict Open XML namespace."""
    try:
        root = parse_xml(data)
    except etree.XMLSyntaxError:
        return False
    return (etree.QName(root).namespace or "").startswith(STRICT_NS_BASE)


class PackageError(Exception):
    """The file cannot be read as a package at all."""


def parse_xml(data):
    # Whitespace is kept: the checks compare and validate what was written.
    parser = etree.XMLParser(remove_blank_text=False, resolve_entities=False, huge_tree=True)
    return etree.fromstring(data, parser)


def rels_part_for(part_name):
    """The relationship part that belongs to a part ("" is the package itself)."""
    folder, base = posixpath.split(part_name)
    return posixpath.join(folder, "_rels", base + ".rels")


def source_of_rels(rels_name):
    """The part a relationship part describes, or "" for the package relationships."""
    folder, base = posixpath.split(rels_name)
    if posixpath.basename(folder) != "_rels" or not base.endswith(".rels"):
        return None
    return posixpath.join(posixpath.dirname(folder), base[: -len(".rels")])


def resolve_target(source_part, target):
    """The part name a relative relationship target points at, without leading slash."""
    target = urllib.parse.unquote(target.split("#", 1)[0])
    if target.startswith("/"):
        joined = target
    else:
        joined = posixpath.join("/" + posixpath.dirname(source_part), target)
    return posixpath.normpath(joined).lstrip("/")


class Relationship:
    def __init__(self, element):
        self.id = element.get("Id")
        self.strict = (element.get("Type") or "").startswith(_STRICT_REL_BASE)
        self.type = transitional_type(element.get("Type"))
        self.target = element.get("Target")
        self.external = element.get("TargetMode") == "External"


class Package:
    """The parts of a package, keyed by part name (zip entry name, no leading slash)."""

    def __init__(self, path):
        self.path = path
        try:
            with zipfile.ZipFile(path) as archive:
                self.duplicate_entries = _duplicates(
                    info.filename.lower() for info in archive.infolist()
                )
                self.parts = {
                    info.filename: archive.read(info)
                    for info in archive.infolist()
                    if not info.is_dir()
                }
        except (zipfile.BadZipFile, OSError, EOFError) as error:
            raise PackageError(f"{path}: not a readable zip package ({error})") from error
        self._lower = {name.lower(): name for name in self.parts}

    def find(self, part_name):
        """The stored name of a part, matched as OPC does (ASCII case-insensitive)."""
        return self._lower.get(part_name.lower())

    def relationships(self, rels_name):
        root = parse_xml(self.parts[rels_name])
        return [Relationship(e) for e in root.iter(f"{{{REL_NS}}}Relationship")]

    def relationships_of(self, part_name):
        rels = self.find(rels_part_for(part_name))
        return self.relationships(rels) if rels else []

    @functools.cached_property
    def _content_types(self):
        root = parse_xml(self.parts[CONTENT_TYPES_PART])
        defaults, overrides = {}, {}
        for element in root:
            if element.tag == f"{{{CT_NS}}}Default":
                key = element.get("Extension", "").lower()
                defaults.setdefault(key, []).append(element.get("ContentType"))
            elif element.tag == f"{{{CT_NS}}}Override":
                key = element.get("PartName", "").lstrip("/").lower()
                overrides.setdefault(key, []).append(element.get("ContentType"))
        return defaults, overrides

    def content_types(self):
        """(defaults by lower-case extension, overrides by lower-case part name) as lists."""
        return self._content_types

    def content_type_of(self, part_name):
        defaults, overrides = self.content_types()
        if part_name.lower() in overrides:
            return overrides[part_name.lower()][0]
        found = defaults.get(extension_of(part_name))
        return found[0] if found else None

    @property
    def strict(self):
        """Saved as Strict Open XML: its main document relationship says so."""
        return any(rel.type == OFFICE_DOCUMENT_REL and rel.strict
                   for rel in self.relationships_of(""))

    def main_document(self):
        for rel in self.relationships_of(""):
            if rel.type == OFFICE_DOCUMENT_REL and not rel.external:
                return self.find(resolve_target("", rel.target))
        return None


def extension_of(part_name):
    """What follows the last dot of the last segment, lower-case ("" when there is none)."""
    base = posixpath.basename(part_name)
    return base.rsplit(".", 1)[1].lower() if "." in base else ""


def _duplicates(names):
    seen, duplicates = set(), set()
    for name in names:
        (duplicates if name in seen else seen).add(name)
    return sorted(duplicates)
