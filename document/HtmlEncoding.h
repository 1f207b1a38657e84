#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zelbo {

// The bytes of a stand-alone HTML file as UTF-8 text. The encoding comes
// from, in order: `told` (a code page table row the user chose; -1 for
// automatic), a byte order mark (UTF-8, UTF-16 LE or BE), an XML
// declaration's encoding, a <meta charset> or <meta http-equiv=
// "Content-Type" content="...; charset=..."> in the first 1024 bytes, and
// last the detection plain text gets (so Russian windows-1251, KOI8-R and
// CP866 pages read right). A declared UTF-16 reads as UTF-8, as browsers
// read it: the declaration could only be read in bytes of ASCII. A name the
// code page table does not know is passed over. The decoding never fails:
// what does not decode becomes U+FFFD. `used`, when given, gets the row.
std::string htmlToUtf8(std::string_view bytes, std::int32_t told, std::int32_t* used);

// Whether the bytes open, past a byte order mark, white space and comments,
// with "<!DOCTYPE html" or "<html" (any case), or with an XML declaration
// followed by one of them (an XHTML file). A text that merely mentions
// <html> later on is not HTML.
bool looksLikeHtml(const unsigned char* bytes, std::size_t count);

}
