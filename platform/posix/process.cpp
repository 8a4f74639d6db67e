/*
 * Starts children with posix_spawn and tracks each one through a ProcessState shared by the
 * Process and a detached reaping thread. That thread waits for the end with WNOWAIT, then reaps
 * under the state's lock, stores the exit code and wakes the waiters. exit_code, terminate, stop,
 * wait and wait_for all read reaped under the same lock, so a signal goes out only while the pid
 * still belongs to the child. The thread holds its own shared pointer, so the state outlives a
 * Process destroyed before its child ends.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/posix/impl.h"
#include "platform/text.h"

extern char** environ;

namespace platform {
namespace {

// For example, a child killed by SIGKILL (9) reports 128 + 9 = 137; any other status gives 255.
int code_from_status(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 255;
}

void reap_when_ended(std::shared_ptr<ProcessState> state) {
  siginfo_t info{};
  // WNOWAIT waits without reaping, so the lock is not held during a long wait, yet the pid cannot
  // be reused before the waitpid below.
  while (waitid(P_PID, static_cast<id_t>(state->pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
  int status = 0;
  std::lock_guard lock(state->mutex);
  while (waitpid(state->pid, &status, 0) < 0 && errno == EINTR) {
  }
  state->exit_code = code_from_status(status);
  state->reaped = true;
  state->ended.notify_all();
}

bool add_stream(posix_spawn_file_actions_t& actions, const ChildStream& stream, int target) {
  switch (stream.kind) {
    case ChildStream::Kind::inherit:
      return true;
    case ChildStream::Kind::null_device:
      // Standard input is opened for reading, and output and error for writing.
      return posix_spawn_file_actions_addopen(&actions, target, "/dev/null",
                                              target == 0 ? O_RDONLY : O_WRONLY, 0) == 0;
    case ChildStream::Kind::handle:
      // dup2 gives the target a copy without close-on-exec, so a pipe end made with O_CLOEXEC
      // still reaches the child.
      return posix_spawn_file_actions_adddup2(&actions, static_cast<int>(stream.handle), target) == 0;
  }
  // A kind outside the enumerators fails the start.
  return false;
}

}  // namespace

std::shared_ptr<Process> Process::start(const Path& program, const std::vector<std::wstring>& arguments,
                                        const StandardStreams& streams, std::string* error) {
  std::vector<std::string> narrow;
  narrow.reserve(arguments.size());
  // Arguments reach the child as UTF-8; bytes escaped by wide_from_utf8 turn back into the
  // original bytes.
  for (const auto& argument : arguments) narrow.push_back(utf8_from_wide(argument));
  std::vector<char*> argv;
  // argv points into the strings of narrow, which must stay alive until the posix_spawn call
  // returns.
  for (auto& argument : narrow) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const bool streams_ok = add_stream(actions, streams.input, 0) && add_stream(actions, streams.output, 1) &&
                          add_stream(actions, streams.error, 2);
  pid_t pid = -1;
  // posix_spawn takes the path as given, without a PATH search, and returns an error number
  // instead of setting errno. A failed stream action is reported as EINVAL without spawning
  // anything.
  const int result = streams_ok ? posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ)
                                : EINVAL;
  posix_spawn_file_actions_destroy(&actions);
  if (result != 0) {
    if (error) *error = std::strerror(result);
    return nullptr;
  }

  auto impl = std::make_unique<Impl>();
  impl->state = std::make_shared<ProcessState>();
  impl->state->pid = pid;
  // The thread gets its own copy of the shared pointer, which keeps the state alive until the
  // child is reaped.
  std::thread(reap_when_ended, impl->state).detach();
  return std::make_shared<Process>(std::move(impl));
}

Process::Process(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Process::~Process() = default;

std::optional<int> Process::exit_code() {
  std::lock_guard lock(impl_->state->mutex);
  if (!impl_->state->reaped) return std::nullopt;
  return impl_->state->exit_code;
}

void Process::terminate(int) {
  // A signal cannot carry an exit code; the process reports 128 + SIGKILL.
  std::lock_guard lock(impl_->state->mutex);
  if (!impl_->state->reaped) ::kill(impl_->state->pid, SIGKILL);
}

void Process::stop() {
  std::lock_guard lock(impl_->state->mutex);
  if (!impl_->state->reaped) ::kill(impl_->state->pid, SIGTERM);
}

void Process::wait() {
  std::unique_lock lock(impl_->state->mutex);
  impl_->state->ended.wait(lock, [&] { return impl_->state->reaped; });
}

bool Process::wait_for(int timeout_ms) {
  std::unique_lock lock(impl_->state->mutex);
  // A zero timeout only checks whether the child has already been reaped.
  return impl_->state->ended.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                                      [&] { return impl_->state->reaped; });
}


// Ignores SIGPIPE for the whole process, so a write into a pipe with no reader fails with EPIPE.
void ignore_broken_pipe_signal() { ::signal(SIGPIPE, SIG_IGN); }

}  // namespace platform
