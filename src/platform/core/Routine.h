#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Coroutine.h"
#include "platform/core/Handle.h"

namespace miro {

class Scheduler;
namespace detail {
struct RoutineState;
}

/// A resumable routine: a C++20 coroutine that returns Routine.
///
///   Routine FadeIn(float interval) {
///     for (float t = 0; t <= interval; t += Time::DeltaTime()) { ...; co_await NextFrame(); }
///   }
///
/// Start one with Component::StartRoutine: its first stretch runs at once, up to its first wait,
/// and it is then resumed once per frame until it ends. `co_await` on another Routine runs that
/// one as part of this one and goes on when it ends (in the same frame).
class [[nodiscard]] Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle h) noexcept;
    void await_resume() const noexcept {}
  };

  struct promise_type {
    detail::RoutineState* root = nullptr;  // the started routine this one runs inside
    std::coroutine_handle<> continuation;  // the routine that awaits this one, if any
    std::exception_ptr error;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() const noexcept { return {}; }
    FinalAwaiter final_suspend() const noexcept { return {}; }
    void return_void() const noexcept {}
    void unhandled_exception() { error = std::current_exception(); }
  };

  Routine() = default;
  Routine(Routine&& other) noexcept : handle(std::exchange(other.handle, {})) {}
  Routine& operator=(Routine&& other) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  bool await_ready() const noexcept { return !handle || handle.done(); }
  std::coroutine_handle<> await_suspend(Handle parent) noexcept;
  void await_resume() const;

 private:
  friend class Scheduler;
  explicit Routine(Handle h) : handle(h) {}
  Handle handle;
};

/// Refers to a started routine; reads as not running once it has ended or was stopped.
/// `co_await handle` waits until it is no longer running.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  bool IsRunning() const;

  bool await_ready() const noexcept { return !IsRunning(); }
  void await_suspend(Routine::Handle waiter) const;
  void await_resume() const noexcept {}

 private:
  friend class Scheduler;
  explicit RoutineHandle(std::weak_ptr<detail::RoutineState> s) : state(std::move(s)) {}
  std::weak_ptr<detail::RoutineState> state;
};

/// Waits until the next frame.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

/// Waits the given seconds of scaled game time.
struct Wait {
  explicit Wait(double s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
  double seconds;
};

/// Waits until the condition holds; it is first checked in the next frame.
/// @warning With GCC 12, give a condition that captures by value a name before awaiting it
/// (`WaitUntil w(...); co_await w;`): a temporary in a co_await expression is destroyed twice.
struct WaitUntil {
  explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
  std::function<bool()> condition;
};

namespace detail {

struct RoutineState {
  enum class WaitKind { None, Frame, Seconds, Until, Other };

  Routine body;
  std::coroutine_handle<> leaf;  // innermost suspended coroutine: the one to resume
  Handle<Component> owner;
  WaitKind wait = WaitKind::None;
  uint64_t suspendedFrame = 0;
  double untilTime = 0;
  std::function<bool()> until;
  std::weak_ptr<RoutineState> other;
  std::vector<std::weak_ptr<RoutineState>> waiters;
  std::weak_ptr<RoutineState> self;
  Scheduler* scheduler = nullptr;
  bool running = false;  // inside resume right now
  bool stopRequested = false;
  bool ended = false;
};

}  // namespace detail

/// Runs the started routines. Owned by the runtime; resumed once per frame.
class Scheduler final {
 public:
  /// Time source for waits: the frame number and the scaled game time at the frame's start.
  explicit Scheduler(std::function<uint64_t()> frame, std::function<double()> time);
  ~Scheduler();
  /// Told of bad content that made a routine fail (the runtime keeps it); logged otherwise.
  std::function<void(const std::string&)> onContentError;

  RoutineHandle Start(Handle<Component> owner, Routine routine);
  void Stop(const RoutineHandle& handle);
  /// Resumes every routine whose wait is over. Routines started during the pass wait for the
  /// next frame at the earliest. With `runs`, a routine whose owner it refuses stays where it is
  /// (its wait is not even checked): that is how a pause holds the game's routines.
  void ResumeReady(const std::function<bool(const Component&)>& runs = nullptr);
  /// Stops everything; used when the runtime shuts down.
  void StopAll();

  uint64_t Frame() const { return frame(); }
  double Time() const { return time(); }

 private:
  friend struct NextFrame;
  void resume(const std::shared_ptr<detail::RoutineState>& state);
  void finish(const std::shared_ptr<detail::RoutineState>& state, bool resumeWaiters);
  bool ready(detail::RoutineState& state) const;

  std::function<uint64_t()> frame;
  std::function<double()> time;
  std::vector<std::shared_ptr<detail::RoutineState>> states;
};

}  // namespace miro
