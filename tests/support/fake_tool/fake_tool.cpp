// A stand-in for the converter's tools (and any child process a test needs).
//
// With a file NAME.script beside it (NAME being this copy's own name without extension), it
// runs the script's lines one after another:
//   print TEXT       TEXT to standard output (escapes: \r \n \\ \xHH), flushed
//   warn TEXT        the same to standard error
//   chatter BYTES    that many bytes of 100-character lines to standard output
//   args             appends its arguments to NAME.args: one UTF-8 line per argument, a tab,
//                    1 or 0 for whether a file of that name exists
//   avi              creates the first argument ending in ".avi", holding "AVI of " and the
//                    second argument (the recording), so a test can tell whose output it is
//   stdin-to-avi     copies standard input into the first argument ending in ".avi"
//   sleep MS         waits
//   hang             waits for ever
//   exit CODE        ends with that exit status
//   progress VALUE   the packer's progress line for its first argument's base name
//   background CMD   starts another copy of itself running CMD with this one's standard output
//                    and goes on without waiting for it
// Without a script, or with "--" as the first argument, the first argument (after "--") is the
// command: "echo" prints the other arguments one per line (UTF-8), "exit CODE", "sleep MS",
// "cat" copies standard input to standard output, "flood STOPFILE" writes lines to standard
// output until writing fails, the file STOPFILE exists, or a minute has passed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/arguments.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

std::vector<std::wstring> g_arguments;

std::string unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out.push_back(text[i]);
      continue;
    }
    const char c = text[++i];
    if (c == 'r') out.push_back('\r');
    else if (c == 'n') out.push_back('\n');
    else if (c == 'x' && i + 2 < text.size()) {
      out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else out.push_back(c);
  }
  return out;
}

void write_out(const std::string& bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

platform::Path avi_argument() {
  for (const auto& argument : g_arguments) {
    if (argument.size() > 4 && argument.substr(argument.size() - 4) == L".avi") {
      return platform::path_from_wide(argument);
    }
  }
  return {};
}

std::string read_stdin() {
  std::string data;
  char buffer[65536];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) data.append(buffer, n);
  return data;
}

int run_command(const std::string& command, const std::string& rest, const platform::Path& self) {
  using namespace std::chrono_literals;
  if (command == "print") {
    write_out(unescape(rest));
  } else if (command == "warn") {
    const std::string text = unescape(rest);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
  } else if (command == "progress") {
    std::wstring name = g_arguments.size() > 1 ? platform::path_from_wide(g_arguments[1]).stem().wstring() : L"";
    write_out("@@[cv]+" + platform::utf8_from_wide(name) + ">##<Progress:" + rest + "\r\n");
  } else if (command == "chatter") {
    const long long total = std::atoll(rest.c_str());
    const std::string line = std::string(98, 'x') + "\r\n";
    for (long long written = 0; written < total; written += static_cast<long long>(line.size())) write_out(line);
  } else if (command == "args") {
    std::ofstream out(platform::Path(self).replace_extension(".args"), std::ios::binary | std::ios::app);
    for (const auto& argument : g_arguments) {
      std::error_code error;
      const bool exists = std::filesystem::exists(platform::path_from_wide(argument), error);
      out << platform::utf8_from_wide(argument) << '\t' << (exists ? 1 : 0) << '\n';
    }
  } else if (command == "avi") {
    std::ofstream(avi_argument(), std::ios::binary)
        << "AVI of " << (g_arguments.size() > 1 ? platform::utf8_from_wide(g_arguments[1]) : std::string());
  } else if (command == "stdin-to-avi") {
    const std::string data = read_stdin();
    std::ofstream(avi_argument(), std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
  } else if (command == "sleep") {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(rest.c_str())));
  } else if (command == "hang") {
    for (;;) std::this_thread::sleep_for(1h);
  } else if (command == "exit") {
    std::exit(std::atoi(rest.c_str()));
  } else if (command == "background") {
    platform::StandardStreams streams;
    streams.output = platform::ChildStream::inherit();
    streams.error = platform::ChildStream::inherit();
    std::vector<std::wstring> arguments = {self.wstring(), L"--", platform::wide_from_utf8(rest),
                                           platform::Path(self).replace_extension(".stop").wstring()};
    platform::Process::start(self, arguments, streams);
  } else if (command == "flood") {
    // Blocks of whole lines, as fast as the pipe takes them, so that it is hardly ever empty.
    const auto stop_file = platform::path_from_wide(platform::wide_from_utf8(rest));
    std::string block;
    while (block.size() < 64 * 1024) block += std::string(98, 'z') + "\r\n";
    const auto deadline = std::chrono::steady_clock::now() + 1min;
    std::error_code error;
    while (std::chrono::steady_clock::now() < deadline && !std::filesystem::exists(stop_file, error)) {
      if (std::fwrite(block.data(), 1, block.size(), stdout) != block.size() || std::fflush(stdout) != 0) return 1;
    }
  } else if (command == "cat") {
    write_out(read_stdin());
  } else if (command == "echo") {
    for (std::size_t i = 2; i < g_arguments.size(); ++i) write_out(platform::utf8_from_wide(g_arguments[i]) + "\n");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  g_arguments = platform::command_line_arguments(argc, argv);
  const platform::Path self = platform::executable_path();
  std::ifstream script(platform::Path(self).replace_extension(".script"), std::ios::binary);
  const bool command_given = g_arguments.size() > 1 && g_arguments[1] == L"--";
  if (!script || command_given) {
    const std::size_t first = command_given ? 2 : 1;
    if (g_arguments.size() <= first) return 0;
    const std::string command = platform::utf8_from_wide(g_arguments[first]);
    const std::string rest = g_arguments.size() > first + 1 ? platform::utf8_from_wide(g_arguments[first + 1]) : "";
    return run_command(command, rest, self);
  }
  std::string line;
  while (std::getline(script, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto space = line.find(' ');
    run_command(line.substr(0, space), space == std::string::npos ? "" : line.substr(space + 1), self);
  }
  return 0;
}
