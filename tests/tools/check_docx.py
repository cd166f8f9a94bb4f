#!/usr/bin/python3
"""Checks that a saved .docx is a sound package that other readers accept.

    check_docx.py [--original ORIGINAL] [--libreoffice] FILE...

- every XML part that differs from ORIGINAL (every part without one) validates against the
  transitional schemas, after Markup Compatibility processing; errors the original part
  already had are not counted against the file; of a Strict Open XML document, whose
  relationship types count by their transitional names, only the package's own parts
  (relationships, content types) are validated: the schema set has no Strict schemas;
- every part has a content type, every content-type override names a part;
- every internal relationship target exists, relationship ids are unique, every
  relationship id that a part uses is one of its relationships, and every part can be
  reached through relationships (a part the original had unreached is let be);
- wp:docPr ids are unique across the story parts;
- python-docx opens the file and reads its sections, headers and footers (not for Strict
  documents, which it does not read);
- with --libreoffice, LibreOffice converts it to PDF (as Word 2007 XML, never as text).

Prints one line per problem and ends with status 1 when there is any.
"""

import argparse
import collections
import re
import sys

from lxml import etree

import ooxml_package
import ooxml_schemas
import office_render

R_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
STRICT_R_NS = "http://purl.oclc.org/ooxml/officeDocument/relationships"
O_RELID = "{urn:schemas-microsoft-com:office:office}relid"
WP_DOCPR = "{http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing}docPr"
STRICT_WP_DOCPR = "{http://purl.oclc.org/ooxml/drawingml/wordprocessingDrawing}docPr"
STORY_RELS = {
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/header",
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer",
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/footnotes",
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/endnotes",
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments",
}


def is_xml_part(package, name):
    content_type = package.content_type_of(name) or ""
    return content_type.endswith("+xml") or content_type.endswith("/xml") \
        or name == ooxml_package.CONTENT_TYPES_PART


def check_content_types(package):
    problems = []
    if package.find(ooxml_package.CONTENT_TYPES_PART) != ooxml_package.CONTENT_TYPES_PART:
        return ["no [Content_Types].xml"]
    defaults, overrides = package.content_types()
    problems += [f"content types: {len(v)} Default elements for extension '{k}'"
                 for k, v in defaults.items() if len(v) > 1]
    problems += [f"content types: {len(v)} Override elements for /{k}"
                 for k, v in overrides.items() if len(v) > 1]
    problems += [f"content types: Override for /{name}, which is not in the package"
                 for name in overrides if package.find(name) is None]
    for name in package.parts:
        if name != ooxml_package.CONTENT_TYPES_PART and package.content_type_of(name) is None:
            problems.append(f"{name}: no content type")
    return problems


# Content types that the target of a relationship of these types must have.
_REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
_WML = "application/vnd.openxmlformats-officedocument.wordprocessingml."
TARGET_CONTENT_TYPES = {
    _REL + "header": {_WML + "header+xml"},
    _REL + "footer": {_WML + "footer+xml"},
    _REL + "settings": {_WML + "settings+xml"},
    ooxml_package.OFFICE_DOCUMENT_REL: {
        _WML + "document.main+xml", _WML + "template.main+xml",
        "application/vnd.ms-word.document.macroEnabled.main+xml",
        "application/vnd.ms-word.template.macroEnabledTemplate.main+xml"},
}


def check_target_type(package, rels_name, rel, target):
    if rel.type == _REL + "image":
        expected, wanted = "image/", lambda ct: ct.startswith("image/")
    elif rel.type in TARGET_CONTENT_TYPES:
        expected = " or ".join(sorted(TARGET_CONTENT_TYPES[rel.type]))
        wanted = TARGET_CONTENT_TYPES[rel.type].__contains__
    else:
        return []
    content_type = package.content_type_of(target) or "untyped"
    if wanted(content_type):
        return []
    return [f"{rels_name}: {rel.id} target {target} is {content_type}, not {expected}"]


def check_relationships(package):
    problems = []
    for name in package.parts:
        source = ooxml_package.source_of_rels(name)
        if source is None:
            continue
        if source and package.find(source) is None:
            problems.append(f"{name}: describes {source}, which is not in the package")
        try:
            relationships = package.relationships(name)
        except etree.XMLSyntaxError as error:
            problems.append(f"{name}: not well-formed ({error})")
            continue
        counts = collections.Counter(rel.id for rel in relationships)
        problems += [f"{name}: relationship id {rel_id} used {count} times"
                     for rel_id, count in counts.items() if count > 1]
        for rel in relationships:
            if rel.external:
                continue
            target = ooxml_package.resolve_target(source, rel.target)
            if package.find(target) is None:
                problems.append(f"{name}: {rel.id} targets {target}, which is missing")
            else:
                problems += check_target_type(package, name, rel, package.find(target))
    return problems


def unreachable_parts(package):
    """Parts that no relationship leads to, from the package relationships on."""
    reached, pending = set(), [""]
    while pending:
        source = pending.pop()
        rels = package.find(ooxml_package.rels_part_for(source))
        if not rels:
            continue
        reached.add(rels)
        try:
            relationships = package.relationships(rels)
        except etree.XMLSyntaxError:
            continue
        for rel in relationships:
            target = package.find(ooxml_package.resolve_target(source, rel.target))
            if not rel.external and target and target not in reached:
                reached.add(target)
                pending.append(target)
    return {name for name in package.parts
            if name not in reached and name != ooxml_package.CONTENT_TYPES_PART}


def relationship_references(root):
    """(attribute, id) of every attribute that names a relationship of the part."""
    for element in root.iter():
        if not isinstance(element.tag, str):
            continue
        for attribute, value in element.attrib.items():
            if (attribute.startswith(f"{{{R_NS}}}") or attribute.startswith(f"{{{STRICT_R_NS}}}")
                    or attribute == O_RELID):
                yield etree.QName(element).localname, value


def check_references(package, trees):
    problems = []
    for name, root in trees.items():
        ids = {rel.id for rel in package.relationships_of(name)}
        for element, rel_id in relationship_references(root):
            if rel_id and rel_id not in ids:
                problems.append(f"{name}: {element} refers to relationship {rel_id}, "
                                "which the part does not have")
    return problems


def story_parts(package):
    main = package.main_document()
    if main is None:
        return []
    stories = [main]
    for rel in package.relationships_of(main):
        if rel.type in STORY_RELS and not rel.external:
            found = package.find(ooxml_package.resolve_target(main, rel.target))
            if found:
                stories.append(found)
    return stories


def duplicate_drawing_ids(package, trees):
    counts = collections.Counter()
    for name in story_parts(package):
        if name in trees:
            counts.update(e.get("id") for e in trees[name].iter(WP_DOCPR, STRICT_WP_DOCPR))
    return {drawing_id for drawing_id, count in counts.items() if count > 1}


def parse_parts(package):
    trees, problems = {}, []
    for name, data in package.parts.items():
        if not is_xml_part(package, name):
            continue
        try:
            trees[name] = ooxml_package.parse_xml(data)
        except etree.XMLSyntaxError as error:
            problems.append(f"{name}: not well-formed XML ({error})")
    return trees, problems


_LINE_NUMBER = re.compile(r"^([^:]*):\d+:")


def _without_line(message):
    return _LINE_NUMBER.sub(r"\1:", message)


def check_schemas(validator, package, original):
    """Schema errors of the changed parts that the original parts did not have already."""
    changed, before = collections.defaultdict(dict), collections.defaultdict(dict)
    for name, data in package.parts.items():
        old = original.parts.get(name) if original else None
        if old == data:
            continue
        kind = ooxml_schemas.schema_kind(package, name)
        if kind is None:
            continue
        changed[kind][name] = data
        if old is not None:
            before[kind][name] = old
    errors = validator.validate(changed)
    known = collections.Counter(_without_line(e) for e in validator.validate(before))
    new = []
    for error in errors:
        key = _without_line(error)
        if known[key] > 0:
            known[key] -= 1
        else:
            new.append(error)
    return new


def check_python_docx(path):
    try:
        import docx  # pylint: disable=import-outside-toplevel
        document = docx.Document(path)
        for section in document.sections:
            for part in (section.header, section.footer, section.first_page_header,
                         section.even_page_header):
                _ = [p.text for p in part.paragraphs]
        _ = len(document.inline_shapes), [p.text for p in document.paragraphs]
    except Exception as error:  # python-docx raises many kinds on a damaged file
        return [f"python-docx cannot read it: {type(error).__name__}: {error}"]
    return []


def check_file(path, original_path, validator):
    try:
        package = ooxml_package.Package(path)
    except ooxml_package.PackageError as error:
        return [str(error)]
    original = ooxml_package.Package(original_path) if original_path else None
    problems = [f"zip entry {name} is stored twice" for name in package.duplicate_entries]
    try:
        problems += check_content_types(package)
    except etree.XMLSyntaxError as error:
        problems.append(f"[Content_Types].xml: not well-formed ({error})")
    if problems:
        return problems
    if package.main_document() is None:
        problems.append("the package has no main document")
    trees, malformed = parse_parts(package)
    problems += malformed
    problems += check_relationships(package)
    problems += check_references(package, trees)
    duplicates = duplicate_drawing_ids(package, trees)
    if original:
        duplicates -= duplicate_drawing_ids(original, parse_parts(original)[0])
    problems += [f"wp:docPr id {i} is used more than once" for i in sorted(duplicates)]
    orphans = unreachable_parts(package) - (unreachable_parts(original) if original else set())
    problems += [f"{name}: no relationship leads to it" for name in sorted(orphans)]
    problems += check_schemas(validator, package, original)
    if not package.strict:  # python-docx reads transitional documents only
        problems += check_python_docx(path)
    return problems


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n", 1)[0])
    parser.add_argument("files", nargs="+")
    parser.add_argument("--original", help="the file before it was changed (one FILE only)")
    parser.add_argument("--schemas", default=str(ooxml_schemas.default_schemas_dir()))
    parser.add_argument("--libreoffice", action="store_true",
                        help="also convert every file with LibreOffice")
    args = parser.parse_args(argv)
    if args.original and len(args.files) != 1:
        parser.error("--original goes with a single file")
    validator = ooxml_schemas.SchemaValidator(args.schemas)
    failures = 0
    try:
        results = {path: check_file(path, args.original, validator) for path in args.files}
        if args.libreoffice:
            for path, problem in office_render.conversion_failures(args.files).items():
                results[path].append(problem)
    finally:
        validator.close()
    for path, problems in results.items():
        for problem in problems:
            print(f"{path}: {problem}")
        failures += bool(problems)
        if not problems:
            print(f"{path}: ok")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
