#!/usr/bin/env python3
"""Prints the text of the first body of a FictionBook book, one paragraph a line, as a reader shows it.

Written apart from the reader's own loader, to check it on real books. The paragraph-like elements
(p, v, subtitle, text-author, and a date as in a poem) give one line each with all the text inside
them; the labels of the description ("date: ", an annotation's heading) are not the text's. A
paragraph inside a paragraph splits it in three. Text anywhere else (tables, for instance) is not shown. Every line is normalised:
soft hyphens removed, each run of characters below U+0021 made one space, no space at either end. Empty
lines are left out.

With --contents it prints instead the contents of every body: one line per title of a section (or a
poem, which counts as a section level) that stands inside at least one section, as its nesting level,
a tab, the body's index, a tab and the title's paragraphs joined by spaces. Levels are shifted so that
the lowest is 0.

usage: fb2_reference.py [--contents] BOOK
"""
import re
import sys
import xml.etree.ElementTree as ElementTree

PARAGRAPHS = {"p", "v", "subtitle", "text-author", "date"}


def local(name):
    return name.rsplit("}", 1)[-1] if isinstance(name, str) else ""


def normalise(text):
    return re.sub("[\x00-\x20]+", " ", text.replace("\u00ad", "")).strip(" ")


def paragraph(element, prefix, lines):
    """The lines of a paragraph-like element. A paragraph inside it (not expected in a book) ends the
    text before it; the text after it makes a paragraph of its own."""
    current = [prefix, element.text or ""]

    def gather(node):
        for child in node:
            if local(child.tag) in PARAGRAPHS:
                lines.append(normalise("".join(current)))
                current.clear()
                paragraph(child, "", lines)
            else:
                current.append(child.text or "")
                gather(child)
            current.append(child.tail or "")

    gather(element)
    lines.append(normalise("".join(current)))


def walk(element, lines):
    name = local(element.tag)
    if name in PARAGRAPHS:
        paragraph(element, "", lines)
        return
    for child in element:
        walk(child, lines)


SECTIONS = {"section", "poem"}


def contents(element, depth, body, entries):
    for child in element:
        name = local(child.tag)
        if name == "title" and depth > 0:
            lines = []
            for part in child:
                walk(part, lines)
            entries.append((depth, body, " ".join(line for line in lines if line)))
        contents(child, depth + (name in SECTIONS), body, entries)


def main():
    arguments = sys.argv[1:]
    listing = arguments[:1] == ["--contents"]
    if listing:
        arguments = arguments[1:]
    if len(arguments) != 1:
        sys.exit(__doc__.strip().splitlines()[-1])
    root = ElementTree.parse(arguments[0]).getroot()
    bodies = [e for e in root.iter() if local(e.tag) == "body"]
    if listing:
        entries = []
        for index, body in enumerate(bodies):
            contents(body, 0, index, entries)
        lowest = min((depth for depth, _, _ in entries), default=0)
        sys.stdout.write("".join(f"{depth - lowest}\t{body}\t{title}\n" for depth, body, title in entries))
        return
    lines = []
    if bodies:
        for child in bodies[0]:
            walk(child, lines)
    sys.stdout.write("".join(line + "\n" for line in lines if line))


if __name__ == "__main__":
    main()
