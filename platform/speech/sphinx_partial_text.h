#pragma once

#include <cstddef>
#include <string>
#include <vector>

// How the words of a segment that is still open may change from one partial to the next.
// The decoder's running hypothesis often flips between rival parses of words heard seconds
// ago; the caption rules read such a flip as new speech and would show the words twice. So
// only the last few shown words may be revised; older ones stay as they were shown.
namespace quillory::SphinxPartialText {

// Shown words that a later reading may still revise.
inline constexpr std::size_t revisableWords = 2;

// The words to show after `shown` when the decoder now reads `next`: `next` itself when it
// keeps all of `shown` but its last `revisableWords`; otherwise those older shown words,
// followed by what `next` has after its stretch that best matches them.
std::vector<std::string> revised(const std::vector<std::string>& shown,
                                 const std::vector<std::string>& next);

// The open segment's words to show when the decoder now reads `next`: `next` itself when the
// caption rules take the task's text with it as a revision of what was shown (the
// `committed` text of its earlier segments, then `shownOpen`), so a corrected word shows at
// once; otherwise `revised`.
std::vector<std::string> read(const std::string& committed,
                              const std::vector<std::string>& shownOpen,
                              const std::vector<std::string>& next);

// The segment's final text once a pause closed it: the final pass itself when the caption
// rules take it as a revision of `shownText` (the task's text as last shown, with the
// `committed` text of its earlier segments before it), else the final pass confined to the
// revisable tail as `revised` does.
std::string closed(const std::string& committed, const std::vector<std::string>& shownOpen,
                   const std::string& final);

}  // namespace quillory::SphinxPartialText
