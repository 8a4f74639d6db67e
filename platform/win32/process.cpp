#include "platform/process.h"

#include <mutex>
#include <vector>

#include "platform/text.h"
#include "platform/win32/impl.h"

namespace platform {
namespace {

// The child inherits only inheritable copies made here for this one start, so it never gets
// the handles of other pipes (or our own end of its pipe).
struct InheritedHandles {
  std::vector<HANDLE> made;
  ~InheritedHandles() {
    for (HANDLE h : made) CloseHandle(h);
  }

  bool add(const ChildStream& stream, DWORD standard, HANDLE& out) {
    HANDLE source = nullptr;
    switch (stream.kind) {
      case ChildStream::Kind::null_device:
        out = nullptr;
        return true;
      case ChildStream::Kind::inherit:
        source = GetStdHandle(standard);
        if (source == nullptr || source == INVALID_HANDLE_VALUE) {
          out = nullptr;
          return true;
        }
        break;
      case ChildStream::Kind::handle:
        source = reinterpret_cast<HANDLE>(stream.handle);
        break;
    }
    HANDLE copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), source, GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS)) {
      return false;
    }
    made.push_back(copy);
    out = copy;
    return true;
  }
};

std::string message_of(DWORD code) {
  wchar_t* text = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                 nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = text ? text : L"";
  if (text) LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r')) message.pop_back();
  return utf8_from_wide(message) + " (" + std::to_string(code) + ")";
}

}  // namespace

std::shared_ptr<Process> Process::start(const Path& program, const std::vector<std::wstring>& arguments,
                                        const StandardStreams& streams, std::string* error) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  // A child inherits every inheritable handle of the process: while one start's copies exist, no
  // other start may create its child, or that child would hold the first one's pipe ends (and
  // the pipe would not end when its own tool does). The lock outlives the copies.
  static std::mutex starting;
  const std::lock_guard lock(starting);
  InheritedHandles inherited;
  if (!inherited.add(streams.input, STD_INPUT_HANDLE, startup.hStdInput) ||
      !inherited.add(streams.output, STD_OUTPUT_HANDLE, startup.hStdOutput) ||
      !inherited.add(streams.error, STD_ERROR_HANDLE, startup.hStdError)) {
    if (error) *error = message_of(GetLastError());
    return nullptr;
  }

  // The program is named on its own as well, so a path with spaces can never be read as a
  // shorter program name followed by arguments.
  std::wstring command_line = command_line_text(arguments);
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                      nullptr, nullptr, &startup, &info)) {
    if (error) *error = message_of(GetLastError());
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->process = info.hProcess;
  impl->thread = info.hThread;
  return std::make_shared<Process>(std::move(impl));
}

Process::Process(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Process::~Process() {
  CloseHandle(impl_->thread);
  CloseHandle(impl_->process);
}

// The handle's signalled state says whether the process has ended; an exit code of 259
// (STILL_ACTIVE) alone would mistake a process that returned 259 for a running one.
std::optional<int> Process::exit_code() {
  if (WaitForSingleObject(impl_->process, 0) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  if (!GetExitCodeProcess(impl_->process, &code)) return std::nullopt;
  return static_cast<int>(code);
}

void Process::terminate(int code) {
  if (WaitForSingleObject(impl_->process, 0) != WAIT_OBJECT_0) {
    TerminateProcess(impl_->process, static_cast<UINT>(code));
  }
}

void Process::stop() { terminate(1); }

void Process::wait() { WaitForSingleObject(impl_->process, INFINITE); }

bool Process::wait_for(int timeout_ms) {
  return WaitForSingleObject(impl_->process, static_cast<DWORD>(timeout_ms)) == WAIT_OBJECT_0;
}

void ignore_broken_pipe_signal() {}

}  // namespace platform
