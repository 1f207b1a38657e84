/*
 * Turns the qualified names the parser reports into "uri|local" form, keeping a stack of prefix
 * bindings tagged with the depth of the element that declared them. startElement pushes an
 * element's declarations before resolving its name and other attributes into buffers reused on
 * every call. endElement resolves the name before popping that depth's bindings, so the element's
 * own declarations still apply to its closing tag. Starts and ends must pair as the elements nest.
 */
#include "document/XmlNamespaces.h"

#include "document/StyleTable.h"

namespace zelbo {

namespace {

constexpr std::string_view XmlUri = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view DeclarationPrefix = "xmlns:";

}

bool XmlNamespaces::lookup(std::string_view prefix, std::string_view& uri) const
{
    // Searching from the back finds the innermost binding first, so a nested redeclaration shadows
    // an outer one.
    for (auto it = m_bindings.rbegin(); it != m_bindings.rend(); ++it) {
        if (it->prefix == prefix) {
            uri = it->uri;
            return true;
        }
    }
    // These fallbacks apply only when no declared binding for the prefix exists.
    if (prefix == "xml") {
        uri = XmlUri;
        return true;
    }
    if (prefix == "l" || prefix == "xlink") {
        uri = XLinkNamespace;
        return true;
    }
    return false;
}

void XmlNamespaces::resolve(std::string_view qualified, bool useDefault, std::string& out) const
{
    out.clear();
    const auto colon = qualified.find(':');
    std::string_view prefix;
    std::string_view local = qualified;
    if (colon != std::string_view::npos) {
        prefix = qualified.substr(0, colon);
        local = qualified.substr(colon + 1);
    } else if (!useDefault) {
        out.assign(qualified);
        return;
    }
    std::string_view uri;
    // An unbound prefix keeps the whole name: "foo:bar" stays "foo:bar".
    if (!lookup(prefix, uri)) {
        out.assign(qualified);
        return;
    }
    // An empty URI, from xmlns="", gives the bare local name.
    if (!uri.empty()) {
        out.assign(uri);
        out += '|';
    }
    out += local;
}

void XmlNamespaces::startElement(const char* name, const char* const* attributes, const char*& resolvedName,
    const char**& resolvedAttributes)
{
    ++m_depth;
    std::size_t count = 0;
    for (const char* const* a = attributes; a && a[0]; a += 2) {
        std::string_view attribute(a[0]);
        if (attribute == "xmlns")
            m_bindings.push_back({ std::string(), a[1], m_depth });
        else if (attribute.starts_with(DeclarationPrefix))
            m_bindings.push_back({ std::string(attribute.substr(DeclarationPrefix.size())), a[1], m_depth });
        else
            ++count;
    }
    resolve(name, true, m_name);
    resolvedName = m_name.c_str();

    // The buffer only grows; each string is reassigned in place, and m_attributes points into
    // them.
    if (m_attributeNames.size() < count)
        m_attributeNames.resize(count);
    m_attributes.clear();
    std::size_t i = 0;
    for (const char* const* a = attributes; a && a[0]; a += 2) {
        std::string_view attribute(a[0]);
        if (attribute == "xmlns" || attribute.starts_with(DeclarationPrefix))
            continue;
        resolve(attribute, false, m_attributeNames[i]);
        m_attributes.push_back(m_attributeNames[i].c_str());
        m_attributes.push_back(a[1]);
        ++i;
    }
    m_attributes.push_back(nullptr);
    resolvedAttributes = m_attributes.data();
}

const char* XmlNamespaces::endElement(const char* name)
{
    resolve(name, true, m_name);
    // Bindings are popped before the depth drops, matching the depth they were pushed at.
    while (!m_bindings.empty() && m_bindings.back().depth == m_depth)
        m_bindings.pop_back();
    --m_depth;
    return m_name.c_str();
}

}
