#include "engine/xml/prefixes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/engine_error.h"

namespace inkveil::engine {
namespace {

struct EngineNamespace {
    const char* Uri;
    const char* Prefix;
};

// Markup compatibility is not among them: its elements are told by their namespace (Word 2007
// wrote ve:, later versions mc:, some files declare both).
constexpr EngineNamespace kEngineNamespaces[] = {
    {"http://schemas.openxmlformats.org/wordprocessingml/2006/main", "w"},
    {"http://purl.oclc.org/ooxml/wordprocessingml/main", "w"},
    {"http://schemas.openxmlformats.org/officeDocument/2006/relationships", "r"},
    {"http://purl.oclc.org/ooxml/officeDocument/relationships", "r"},
    {"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing", "wp"},
    {"http://purl.oclc.org/ooxml/drawingml/wordprocessingDrawing", "wp"},
    {"http://schemas.openxmlformats.org/drawingml/2006/main", "a"},
    {"http://purl.oclc.org/ooxml/drawingml/main", "a"},
    {"http://schemas.openxmlformats.org/drawingml/2006/picture", "pic"},
    {"http://purl.oclc.org/ooxml/drawingml/picture", "pic"},
    {"http://schemas.microsoft.com/office/word/2010/wordprocessingShape", "wps"},
    {"http://schemas.microsoft.com/office/word/2010/wordprocessingGroup", "wpg"},
    {"urn:schemas-microsoft-com:vml", "v"},
    {"urn:schemas-microsoft-com:office:office", "o"},
    {"urn:schemas-microsoft-com:office:word", "w10"},
    {"http://schemas.openxmlformats.org/package/2006/relationships", ""},
    {"http://schemas.openxmlformats.org/package/2006/content-types", ""},
};

bool IsEnginePrefix(std::string_view prefix) {
    for (const EngineNamespace& known : kEngineNamespaces) {
        if (prefix == known.Prefix)
            return true;
    }
    return false;
}

// The prefix of a name, "" for none; "xmlns" declarations are told apart by DeclaredPrefix.
std::string_view PrefixOfName(std::string_view name) {
    const auto colon = name.find(':');
    return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
}

std::string_view LocalOfName(std::string_view name) {
    const auto colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The prefix an attribute declares ("" for the default namespace), or nothing.
std::optional<std::string_view> DeclaredPrefix(std::string_view name) {
    if (name == "xmlns")
        return std::string_view();
    if (name.substr(0, 6) == "xmlns:")
        return name.substr(6);
    return std::nullopt;
}

std::string Named(std::string_view prefix, std::string_view local) {
    std::string name;
    if (!prefix.empty()) {
        name.assign(prefix);
        name += ':';
    }
    name += local;
    return name;
}

std::string Declaration(std::string_view prefix) {
    return prefix.empty() ? std::string("xmlns") : "xmlns:" + std::string(prefix);
}

// Every element of the document, without recursion.
template <typename Visit>
void ForEachElement(pugi::xml_node root, Visit visit) {
    std::vector<pugi::xml_node> pending{root};
    while (!pending.empty()) {
        const pugi::xml_node node = pending.back();
        pending.pop_back();
        visit(node);
        for (pugi::xml_node child = node.last_child(); child; child = child.previous_sibling()) {
            if (child.type() == pugi::node_element)
                pending.push_back(child);
        }
    }
}

// Renames every element, attribute and declaration by the prefix map; a prefix it does not
// name stays.
template <typename Map>
void Rename(pugi::xml_node root, const Map& rename) {
    ForEachElement(root, [&](pugi::xml_node element) {
        const std::string_view name = element.name();
        if (const auto to = rename(PrefixOfName(name)))
            element.set_name(Named(*to, LocalOfName(name)).c_str());
        for (pugi::xml_attribute attribute : element.attributes()) {
            const std::string_view attributeName = attribute.name();
            if (const auto declared = DeclaredPrefix(attributeName)) {
                if (const auto to = rename(*declared))
                    attribute.set_name(Declaration(*to).c_str());
                continue;
            }
            const std::string_view prefix = PrefixOfName(attributeName);
            if (prefix.empty() || prefix == "xml")
                continue;  // no namespace, or the XML namespace itself
            if (const auto to = rename(prefix))
                attribute.set_name(Named(*to, LocalOfName(attributeName)).c_str());
        }
    });
}

}  // namespace

std::optional<std::string> EnginePrefixOf(const std::string& uri) {
    // Asked for every declaration of every part read: one hash lookup, not a walk of the table.
    static const auto* const byUri = [] {
        auto* map = new std::unordered_map<std::string_view, std::string_view>();
        for (const EngineNamespace& known : kEngineNamespaces)
            map->emplace(known.Uri, known.Prefix);  // the first of a namespace wins, as before
        return map;
    }();
    const auto found = byUri->find(uri);
    if (found == byUri->end())
        return std::nullopt;
    return std::string(found->second);
}

namespace {

// What the engine renames for a part's bindings (every prefix it declares -> its namespace).
struct Renaming {
    std::map<std::string, std::string> ToEngine, ToOwn;
    std::set<std::string> Taken;
    bool Identity = true;
};

// Refuses (through refuse) bindings that could not be written back as they were: one of the
// engine's namespaces bound to several prefixes.
template <typename Refuse>
Renaming PlanRenaming(const std::map<std::string, std::string>& bound, const Refuse& refuse) {
    Renaming plan;
    // Most parts bind each namespace the engine knows to the engine's prefix and no other
    // namespace to one of the engine's prefixes: every prefix is then its own, and the maps
    // below would only say so.
    const bool ownEverywhere = std::all_of(bound.begin(), bound.end(), [](const auto& binding) {
        const auto known = EnginePrefixOf(binding.second);
        return known ? *known == binding.first : !IsEnginePrefix(binding.first);
    });
    if (ownEverywhere)
        return plan;

    // The engine's prefix for each of the part's: the namespace's when the engine knows it; a
    // fresh one when the part binds one of the engine's prefixes to a namespace it does not
    // know; its own otherwise. The default namespace is the engine's for package parts only.
    bool defaultTaken = false;
    for (const auto& [prefix, uri] : bound) {
        const auto known = EnginePrefixOf(uri);
        defaultTaken = defaultTaken || (known && known->empty() && !prefix.empty());
    }
    for (const auto& [prefix, uri] : bound)
        plan.Taken.insert(prefix);
    const auto fresh = [&](const std::string& base) {
        for (int n = 1;; ++n) {
            std::string candidate = (base.empty() ? "ns" : base) + "_" + std::to_string(n);
            if (!plan.Taken.contains(candidate) && !IsEnginePrefix(candidate)) {
                plan.Taken.insert(candidate);
                return candidate;
            }
        }
    };
    for (const auto& [prefix, uri] : bound) {
        if (const auto known = EnginePrefixOf(uri)) {
            plan.ToEngine[prefix] = *known;
        } else if (IsEnginePrefix(prefix) && (!prefix.empty() || defaultTaken)) {
            plan.ToEngine[prefix] = fresh(prefix);
        } else {
            plan.ToEngine[prefix] = prefix;
        }
    }
    for (const auto& [own, engine] : plan.ToEngine) {
        if (!plan.ToOwn.emplace(engine, own).second) {
            refuse("“" + plan.ToOwn[engine] + "”与“" + own + "”代表同一个命名空间");
        }
        plan.Identity = plan.Identity && own == engine;
    }
    return plan;
}

[[noreturn]] void RefusePrefixes(const std::string& partName, const std::string& what) {
    throw EngineError("文档部件 /" + partName + " 的 XML 命名空间前缀" + what +
                      "，内置引擎无法安全处理。");
}

}  // namespace

namespace {

thread_local KnownDeclarations* knownDeclarations = nullptr;

bool KnownAsOwn(const Declarations& declared) {
    return knownDeclarations != nullptr && knownDeclarations->Contains(declared);
}

void RememberOwn(const Declarations& declared) {
    if (knownDeclarations != nullptr)
        knownDeclarations->Add(declared);
}

// The declarations as one binding per prefix; refuses a prefix bound to several namespaces,
// and a declaration whose prefix holds a colon ("xmlns:a:b" declares none: a name under it
// could only be written back with two colons, which no reader takes).
template <typename Refuse>
std::map<std::string, std::string> Bindings(const Declarations& declared, const Refuse& refuse) {
    std::map<std::string, std::string> bound;  // prefix -> namespace
    for (const auto& [prefix, uri] : declared) {
        if (prefix.find(':') != std::string_view::npos)
            refuse("声明中含有冒号，不是有效的前缀");
        const auto [at, added] = bound.emplace(std::string(prefix), std::string(uri));
        if (!added && at->second != uri)
            refuse("“" + at->first + "”在不同位置代表不同的命名空间");
    }
    return bound;
}

}  // namespace

bool KnownDeclarations::Contains(const Declarations& declared) const {
    return std::any_of(sets_.begin(), sets_.end(), [&](const auto& own) {
        return std::equal(declared.begin(), declared.end(), own.begin(), own.end(),
                          [](const auto& found, const auto& known) {
                              return found.first == known.first && found.second == known.second;
                          });
    });
}

void KnownDeclarations::Add(const Declarations& declared) {
    sets_[next_].assign(declared.begin(), declared.end());
    next_ = (next_ + 1) % sets_.size();
}

KnownDeclarationsScope::KnownDeclarationsScope(KnownDeclarations& known)
    : previous_(knownDeclarations) {
    knownDeclarations = &known;
}

KnownDeclarationsScope::~KnownDeclarationsScope() {
    knownDeclarations = previous_;
}

void CheckPrefixBindings(const Declarations& declared, const std::string& partName) {
    if (KnownAsOwn(declared))
        return;
    const auto refuse = [&](const std::string& what) { RefusePrefixes(partName, what); };
    const Renaming plan = PlanRenaming(Bindings(declared, refuse), refuse);
    if (plan.Identity)
        RememberOwn(declared);
}

bool PrefixesAreOwn(const Declarations& declared) {
    if (KnownAsOwn(declared))
        return true;
    bool refused = false;
    const auto refuse = [&](const std::string&) { refused = true; };
    const std::map<std::string, std::string> bound = Bindings(declared, refuse);
    if (refused)
        return false;
    const Renaming plan = PlanRenaming(bound, refuse);
    if (refused || !plan.Identity)
        return false;
    RememberOwn(declared);
    return true;
}

void PrefixMapping::Normalize(pugi::xml_document& document, const std::string& partName,
                              bool declarationsBeyondRoot) {
    const pugi::xml_node root = document.document_element();
    Declarations declared;
    declared.reserve(32);  // a Word part's root declares up to thirty namespaces
    const auto collect = [&](pugi::xml_node element) {
        for (pugi::xml_attribute attribute = element.first_attribute(); attribute;
             attribute = attribute.next_attribute()) {
            const char* name = attribute.name();
            if (!BeginsWithXmlns(name))
                continue;
            if (const auto prefix = DeclaredPrefix(name))
                declared.emplace_back(*prefix, attribute.value());
        }
    };
    if (declarationsBeyondRoot) {
        ForEachElement(root, collect);
    } else {
        collect(root);
    }
    if (KnownAsOwn(declared))
        return;
    const auto refuse = [&](const std::string& what) { RefusePrefixes(partName, what); };
    Renaming plan = PlanRenaming(Bindings(declared, refuse), refuse);
    if (plan.Identity)
        RememberOwn(declared);
    if (plan.Identity)
        return;
    const auto& toEngine = plan.ToEngine;
    Rename(root, [&](std::string_view prefix) -> std::optional<std::string> {
        const auto found = toEngine.find(std::string(prefix));
        if (found == toEngine.end() || found->second == prefix)
            return std::nullopt;
        return found->second;
    });
    toOwn_ = std::move(plan.ToOwn);
    toEngine_ = std::move(plan.ToEngine);
    ownPrefixes_ = std::move(plan.Taken);
}

std::string PrefixMapping::EnginePrefix(const std::string& own) const {
    const auto found = toEngine_.find(own);
    return found == toEngine_.end() ? own : found->second;
}

void PrefixMapping::Restore(pugi::xml_document& copy) const {
    // A prefix the engine declared since keeps its name unless the part uses that name.
    std::map<std::string, std::string> added;
    std::set<std::string> used = ownPrefixes_;
    for (const auto& [engine, own] : toOwn_)
        used.insert(engine);
    Rename(copy.document_element(), [&](std::string_view prefix) -> std::optional<std::string> {
        const std::string key(prefix);
        if (const auto found = toOwn_.find(key); found != toOwn_.end()) {
            if (found->second == prefix)
                return std::nullopt;
            return found->second;
        }
        if (prefix.empty() || !ownPrefixes_.contains(key))
            return std::nullopt;
        auto& name = added[key];
        for (int n = 1; name.empty(); ++n) {
            std::string candidate = key + "_" + std::to_string(n);
            if (!used.contains(candidate)) {
                used.insert(candidate);
                name = candidate;
            }
        }
        return name;
    });
}

}  // namespace inkveil::engine
