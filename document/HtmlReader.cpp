// readHtml: the HTML5 parser's memory, its input and the walk of its tree.

#include "document/HtmlReader.h"

#include "document/HtmlNestingGuard.h"
#include "document/HtmlTagReader.h"
#include "platform/PrivateHeap.h"

#include <gumbo.h>

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <string>
#include <vector>

namespace zelbo {

namespace {

// The parser's memory: blocks of a private heap, counted with what the heap
// and the system allocator spend on each, up to a limit. The parser never
// checks what its allocator returns, so a refused block leaves it by a long
// jump back to where it was called, and the heap, which holds its whole
// tree, is dropped in one step. Its own destroy function is never called: it
// frees the tree by recursion, as deep as the tree.
//
// The parser asks for memory at every tag it reads, which also serves to
// give it a deadline: should a text still make it walk deep stacks over and
// over (the nesting guard is a model of its tree builder, not the builder),
// it is stopped the same way after many times the time any page takes.
class ParserMemory {
public:
    ParserMemory(std::size_t limit, std::chrono::steady_clock::duration time)
        : m_limit(limit)
        , m_deadline(std::chrono::steady_clock::now() + time)
    {
    }

    static void* allocate(void* data, std::size_t bytes)
    {
        auto& memory = *static_cast<ParserMemory*>(data);
        const std::size_t cost = bytes + BlockOverhead;
        const bool late
            = ++memory.m_calls % CallsPerClockLook == 0 && std::chrono::steady_clock::now() > memory.m_deadline;
        void* block = !late && cost <= memory.m_limit - std::min(memory.m_limit, memory.m_used)
            ? memory.m_heap.tryAllocate(bytes)
            : nullptr;
        if (!block) {
            memory.m_refused = true;
            std::longjmp(memory.m_return, 1);
        }
        memory.m_used += cost;
        return block;
    }

    static void deallocate(void* data, void* block)
    {
        if (!block)
            return;
        auto& memory = *static_cast<ParserMemory*>(data);
        memory.m_used -= std::min(memory.m_used, memory.m_heap.blockSize(block) + BlockOverhead);
        memory.m_heap.free(block);
    }

    // The parse; null when it was refused memory (refused() tells) or gave
    // no tree. Nothing of C++ with a destructor lives between the jump and
    // its target.
    GumboOutput* parse(const GumboOptions& options, std::string_view text)
    {
        if (setjmp(m_return) != 0)
            return nullptr;
        return gumbo_parse_with_options(&options, text.data(), text.size());
    }

    bool refused() const { return m_refused; }

private:
    // The heap's header and the system allocator's own, per block.
    static constexpr std::size_t BlockOverhead = 48;
    static constexpr std::size_t CallsPerClockLook = 4096;

    PrivateHeap m_heap;
    std::size_t m_limit;
    std::chrono::steady_clock::time_point m_deadline;
    std::size_t m_calls { 0 };
    std::size_t m_used { 0 };
    bool m_refused { false };
    std::jmp_buf m_return;
};

// How a reading names what it gives.
struct Naming {
    // Element names of the HTML namespace in lower case, foreign ones and
    // their attributes as written; otherwise everything as written.
    bool html { true };
    // Elements whose names lack it are walked through unnamed; it is taken
    // off the others.
    std::string_view prefix;
};

std::string_view nameFromTag(GumboStringPiece tag)
{
    if (!tag.data || tag.length == 0)
        return {};
    gumbo_tag_from_original_text(&tag);
    return { tag.data, tag.length };
}

std::size_t countNodes(const GumboNode* root, std::size_t limit)
{
    std::size_t count = 0;
    std::vector<const GumboNode*> pending { root };
    while (!pending.empty() && count <= limit) {
        const GumboNode* node = pending.back();
        pending.pop_back();
        ++count;
        if (node->type == GUMBO_NODE_DOCUMENT || node->type == GUMBO_NODE_ELEMENT
            || node->type == GUMBO_NODE_TEMPLATE) {
            const GumboVector& children
                = node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
            for (unsigned i = 0; i < children.length; ++i)
                pending.push_back(static_cast<const GumboNode*>(children.data[i]));
        }
    }
    return count;
}

// Gives the events of a tree, depth first, with a stack of its own.
class TreeWalker {
public:
    TreeWalker(MarkupEvents& events, const Naming& naming, std::size_t maxDepth)
        : m_events(events)
        , m_naming(naming)
        , m_maxDepth(maxDepth)
    {
    }

    void walk(const GumboNode* root);

private:
    struct Frame {
        const GumboNode* node;
        unsigned next; // the child to visit next
        bool given; // its start was given, its end is owed
    };

    // The element's name as given, into `out`; false for an element that
    // is walked through unnamed.
    bool elementName(const GumboElement& element, std::string& out) const;
    void giveStart(const GumboElement& element, const std::string& name);

    MarkupEvents& m_events;
    const Naming& m_naming;
    std::size_t m_maxDepth;
    std::vector<Frame> m_frames;
    // The names of the open elements given, by depth.
    std::vector<std::string> m_names;
    std::size_t m_depth { 0 };
    std::vector<std::string> m_attributeNames;
    std::vector<const char*> m_attributes;
    std::string m_name;
};

bool TreeWalker::elementName(const GumboElement& element, std::string& out) const
{
    const bool foreign = element.tag_namespace != GUMBO_NAMESPACE_HTML;
    std::string_view written = nameFromTag(element.original_tag);
    if (!m_naming.html) {
        if (!written.starts_with(m_naming.prefix) || written.size() == m_naming.prefix.size())
            return false;
        out.assign(written.substr(m_naming.prefix.size()));
        return true;
    }
    if (foreign && !written.empty()) {
        out.assign(written);
        return true;
    }
    if (element.tag != GUMBO_TAG_UNKNOWN) {
        // Elements the builder made itself (html, tbody) have no tag of
        // their own in the source.
        out.assign(gumbo_normalized_tagname(element.tag));
        return !out.empty();
    }
    if (written.empty())
        return false;
    out.assign(written);
    if (!foreign)
        std::transform(out.begin(), out.end(), out.begin(), asciiLower);
    return true;
}

void TreeWalker::giveStart(const GumboElement& element, const std::string& name)
{
    const bool asWritten = !m_naming.html || element.tag_namespace != GUMBO_NAMESPACE_HTML;
    const unsigned count = element.attributes.length;
    if (m_attributeNames.size() < count)
        m_attributeNames.resize(count);
    m_attributes.clear();
    for (unsigned i = 0; i < count; ++i) {
        const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
        std::string& attributeName = m_attributeNames[i];
        if (asWritten && attribute->original_name.data && attribute->original_name.length > 0)
            attributeName.assign(attribute->original_name.data, attribute->original_name.length);
        else
            attributeName.assign(attribute->name);
        m_attributes.push_back(attributeName.c_str());
        m_attributes.push_back(attribute->value);
    }
    m_attributes.push_back(nullptr);
    m_events.startElement(name.c_str(), m_attributes.data());
}

void TreeWalker::walk(const GumboNode* root)
{
    m_frames.push_back(Frame { root, 0, false });
    while (!m_frames.empty()) {
        Frame& frame = m_frames.back();
        const GumboNode* node = frame.node;
        const GumboVector* children = nullptr;
        if (node->type == GUMBO_NODE_DOCUMENT)
            children = &node->v.document.children;
        else if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE)
            children = &node->v.element.children;
        if (children && frame.next < children->length) {
            const auto* child = static_cast<const GumboNode*>(children->data[frame.next++]);
            switch (child->type) {
            case GUMBO_NODE_TEXT:
            case GUMBO_NODE_WHITESPACE:
            case GUMBO_NODE_CDATA:
                if (child->v.text.text && *child->v.text.text)
                    m_events.characterData(child->v.text.text);
                break;
            case GUMBO_NODE_ELEMENT:
            case GUMBO_NODE_TEMPLATE: {
                // Past the deepest element kept, tags are dropped and their
                // text goes to that element.
                bool given = false;
                if (m_depth < m_maxDepth && elementName(child->v.element, m_name)) {
                    if (m_names.size() <= m_depth)
                        m_names.resize(m_depth + 1);
                    m_names[m_depth].swap(m_name);
                    giveStart(child->v.element, m_names[m_depth]);
                    ++m_depth;
                    given = true;
                }
                m_frames.push_back(Frame { child, 0, given });
                break;
            }
            default:
                break; // comments and the doctype give nothing
            }
            continue;
        }
        if (frame.given) {
            --m_depth;
            m_events.endElement(m_names[m_depth].c_str());
        }
        m_frames.pop_back();
    }
}

HtmlReadResult readMarkup(
    std::string_view text, MarkupEvents& events, const HtmlReadLimits& limits, const Naming& naming)
{
    if (text.size() > limits.maxBytes)
        return HtmlReadResult::TooLarge;
    std::string bounded;
    const std::string_view input = boundHtmlNesting(text, limits.maxDepth, bounded);

    constexpr std::size_t MemoryPerByte = 24;
    constexpr std::size_t MemoryFloor = std::size_t { 64 } << 20;
    // The parser reads tens of megabytes a second.
    const auto time = std::chrono::seconds(10) + std::chrono::seconds(2) * (input.size() >> 20);
    ParserMemory memory(std::min(limits.maxMemory, std::max(MemoryFloor, MemoryPerByte * input.size())), time);
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = &ParserMemory::allocate;
    options.deallocator = &ParserMemory::deallocate;
    options.userdata = &memory;
    // Each error the parser keeps holds a copy of its stack of open
    // elements: tag soup would fill memory with them.
    options.max_errors = 0;
    const GumboOutput* output = memory.parse(options, input);
    if (!output)
        return memory.refused() ? HtmlReadResult::TooLarge : HtmlReadResult::Failed;
    if (!output->document)
        return HtmlReadResult::Failed;
    if (countNodes(output->document, limits.maxNodes) > limits.maxNodes)
        return HtmlReadResult::TooLarge;
    TreeWalker(events, naming, limits.maxDepth).walk(output->document);
    return HtmlReadResult::Read;
}

}

HtmlReadResult readHtml(std::string_view text, MarkupEvents& events, const HtmlReadLimits& limits)
{
    return readMarkup(text, events, limits, Naming {});
}

HtmlReadResult readPrefixedMarkup(
    std::string_view text, std::string_view prefix, MarkupEvents& events, const HtmlReadLimits& limits)
{
    return readMarkup(text, events, limits, Naming { false, prefix });
}

}
