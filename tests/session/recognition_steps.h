#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "core/control/push_to_talk_key.h"
#include "tests/support/session/session_harness.h"

namespace quillory::testing {

// What the components report in a recognition scenario, each delivered on the main thread at
// once (the relay's hops run).

// Right Super, the default key, going down and up as the event tap reports it.
inline void pressKey(SessionHarness& h) {
  h.input.deliver(PushToTalkEvents::FlagsChanged{
      54, PushToTalkFlags::deviceRightCommand | PushToTalkFlags::command});
  h.run();
}
inline void releaseKey(SessionHarness& h) {
  h.input.deliver(PushToTalkEvents::FlagsChanged{54, 0});
  h.run();
}

inline void tavroLevel(SessionHarness& h, float level) {
  h.appAudio.onLevel(level);
  h.run();
}
inline void micLevel(SessionHarness& h, float level) {
  h.mic.onLevel(level);
  h.run();
}

inline void meActive(SessionHarness& h, bool live) {
  h.me->onActive(live);
  h.run();
}
inline void tavroActive(SessionHarness& h, bool live) {
  h.tavro->onActive(live);
  h.run();
}

// Key down; the user's task opens, hears speech-level audio and reports its first words.
inline void pressAndSpeak(SessionHarness& h, const std::string& partial) {
  pressKey(h);
  meActive(h, true);
  micLevel(h, 0.2f);
  h.me->onPartial(partial, 1);
  h.run();
}

// An always-on task opens and hears one utterance: its words, its final and its close.
inline void alwaysOnUtterance(SessionHarness& h, const std::string& text) {
  meActive(h, true);
  h.me->onPartial(text, 2);
  h.run();
  h.me->onFinal(text);
  h.me->onUtteranceEnded(0.1, true);
  h.run();
}

// The user's task ends as the real transcriber ends it after a final result with
// reopensAfterFinal off: the final, the close's end of utterance, then inactive.
inline void meFinalAndClose(SessionHarness& h, const std::string& text) {
  h.me->onFinal(text);
  h.me->onUtteranceEnded(0.1, true);
  h.me->onActive(false);
  h.run();
}

// The calls from `from` on that begin with one of the prefixes, in order.
inline std::vector<std::string> callsMatching(const SessionHarness& h, size_t from,
                                              const std::vector<std::string>& prefixes) {
  std::vector<std::string> out;
  for (const auto& call : h.callsSince(from)) {
    if (std::any_of(prefixes.begin(), prefixes.end(),
                    [&](const std::string& p) { return call.rfind(p, 0) == 0; })) {
      out.push_back(call);
    }
  }
  return out;
}

// The log lines from the first one equal to `first` on (all of them when it never came).
inline std::vector<std::string> logFrom(const SessionHarness& h, const std::string& first) {
  const auto lines = h.logLines();
  const auto at = std::find(lines.begin(), lines.end(), first);
  return std::vector<std::string>(at == lines.end() ? lines.begin() : at, lines.end());
}

// Whether `expected` appear in `lines` in this order (others may come between).
inline bool inOrder(const std::vector<std::string>& lines,
                    const std::vector<std::string>& expected) {
  auto at = lines.begin();
  for (const auto& line : expected) {
    at = std::find(at, lines.end(), line);
    if (at == lines.end()) return false;
    ++at;
  }
  return true;
}

}  // namespace quillory::testing
