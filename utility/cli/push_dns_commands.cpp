// push and dns: the push service's states and messages, and the name table.
#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>
#include <vector>

#include <nexa/callback_holder.h>

#include "platform/files.h"
#include "utility/cli/commands.h"
#include "utility/cli/component_slots.h"
#include "utility/formats/name_table.h"
#include "utility/formats/server_address.h"
#include "utility/formats/table_file.h"
#include "utility/components.h"

namespace cli {
namespace {

void print_event(const output_t& output, const std::string& event, const std::string& text,
                 json_object_t json) {
  print_line(output, output.json ? json.text() : event + (text.empty() ? "" : ": " + text));
}

// HOST:PORT with a port from 1 to 65535.
bool split_server(const std::string& server, std::string& host, std::uint32_t& port) {
  const std::size_t colon = server.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == server.size()) return false;
  host = server.substr(0, colon);
  const std::string digits = server.substr(colon + 1);
  if (digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  port = static_cast<std::uint32_t>(std::stoul(digits));
  return port >= 1 && port <= 65535;
}

struct push_events_t {
  const output_t* output = nullptr;
  std::mutex lock;  // one line at a time from the socket and timer threads

  void on(std::int32_t status, const push_message_t* message) {
    std::lock_guard<std::mutex> hold(lock);
    if (status == 0 && message) {
      const std::string text = bounded_text(message->text, sizeof message->text);
      const std::string sn = bounded_text(message->sn, sizeof message->sn);
      print_event(*output, "message", text + " (sn " + sn + ", channel " +
                                          std::to_string(message->channel) + ")",
                  json_object_t()
                      .add("event", "message")
                      .add("text", text)
                      .add("sn", sn)
                      .add("channel", std::int64_t{message->channel}));
    } else if (status == utility::status::no_heartbeat) {
      print_event(*output, "timeout", "no heartbeat answer for more than 60 s",
                  json_object_t().add("event", "timeout"));
    } else {
      print_event(*output, "error", "receiving failed with code " + std::to_string(status) +
                                        "; no more messages until a new start",
                  json_object_t().add("event", "error").add("code", std::int64_t{status}));
    }
  }
};

}  // namespace

int run_push(const output_t& output, const push_options_t& options) {
  std::string host;
  std::uint32_t port = 0;
  if (!split_server(options.server, host, port)) {
    fail("--server " + options.server + ": expected HOST:PORT with a port from 1 to 65535");
    return kExitUsage;
  }
  if (options.sn.empty()) {
    fail("--sn: a serial number is needed (an empty one matches no push message)");
    return kExitUsage;
  }
  // Resolved here, once and within a bounded time, so that a name that does not resolve is
  // reported with its reason; the service gets the address itself.
  const utility::server_address_t server = utility::resolve_server(host);
  if (!server) return fail("push: --server " + options.server + ": " + server.failure);
  if (!plugin_ready(push::binding.uid())) return kExitFailure;
  push::holder_t service = push::holder_t::create();
  if (!service) return fail("the push service could not be created (is wirekit.dll missing?)");
  std::int32_t status = service.call(push::init, server.text.c_str(), port, options.sn.c_str());
  if (status != utility::status::ok) return fail("push: init: " + status_text(status));

  push_events_t events;
  events.output = &output;
  auto callback = nexa::callback_t<push::message_f>::bind(
      [e = &events](std::int32_t code, push_message_t* message) { e->on(code, message); });
  service.call(push::set_callback, utility::pass_callback(push::set_callback, callback.get()));
  status = service.call(push::start);
  if (status != utility::status::ok) return fail("push: start: " + status_text(status));
  {
    std::lock_guard<std::mutex> hold(events.lock);
    print_event(output, "started", "heartbeats to " + options.server + " for " + options.sn,
                json_object_t().add("event", "started").add("server", options.server).add("sn", options.sn));
  }
  std::mutex idle;
  std::condition_variable never;
  {
    std::unique_lock<std::mutex> hold(idle);
    never.wait_for(hold, std::chrono::duration<double>(options.for_seconds), [] { return false; });
  }
  service.call(push::stop);
  service.call(push::close);
  {
    // A callback already running ends before the events go: take its lock once.
    std::lock_guard<std::mutex> hold(events.lock);
    callback.reset();
    print_event(output, "stopped", "", json_object_t().add("event", "stopped"));
  }
  // The service and its socket released, the pool threads that ran their events end before
  // the program does: none is left running while the process tears down.
  service.reset();
  constexpr int kFinishLimitMs = 5000;
  if (!finish_posted_work(kFinishLimitMs)) {
    std::fprintf(stderr, "utility-cli: the push service did not finish within %d ms\n", kFinishLimitMs);
  }
  return kExitOk;
}

namespace {

namespace fs = std::filesystem;

bool read_text(const fs::path& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool plain_token(const std::string& text) {
  return !text.empty() && text.find_first_of(" \r\n") == std::string::npos;
}

int dns_list(const output_t& output, const dns_options_t& options) {
  std::string text;
  if (!read_text(fs::path(options.table), text)) return fail(options.table + ": cannot read it");
  utility::name_table_t table;
  utility::parse_name_table(text, table);
  for (const auto& [name, address] : table) {
    print_line(output, output.json
                           ? json_object_t().add("name", name).add("address", address).text()
                           : name + " " + address);
  }
  return kExitOk;
}

// The lookup runs on a copy of the table: the component writes its table back to the file at
// stop, and a lookup must leave the user's file as it is.
int dns_lookup(const output_t& output, const dns_options_t& options) {
  const fs::path table = fs::path(options.table);
  std::error_code error;
  if (!fs::is_regular_file(table, error)) return fail(options.table + ": no such file");
  const fs::path folder = fs::temp_directory_path(error);
  if (error) return fail("no temporary folder for a working copy of the table: " + error.message());
  const fs::path copy =
      folder / ("utility-cli-names-" +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::string text;
  if (!read_text(table, text)) return fail(options.table + ": cannot read it");
  // Made exclusively: a name somebody else made in the shared folder is never written through.
  std::FILE* out = platform::create_new_file(copy);
  bool copied = out != nullptr;
  int reason = errno;
  if (copied && !text.empty() && std::fwrite(text.data(), 1, text.size(), out) != text.size()) {
    copied = false;
    reason = errno;
  }
  if (out && std::fclose(out) != 0 && copied) {
    copied = false;
    reason = errno;
  }
  if (!copied) {
    // A copy cut short (a full disk) goes too; the table itself is fine.
    std::error_code ignored;
    if (out) fs::remove(copy, ignored);
    return fail("cannot make a working copy of the table in " + platform::display_text(folder) +
                ": " + std::strerror(reason));
  }

  std::string address;
  if (plugin_ready(dns::binding.uid())) {
    const dns::holder_t names = dns::holder_t::create();
    if (names) {
      std::array<char, dns::address_size> buffer{};
      names.call(dns::open, 0, copy.string().c_str());
      names.call(dns::lookup, options.lookup.c_str(), buffer.data());
      names.call(dns::stop);
      address = buffer.data();
    }
  }
  fs::remove(copy, error);
  if (!dns::binding.get()) return kExitFailure;
  if (address.empty()) return fail(options.lookup + ": not in " + options.table);
  print_line(output, output.json
                         ? json_object_t().add("name", options.lookup).add("address", address).text()
                         : address);
  return kExitOk;
}

// The component has no operation that adds a name, so add writes the table file itself: one line
// at its end, under the lock every writer of the table takes, so that adds run at the same time
// all get in and nothing else of the file changes.
int dns_add(const output_t& output, const dns_options_t& options) {
  if (!plain_token(options.add_name) || !plain_token(options.add_address)) {
    fail("a name and an address are single words (no spaces or line ends)");
    return kExitUsage;
  }
  if (!utility::is_table_address(options.add_address)) {
    fail(options.add_address + " is not an IPv4 or IPv6 address");
    return kExitUsage;
  }
  std::string why;
  switch (utility::add_to_name_table(fs::path(options.table), options.add_name,
                                     options.add_address, why)) {
    case utility::table_add_t::known:
      return fail(options.add_name + " is in the table already, with " + why);
    case utility::table_add_t::failed:
      return fail(options.table + ": " + why);
    case utility::table_add_t::added:
      break;
  }
  print_line(output, output.json ? json_object_t()
                                       .add("name", options.add_name)
                                       .add("address", options.add_address)
                                       .add_bool("added", true)
                                       .text()
                                 : "added " + options.add_name + " " + options.add_address);
  return kExitOk;
}

}  // namespace

int run_dns(const output_t& output, const dns_options_t& options) {
  if (!options.lookup.empty()) return dns_lookup(output, options);
  if (!options.add_name.empty()) return dns_add(output, options);
  return dns_list(output, options);
}

}  // namespace cli
