/*
 * Splits the quit path's three calls between the session's two halves: isCapturing reads the
 * state, the others go to the operations.
 */
#pragma once

#include "session/session_operations.h"
#include "session/session_state.h"
#include "ui/application/app_termination.h"

namespace quillory {

// The session model as the quit path sees it.
class SessionQuitAdapter final : public QuitSession {
 public:
  SessionQuitAdapter(const SessionState& state, SessionOperations& operations)
      : state_(state), operations_(operations) {}

  bool isCapturing() const override { return state_.isCapturing(); }
  void stop(std::function<void()> done) override { operations_.stop(std::move(done)); }
  void finishOpenTranscript() override { operations_.finishOpenTranscript(); }

 private:
  // Neither object is owned, so both must outlive the adapter.
  const SessionState& state_;
  SessionOperations& operations_;
};

}  // namespace quillory
