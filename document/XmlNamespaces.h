#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zelbo {

// The namespace bindings of an XML document as the parser walks it, turning
// the qualified names it reports ("l:href") into the form the loader looks
// names up by: the namespace URI, '|' and the local name, or the bare local
// name outside any namespace. Real FictionBook books use the "l:" and
// "xlink:" prefixes without declaring them; those read as bound to XLink,
// where a strict namespace-aware parse would give up on the whole book. Any
// other undeclared prefix leaves the name as it stands.
class XmlNamespaces {
public:
    // An element starts: takes the bindings its attributes declare, and gives
    // its resolved name and attributes (name, value pairs ending with a null,
    // without the namespace declarations). What it gives stays valid until
    // the next call.
    void startElement(const char* name, const char* const* attributes, const char*& resolvedName,
        const char**& resolvedAttributes);
    // An element ends: gives its resolved name, then drops its bindings.
    const char* endElement(const char* name);

private:
    struct Binding {
        std::string prefix; // empty for the default namespace
        std::string uri; // empty undeclares
        int depth;
    };

    // The URI a prefix is bound to; whether it is bound at all.
    bool lookup(std::string_view prefix, std::string_view& uri) const;
    // `qualified` resolved into `out`; unprefixed names take the default
    // namespace only when `useDefault` (elements, not attributes).
    void resolve(std::string_view qualified, bool useDefault, std::string& out) const;

    std::vector<Binding> m_bindings;
    int m_depth { 0 };
    std::string m_name;
    std::vector<std::string> m_attributeNames;
    std::vector<const char*> m_attributes;
};

}
