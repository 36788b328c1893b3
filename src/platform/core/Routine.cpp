#include "platform/core/Routine.h"

#include <algorithm>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/ContentError.h"
#include "platform/core/Log.h"

namespace miro {

namespace {
// Waits compare game times that are sums of float frame deltas; a slack of a microsecond keeps
// twelve frames of 1/60 s equal to 0.2 s.
constexpr double kTimeSlack = 1e-6;

detail::RoutineState& RootOf(Routine::Handle h) {
  return *h.promise().root;
}

void Suspend(Routine::Handle h, detail::RoutineState::WaitKind kind) {
  detail::RoutineState& root = RootOf(h);
  root.leaf = h;
  root.wait = kind;
  root.suspendedFrame = root.scheduler->Frame();
}
}  // namespace

Routine& Routine::operator=(Routine&& other) noexcept {
  if (this != &other) {
    if (handle) handle.destroy();
    handle = std::exchange(other.handle, {});
  }
  return *this;
}

Routine::~Routine() {
  if (handle) handle.destroy();
}

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
  std::coroutine_handle<> next = h.promise().continuation;
  if (next) {
    h.promise().root->leaf = next;
    return next;
  }
  return std::noop_coroutine();
}

std::coroutine_handle<> Routine::await_suspend(Handle parent) noexcept {
  handle.promise().root = parent.promise().root;
  handle.promise().continuation = parent;
  parent.promise().root->leaf = handle;
  return handle;
}

void Routine::await_resume() const {
  if (handle && handle.promise().error) std::rethrow_exception(handle.promise().error);
}

bool RoutineHandle::IsRunning() const {
  auto s = state.lock();
  return s && !s->ended;
}

void RoutineHandle::await_suspend(Routine::Handle waiter) const {
  Suspend(waiter, detail::RoutineState::WaitKind::Other);
  detail::RoutineState& root = RootOf(waiter);
  root.other = state;
  // The waiter is resumed as soon as the target ends.
  if (auto target = state.lock()) target->waiters.push_back(root.self);
}

void NextFrame::await_suspend(Routine::Handle h) const {
  Suspend(h, detail::RoutineState::WaitKind::Frame);
}

void Wait::await_suspend(Routine::Handle h) const {
  Suspend(h, detail::RoutineState::WaitKind::Seconds);
  RootOf(h).untilTime = RootOf(h).scheduler->Time() + seconds;
}

void WaitUntil::await_suspend(Routine::Handle h) {
  Suspend(h, detail::RoutineState::WaitKind::Until);
  RootOf(h).until = std::move(condition);
}

Scheduler::Scheduler(std::function<uint64_t()> f, std::function<double()> t)
    : frame(std::move(f)), time(std::move(t)) {}

Scheduler::~Scheduler() {
  StopAll();
}

RoutineHandle Scheduler::Start(Handle<Component> owner, Routine routine) {
  if (!routine.handle) return RoutineHandle();
  auto state = std::make_shared<detail::RoutineState>();
  state->scheduler = this;
  state->owner = owner;
  state->self = state;
  state->body = std::move(routine);
  state->body.handle.promise().root = state.get();
  state->leaf = state->body.handle;
  // Registered before the first stretch, so that a routine that waits on another from its
  // first stretch can be found.
  states.push_back(state);
  resume(state);
  return RoutineHandle(state);
}

void Scheduler::Stop(const RoutineHandle& handle) {
  auto state = handle.state.lock();
  if (!state || state->ended) return;
  if (state->running) {
    // Stopping a routine from inside itself: its frames are destroyed once it suspends.
    state->stopRequested = true;
    return;
  }
  // Routines waiting on this one go on at the next pass, not from inside this call.
  finish(state, false);
}

bool Scheduler::ready(detail::RoutineState& s) const {
  using K = detail::RoutineState::WaitKind;
  switch (s.wait) {
    case K::None:
      return true;
    case K::Frame:
      return frame() > s.suspendedFrame;
    case K::Seconds:
      return frame() > s.suspendedFrame && time() + kTimeSlack >= s.untilTime;
    case K::Until:
      return frame() > s.suspendedFrame && s.until();
    case K::Other: {
      auto other = s.other.lock();
      return !other || other->ended;
    }
  }
  return false;
}

void Scheduler::resume(const std::shared_ptr<detail::RoutineState>& state) {
  if (state->ended || state->running) return;
  state->running = true;
  state->wait = detail::RoutineState::WaitKind::None;
  state->until = nullptr;
  state->leaf.resume();
  state->running = false;
  Routine::Handle body = state->body.handle;
  if (body.done() || state->stopRequested) {
    if (body.done() && body.promise().error) {
      try {
        std::rethrow_exception(body.promise().error);
      } catch (const ContentError& e) {
        if (onContentError)
          onContentError(std::string("routine failed: ") + e.what());
        else
          Log::Error(std::string("routine failed: ") + e.what());
      } catch (const std::exception& e) {
        Log::Error(std::string("routine failed: ") + e.what());
      } catch (...) {
        Log::Error("routine failed with an unknown error");
      }
    }
    finish(state, true);
  }
}

void Scheduler::finish(const std::shared_ptr<detail::RoutineState>& state, bool resumeWaiters) {
  state->ended = true;
  // Destroying the outermost frame destroys the nested routines it awaits.
  state->body = Routine();
  state->until = nullptr;
  std::vector<std::weak_ptr<detail::RoutineState>> waiters;
  waiters.swap(state->waiters);
  if (!resumeWaiters) return;
  for (auto& w : waiters) {
    auto waiter = w.lock();
    if (waiter && !waiter->ended && waiter->wait == detail::RoutineState::WaitKind::Other &&
        waiter->other.lock() == state) {
      resume(waiter);
    }
  }
}

void Scheduler::ResumeReady(const std::function<bool(const Component&)>& runs) {
  // Index loop: routines started during the pass are appended and not resumed before their
  // next frame (their waits say so).
  for (size_t i = 0; i < states.size(); ++i) {
    std::shared_ptr<detail::RoutineState> s = states[i];
    if (s->ended || s->running) continue;
    if (!s->owner.WasSet() || s->owner.Get()) {
      if (runs && s->owner.Get() && !runs(*s->owner.Get())) continue;
      bool go = false;
      try {
        go = ready(*s);
      } catch (const std::exception& e) {
        Log::Error(std::string("routine wait condition failed: ") + e.what());
        finish(s, true);
        continue;
      }
      if (go) resume(s);
    } else {
      finish(s, true);  // its owner is gone
    }
  }
  std::erase_if(states, [](const auto& s) { return s->ended; });
}

void Scheduler::StopAll() {
  auto all = std::move(states);
  states.clear();
  for (auto& s : all) {
    if (!s->ended) {
      s->ended = true;
      s->waiters.clear();
      s->body = Routine();
    }
  }
}

}  // namespace miro
