/*
 * Runs a queue on one worker thread that shares a State with the queue object. Callers add work or
 * timers under the State's mutex and wake the worker, whose loop in run() prefers posted work,
 * then checks for stopping, then fires or waits for the earliest timer. User work and its captures
 * are run and released with the mutex unlocked, so they can call back into the queue. The State
 * outlives the queue object when the queue is destroyed from its own work.
 */
#include "runtime/thread_serial_queue.h"

#include "runtime/cancellable_work.h"

#include <pthread.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace quillory {

namespace {

using SteadyTime = std::chrono::steady_clock::time_point;

struct Timer final : CancellableWork {
  using CancellableWork::CancellableWork;
  std::chrono::steady_clock::duration interval{};
};
}  // namespace

// stopping asks the worker to end but still lets work in; exited means that the loop is over and
// nothing added would run. Both are guarded by mutex.
struct ThreadSerialQueue::State {
  std::string label;
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> work;
  std::map<std::pair<SteadyTime, uint64_t>, std::shared_ptr<Timer>> timers;
  uint64_t nextTimerSequence = 0;
  bool stopping = false;
  bool exited = false;

  void run();
};

namespace {
thread_local const void* currentQueue = nullptr;
}

void ThreadSerialQueue::State::run() {
  currentQueue = this;
  // Linux refuses a name longer than 15 characters plus the terminator, so a longer label is cut
  // rather than lost.
  pthread_setname_np(pthread_self(), label.substr(0, 15).c_str());

  std::unique_lock lock(mutex);
  for (;;) {
    if (!work.empty()) {
      auto next = std::move(work.front());
      work.pop_front();
      lock.unlock();
      next();
      next = nullptr;  // captures die outside the lock, on this thread
      lock.lock();
      continue;
    }
    // Tested once the work list is empty, so posted work, and what it posts in turn, runs before
    // the thread ends.
    if (stopping) break;
    if (timers.empty()) {
      // No predicate is needed: after any wakeup, spurious or not, the loop checks everything
      // again.
      wake.wait(lock);
      continue;
    }
    auto first = timers.begin();
    SteadyTime due = first->first.first;
    if (due > std::chrono::steady_clock::now()) {
      wake.wait_until(lock, due);
      continue;
    }
    auto timer = std::move(first->second);
    timers.erase(first);
    lock.unlock();
    if (auto fire = timer->workIfLive()) (*fire)();
    lock.lock();
    if (timer->workIfLive() && !stopping) {
      // A late tick is not made up for: the next one comes a whole interval after now.
      SteadyTime next = due + timer->interval;
      auto now = std::chrono::steady_clock::now();
      // With a 1 s interval and a tick due at 10.0, a handler done at 10.3 gets its next tick at
      // 11.0; one done at 12.4 gets it at 13.4.
      if (next <= now) next = now + timer->interval;
      timers.emplace(std::pair{next, nextTimerSequence++}, std::move(timer));
    }
    // Still set only if the timer was not put back, as the move above empties it.
    if (timer) {
      // What a finished timer's work holds may post here as it goes.
      lock.unlock();
      timer = nullptr;
      lock.lock();
    }
  }
  // Set under the same lock that saw the work list empty, so no work can slip in between and be
  // forgotten.
  exited = true;
  auto leftover = std::move(timers);
  timers.clear();
  lock.unlock();
  leftover.clear();  // outside the lock, for the same reason
  // Cleared last, so that destructors of the leftover timers still count as running on the queue.
  currentQueue = nullptr;
}

ThreadSerialQueue::ThreadSerialQueue(std::string label) : state_(std::make_shared<State>()) {
  state_->label = std::move(label);
  // The thread keeps the state alive, so a queue released by its own work can still finish.
  thread_ = std::thread([state = state_] { state->run(); });
}

ThreadSerialQueue::~ThreadSerialQueue() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  state_->wake.notify_all();
  // A thread cannot join itself; when its own work destroys the queue, the worker is detached and
  // finishes alone.
  if (isCurrent()) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

const std::string& ThreadSerialQueue::label() const {
  return state_->label;
}

void ThreadSerialQueue::async(std::function<void()> work) {
  // Woken under the lock: once it is released the work may run and release this queue.
  std::lock_guard lock(state_->mutex);
  if (state_->exited) return;
  state_->work.push_back(std::move(work));
  state_->wake.notify_one();
}

void ThreadSerialQueue::sync(const std::function<void()>& work) {
  if (isCurrent()) {
    throw std::logic_error("sync on serial queue \"" + state_->label +
                           "\" from its own thread would deadlock");
  }
  std::mutex doneMutex;
  std::condition_variable doneSignal;
  bool done = false;
  std::exception_ptr failure;
  {
    std::lock_guard lock(state_->mutex);
    // Work added now would never run, and the caller would wait forever.
    if (state_->exited) {
      throw std::logic_error("serial queue \"" + state_->label + "\" has stopped");
    }
    // Capturing by reference works because this call does not return until the work has set done.
    state_->work.push_back([&] {
      try {
        work();
      } catch (...) {
        failure = std::current_exception();
      }
      // Notified while holding doneMutex, so the caller cannot wake and destroy these locals
      // before notify_one is finished.
      std::lock_guard doneLock(doneMutex);
      done = true;
      doneSignal.notify_one();
    });
    state_->wake.notify_one();
  }
  std::unique_lock doneLock(doneMutex);
  doneSignal.wait(doneLock, [&] { return done; });
  if (failure) std::rethrow_exception(failure);
}

CancelHandle ThreadSerialQueue::repeating(double interval, std::function<void()> work) {
  if (!(interval > 0) || !std::isfinite(interval)) {
    throw std::invalid_argument("repeating timer needs a positive interval");
  }
  auto timer = std::make_shared<Timer>(std::move(work));
  timer->interval = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(interval));
  {
    std::lock_guard lock(state_->mutex);
    // On a stopping queue the caller still gets a handle, but the timer is not stored and never
    // fires.
    if (!state_->exited && !state_->stopping) {
      auto due = std::chrono::steady_clock::now() + timer->interval;
      state_->timers.emplace(std::pair{due, state_->nextTimerSequence++}, timer);
    }
    // The worker may be waiting for a later timer and has to work out its wait again.
    state_->wake.notify_one();
  }
  return timer;
}

bool ThreadSerialQueue::isCurrent() const {
  return currentQueue == state_.get();
}

}  // namespace quillory
