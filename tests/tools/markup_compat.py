"""Markup Compatibility processing as a reader without any extension would do it.

Each mc:AlternateContent becomes the content of its mc:Fallback (or nothing), and the
elements and attributes of the namespaces that mc:Ignorable lists are dropped, so that
what remains can be validated against the transitional schemas.
"""

from lxml import etree

MC_NS = "http://schemas.openxmlformats.org/markup-compatibility/2006"
_MC_ATTRIBUTES = {f"{{{MC_NS}}}{name}" for name in ("Ignorable", "ProcessContent",
                                                    "MustUnderstand", "PreserveElements",
                                                    "PreserveAttributes")}


def _namespace(tag):
    return tag[1:].split("}", 1)[0] if tag.startswith("{") else ""


def _prefixed_set(element, attribute):
    """The namespaces named by the prefixes in an mc attribute of an element."""
    value = element.get(f"{{{MC_NS}}}{attribute}")
    if not value:
        return set()
    return {element.nsmap.get(prefix) for prefix in value.split()} - {None}


def _process_content_names(element):
    """Qualified names ({ns}local, or {ns}* for all) whose children are kept when ignored."""
    value = element.get(f"{{{MC_NS}}}ProcessContent")
    names = set()
    for item in (value or "").split():
        prefix, _, local = item.partition(":")
        namespace = element.nsmap.get(prefix)
        if namespace:
            names.add(f"{{{namespace}}}{local}")
    return names


def reduce_tree(root):
    """Reduces the element tree in place and returns its (possibly new) root."""
    _reduce(root, frozenset(), frozenset())
    return root


def _replace_with_children(element, children):
    parent = element.getparent()
    index = parent.index(element)
    tail = element.tail
    parent.remove(element)
    for offset, child in enumerate(children):
        parent.insert(index + offset, child)
    if tail:
        if children:
            last = children[-1]
            last.tail = (last.tail or "") + tail
        elif index > 0:
            previous = parent[index - 1]
            previous.tail = (previous.tail or "") + tail
        else:
            parent.text = (parent.text or "") + tail


def _reduce(element, ignorable, process_content):
    ignorable = ignorable | _prefixed_set(element, "Ignorable")
    process_content = process_content | _process_content_names(element)
    for name in list(element.attrib):
        if name in _MC_ATTRIBUTES or _namespace(name) in ignorable:
            del element.attrib[name]
    index = 0
    while index < len(element):
        child = element[index]
        if not isinstance(child.tag, str):
            index += 1  # comments and processing instructions stay
        elif child.tag == f"{{{MC_NS}}}AlternateContent":
            # The chosen content takes the place of the block and is looked at again.
            fallback = child.find(f"{{{MC_NS}}}Fallback")
            _replace_with_children(child, list(fallback) if fallback is not None else [])
        elif _namespace(child.tag) in ignorable:
            wildcard = "{" + _namespace(child.tag) + "}*"
            keep = child.tag in process_content or wildcard in process_content
            _replace_with_children(child, list(child) if keep else [])
        else:
            _reduce(child, ignorable, process_content)
            index += 1


def reduce_bytes(data):
    parser = etree.XMLParser(remove_blank_text=False, resolve_entities=False, huge_tree=True)
    root = etree.fromstring(data, parser)
    return etree.tostring(reduce_tree(root), xml_declaration=True, encoding="UTF-8",
                          standalone=True)
