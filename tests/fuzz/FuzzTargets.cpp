/*
 * The table of every fuzz target, each with its name, its entry function and the corpus folders
 * that seed it; fuzzTargets returns it as a span. The hand-over target is listed only when the
 * build defines ZELBO_FUZZ_WITH_QT.
 */
#include "tests/fuzz/FuzzTargets.h"

#include <array>

namespace zelbo::fuzz {

namespace {

constexpr FuzzTarget Targets[] = {
    { "zip", fuzzZip, "zip" },
    { "palmdoc", fuzzPalmDoc, "pdb" },
    { "epub", fuzzEpubPackage, "epub" },
    { "text", fuzzText, "txt" },
    { "fictionbook", fuzzFictionBook, "fb2" },
    { "html", fuzzHtml, "fb2" },
    { "pages", fuzzPages, "fb2" },
    { "taps", fuzzTaps, "fb2" },
    { "encodings", fuzzEncodings, "txt" },
    { "filestate", fuzzFileState, "" },
    { "styletable", fuzzStyleTable, "" },
    { "keymap", fuzzKeyMap, "" },
    { "dicq", fuzzDicq, "dict" },
    { "dictsources", fuzzDictionarySources, "" },
    { "css", fuzzCss, "" },
#ifdef ZELBO_FUZZ_WITH_QT
    { "handover", fuzzHandOver, "" },
#endif
};

}

std::span<const FuzzTarget> fuzzTargets()
{
    return Targets;
}

}
