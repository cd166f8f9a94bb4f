"""Validating package parts with xmllint against the transitional schemas."""

import os
import pathlib
import subprocess
import tempfile

import markup_compat
import ooxml_package

WML_CONTENT_TYPE_PREFIX = "application/vnd.openxmlformats-officedocument.wordprocessingml."
WML_EXTRA_CONTENT_TYPES = {"application/vnd.ms-word.stylesWithEffects+xml"}

# Schema sets by the kind of part; the paths are relative to the schemas folder. A set of
# several files is imported into one wrapper schema, so that the lax VML content of w:pict
# is checked as well.
SCHEMA_SETS = {
    "wordprocessingml": [
        ("http://schemas.openxmlformats.org/wordprocessingml/2006/main",
         "ISO-IEC29500-4_2016/wml.xsd"),
        ("urn:schemas-microsoft-com:vml", "ISO-IEC29500-4_2016/vml-main.xsd"),
        ("urn:schemas-microsoft-com:office:office",
         "ISO-IEC29500-4_2016/vml-officeDrawing.xsd"),
        ("urn:schemas-microsoft-com:office:word",
         "ISO-IEC29500-4_2016/vml-wordprocessingDrawing.xsd"),
    ],
    "relationships": [(None, "ecma/fouth-edition/opc-relationships.xsd")],
    "content-types": [(None, "ecma/fouth-edition/opc-contentTypes.xsd")],
    "extended-properties": [(None, "ISO-IEC29500-4_2016/shared-documentPropertiesExtended.xsd")],
    "theme": [(None, "ISO-IEC29500-4_2016/dml-main.xsd")],
}


def default_schemas_dir():
    """The repository's own schemas folder, unless INKVEIL_OOXML_SCHEMAS says otherwise."""
    override = os.environ.get("INKVEIL_OOXML_SCHEMAS")
    if override:
        return pathlib.Path(override)
    repository = pathlib.Path(__file__).resolve().parents[2]
    return repository / "tests" / "schemas"


def schema_kind(package, part_name):
    """The schema set a part is validated with, or None when there is none for it."""
    if part_name == ooxml_package.CONTENT_TYPES_PART:
        return "content-types"
    if ooxml_package.is_strict_xml(package.parts[part_name]):
        return None  # the set has no Strict schemas but those of the package, which are shared
    content_type = package.content_type_of(part_name) or ""
    if content_type == ooxml_package.RELS_CONTENT_TYPE:
        return "relationships"
    if (content_type.startswith(WML_CONTENT_TYPE_PREFIX) and content_type.endswith("+xml")) \
            or content_type in WML_EXTRA_CONTENT_TYPES:
        return "wordprocessingml"
    if content_type == "application/vnd.openxmlformats-officedocument.extended-properties+xml":
        return "extended-properties"
    if content_type == "application/vnd.openxmlformats-officedocument.theme+xml":
        return "theme"
    return None


class SchemaValidator:
    def __init__(self, schemas_dir):
        self.schemas_dir = pathlib.Path(schemas_dir)
        if not (self.schemas_dir / "ISO-IEC29500-4_2016" / "wml.xsd").is_file():
            raise FileNotFoundError(f"no OOXML schemas in {self.schemas_dir}")
        self._work = tempfile.TemporaryDirectory(prefix="ooxml-validate-")
        self._schema_files = {}

    def close(self):
        self._work.cleanup()

    def _schema_file(self, kind):
        if kind in self._schema_files:
            return self._schema_files[kind]
        entries = SCHEMA_SETS[kind]
        if len(entries) == 1:
            path = str(self.schemas_dir / entries[0][1])
        else:
            imports = "".join(
                f'  <xsd:import namespace="{namespace}" '
                f'schemaLocation="{(self.schemas_dir / location).as_uri()}"/>\n'
                for namespace, location in entries)
            path = os.path.join(self._work.name, f"{kind}.xsd")
            with open(path, "w", encoding="utf-8") as wrapper:
                wrapper.write('<?xml version="1.0" encoding="UTF-8"?>\n'
                              '<xsd:schema xmlns:xsd="http://www.w3.org/2001/XMLSchema">\n'
                              f"{imports}</xsd:schema>\n")
        self._schema_files[kind] = path
        return path

    def validate(self, parts_by_kind):
        """Validates {kind: {part name: xml bytes}}; returns a list of error texts."""
        errors = []
        for kind, parts in parts_by_kind.items():
            if parts:
                errors += self._validate_kind(kind, parts)
        return errors

    def _validate_kind(self, kind, parts):
        folder = tempfile.mkdtemp(dir=self._work.name)
        files = {}
        for number, (name, data) in enumerate(sorted(parts.items())):
            path = os.path.join(folder, f"part{number}.xml")
            try:
                reduced = markup_compat.reduce_bytes(data)
            except Exception as error:  # lxml reports malformed XML with its own types
                files[path] = (name, f"{name}: not well-formed XML ({error})")
                continue
            with open(path, "wb") as out:
                out.write(reduced)
            files[path] = (name, None)
        errors = [message for _, message in files.values() if message]
        to_check = [path for path, (_, message) in files.items() if message is None]
        if not to_check:
            return errors
        result = subprocess.run(
            ["xmllint", "--noout", "--nonet", "--schema", self._schema_file(kind), *to_check],
            capture_output=True, text=True, check=False)
        failed = set()
        for line in result.stderr.splitlines():
            for path, (name, _) in files.items():
                if line.startswith(path + ":"):
                    errors.append(f"{name}:{line[len(path) + 1:]}")
                    failed.add(path)
                elif line == f"{path} fails to validate":
                    failed.add(path)
            if "failed to compile" in line or line.startswith("Schemas parser error"):
                errors.append(f"schema {kind}: {line}")
        for path in to_check:
            if path in failed and not any(e.startswith(files[path][0] + ":") for e in errors):
                errors.append(f"{files[path][0]}: fails to validate")
        if result.returncode not in (0, 3) and not errors:
            errors.append(f"xmllint ({kind}) ended with {result.returncode}: {result.stderr}")
        return errors
