// search, set-ip, set-config: the device search component, its results and its orders.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <nexa/callback_holder.h>

#include "platform/network_adapters.h"
#include "utility/cli/commands.h"
#include "utility/cli/component_slots.h"

namespace cli {
namespace {

using utility::device_info_t;

// Runs three commands on the device search component. search lists the devices that answer within
// a set time, while set-ip and set-config first wait for one device by its MAC and then send it an
// order. running_search_t starts the component with a callback that feeds found_t, which keeps
// distinct answers under a mutex and wakes waiters through a condition variable. Arguments are
// checked before plugin_ready is called, so a usage error never reaches the component. Each order
// goes through the running search, and finish() runs before the status is judged.
std::string field(const char* text, std::size_t size) { return bounded_text(text, size); }
// Each device field is a fixed char array, and the macro hands bounded_text the array together
// with its whole size.
#define DEVICE_TEXT(info, name) field((info).name, sizeof((info).name))

// A MAC as compared: hex digits only, lower case.
std::string mac_key(const std::string& mac) {
  // Separators are dropped and letters lowered, so 00-1A-2B-3C-4D-5E and 001a2b3c4d5e give the
  // same key.
  std::string key;
  for (const char c : mac) {
    if (std::isxdigit(static_cast<unsigned char>(c))) {
      key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  return key;
}

// Six octets of two hex digits, all separated by ':' or all by '-', or twelve hex digits.
bool is_mac(const std::string& text) {
  const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  // Twelve characters pass only when every one is a hex digit.
  if (text.size() == 12) return std::all_of(text.begin(), text.end(), hex);
  if (text.size() != 17 || (text[2] != ':' && text[2] != '-')) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Positions 2, 5, 8, 11 and 14 must all hold the separator found at position 2.
    // 00:11:22:33:44:55 passes, while 00:11-22:33:44:55 fails at position 5.
    if (i % 3 == 2 ? text[i] != text[2] : !hex(text[i])) return false;
  }
  return true;
}

// Four decimal numbers of 0..255 joined by dots, nothing else.
bool is_ipv4(const std::string& text) {
  int parts = 0;
  std::size_t i = 0;
  while (i <= text.size()) {
    std::size_t digits = 0;
    unsigned value = 0;
    // digits may reach 4, so a fourth digit is counted and refused below instead of starting a new
    // part: 1234 fails.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 4) {
      value = value * 10 + static_cast<unsigned>(text[i] - '0');
      ++digits;
      ++i;
    }
    // An empty part, as in 1..2.3 or after a trailing dot, fails here. Leading zeros are taken as
    // they come, so 010 counts as 10.
    if (digits == 0 || digits > 3 || value > 255) return false;
    ++parts;
    if (i == text.size()) break;
    // Only the end or a dot may follow a part, and no dot may follow the fourth part: 1.2.3.4.5
    // fails here, and 1.2.3 reaches the end with three parts and fails on return.
    if (text[i] != '.' || parts == 4) return false;
    ++i;
  }
  return parts == 4;
}

int usage(const char* command, const std::string& message) {
  std::fprintf(stderr, "utility-cli: %s: %s\n", command, message.c_str());
  return kExitUsage;
}

// An up adapter other than loopback with an IPv4 address; true also when the system cannot
// list its adapters (the search then finds out for itself).
bool has_usable_adapter() {
  std::vector<platform::NetworkAdapter> adapters;
  // When the adapters cannot be listed, the check gives way and lets the search find out.
  if (platform::list_network_adapters(adapters) != platform::AdapterScan::ok) return true;
  for (const platform::NetworkAdapter& adapter : adapters) {
    for (const platform::AdapterAddress& address : adapter.addresses) {
      if (!address.ip.empty() && address.ip != "0.0.0.0" && address.ip.rfind("127.", 0) != 0) {
        return true;
      }
    }
  }
  return false;
}

int no_usable_adapter(const output_t& output) {
  const char* text = "no usable network adapter (none is up with an IPv4 address other than loopback)";
  // In JSON mode the error is also printed as an object before fail.
  if (output.json) print_line(output, json_object_t().add("error", text).text());
  return fail(text);
}

std::string device_json(const device_info_t& d) {
  return json_object_t()
      .add("host", DEVICE_TEXT(d, host))
      .add("port", std::int64_t{d.port})
      .add("sn", DEVICE_TEXT(d, sn))
      .add("mac", DEVICE_TEXT(d, mac))
      .add("wifi_mac", DEVICE_TEXT(d, wifi_mac))
      .add("name", DEVICE_TEXT(d, dev_name))
      .add("type", DEVICE_TEXT(d, dev_type))
      .add("version", DEVICE_TEXT(d, ver))
      .add("lot", DEVICE_TEXT(d, lot))
      .add("channels", std::int64_t{d.video_channel})
      .add("from", DEVICE_TEXT(d, from))
      .text();
}

// What the search has found so far; results arrive on the engine's strand.
struct found_t {
  const output_t* output = nullptr;
  std::mutex lock;
  std::condition_variable changed;
  std::vector<device_info_t> devices;  // one per device (MAC, serial number and address)
  std::int64_t unreadable = 0;

  void add(const device_info_t& device, std::int32_t status) {
    std::lock_guard<std::mutex> hold(lock);
    // A nonzero status is an answer that could not be read. It is only counted, and run_search
    // reports the count at the end.
    if (status != 0) {
      ++unreadable;
      return;
    }
    // A device is known only when MAC, serial and host all match as raw text, so one device
    // answering from two hosts is kept twice.
    const bool known = std::any_of(devices.begin(), devices.end(), [&](const device_info_t& d) {
      return DEVICE_TEXT(d, mac) == DEVICE_TEXT(device, mac) &&
             DEVICE_TEXT(d, sn) == DEVICE_TEXT(device, sn) &&
             DEVICE_TEXT(d, host) == DEVICE_TEXT(device, host);
    });
    if (known) return;
    devices.push_back(device);
    // In JSON mode each new device is printed as a line of its own while the lock is held.
    if (output->json) print_line(*output, device_json(device));
    // Wakes wait_for_mac, which looks through the list again.
    changed.notify_all();
  }
};

std::int32_t mode_number(const std::string& mode) {
  // Any other text, including an empty one, gives both modes.
  if (mode == "broadcast") return search::broadcast_mode;
  if (mode == "multicast") return search::multicast_mode;
  return search::both_modes;
}

// Options left empty reach the component as null, not as empty strings.
const char* text_or_null(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

// A started search; stop() (or the destructor) ends it, after which no result comes.
class running_search_t {
 public:
  running_search_t(const output_t& output, const search_options_t& options)
      : search_(search::holder_t::create()) {
    // Set before the check below, so found_ is usable even when no component could be created;
    // started_ then stays false.
    found_.output = &output;
    if (!search_) return;
    // The callback keeps found_'s address, so the object must stay where it is. Copying is
    // deleted, and with it the implicit move.
    callback_ = nexa::callback_t<search::result_f>::bind(
        [f = &found_](device_info_t device, std::int32_t status) { f->add(device, status); });
    // The search counts as started only when start returns 0, and only then is search called.
    started_ = search_.call(search::start, mode_number(options.mode), text_or_null(options.adapter),
                            text_or_null(options.mask), text_or_null(options.gateway),
                            options.period_seconds,
                            utility::pass_callback(search::start, callback_.get())) == 0;
    if (started_) search_.call(search::search);
  }
  ~running_search_t() { stop(); }
  running_search_t(const running_search_t&) = delete;
  running_search_t& operator=(const running_search_t&) = delete;

  bool started() const { return started_; }
  const search::holder_t& component() const { return search_; }
  found_t& found() { return found_; }

  // Waits until the device with the MAC has answered, or the time is up.
  bool wait_for_mac(const std::string& mac, double seconds, device_info_t& device) {
    const std::string key = mac_key(mac);
    std::unique_lock<std::mutex> hold(found_.lock);
    // wait_for releases the lock while waiting so add() can store results. The predicate compares
    // by mac_key, so the MAC may be written in either form. Returns false when the time runs out
    // with no match.
    return found_.changed.wait_for(hold, std::chrono::duration<double>(seconds), [&] {
      for (const device_info_t& d : found_.devices) {
        if (mac_key(DEVICE_TEXT(d, mac)) == key) {
          device = d;
          return true;
        }
      }
      return false;
    });
  }

  void stop() {
    // Only a started search gets the stop call, so stopping twice calls it once.
    if (started_) search_.call(search::stop);
    started_ = false;
  }

  // Stops and releases the component, then waits (bounded) for the steps it posted: an order
  // given before the stop leaves before the program ends.
  void finish() {
    stop();
    // The component is released before the callback it was given.
    search_.reset();
    callback_.reset();
    // A timeout is only reported on stderr, and the command's result does not change.
    if (!finish_posted_work(kFinishLimitMs)) {
      std::fprintf(stderr, "utility-cli: the device search did not finish within %d ms\n",
                   kFinishLimitMs);
    }
  }

  static constexpr int kFinishLimitMs = 5000;

 private:
  search::holder_t search_;
  found_t found_;
  nexa::callback_t<search::result_f> callback_;
  bool started_ = false;
};

void print_table(const output_t& output, const std::vector<device_info_t>& devices) {
  char line[512];
  // Header widths match the row format below. snprintf cuts a line at 511 characters.
  std::snprintf(line, sizeof line, "%-16s %-6s %-20s %-18s %-20s %s", "HOST", "PORT", "SN", "MAC",
                "NAME", "VERSION");
  print_line(output, line);
  for (const device_info_t& d : devices) {
    // Every text came from the network: nothing of it reaches the terminal as a control.
    std::snprintf(line, sizeof line, "%-16s %-6u %-20s %-18s %-20s %s",
                  terminal_safe(DEVICE_TEXT(d, host)).c_str(), static_cast<unsigned>(d.port),
                  terminal_safe(DEVICE_TEXT(d, sn)).c_str(), terminal_safe(DEVICE_TEXT(d, mac)).c_str(),
                  terminal_safe(DEVICE_TEXT(d, dev_name)).c_str(),
                  terminal_safe(DEVICE_TEXT(d, ver)).c_str());
    print_line(output, line);
  }
}

int start_failed() {
  return fail("the device search could not start (component missing or already started)");
}

}  // namespace

int run_search(const output_t& output, const search_options_t& options) {
  if (!has_usable_adapter()) return no_usable_adapter(output);
  if (!plugin_ready(search::binding.uid())) return kExitFailure;
  running_search_t running(output, options);
  if (!running.started()) return start_failed();
  {
    std::unique_lock<std::mutex> hold(running.found().lock);
    // The predicate is always false, so this waits the full for_seconds, with the lock released
    // meanwhile for add().
    running.found().changed.wait_for(hold, std::chrono::duration<double>(options.for_seconds),
                                     [] { return false; });
  }
  running.stop();
  // The lock is held through the printing, so the device list cannot change while it is read.
  std::lock_guard<std::mutex> hold(running.found().lock);
  // In JSON mode add() has already printed each device, so only text mode prints the table and the
  // count.
  if (!output.json) {
    print_table(output, running.found().devices);
    print_line(output, std::to_string(running.found().devices.size()) + " device(s) found");
  }
  // Unreadable answers go to stderr in either mode.
  if (running.found().unreadable > 0) {
    std::fprintf(stderr, "utility-cli: search: %lld answer(s) could not be read\n",
                 static_cast<long long>(running.found().unreadable));
  }
  return kExitOk;
}

namespace {

int order_sent(const output_t& output, const char* order, const device_info_t& device) {
  if (output.json) {
    print_line(output, json_object_t()
                           .add("order", order)
                           .add("mac", DEVICE_TEXT(device, mac))
                           .add("sn", DEVICE_TEXT(device, sn))
                           .add("host", DEVICE_TEXT(device, host))
                           .text());
  } else {
    print_line(output, std::string(order) + " order sent to " + terminal_safe(DEVICE_TEXT(device, mac)) +
                           " (sn " + terminal_safe(DEVICE_TEXT(device, sn)) + ", at " +
                           terminal_safe(DEVICE_TEXT(device, host)) + ")");
  }
  return kExitOk;
}

int not_found(const std::string& mac, double seconds) {
  // std::to_string of a double gives six decimals, so 5 s shows as 5.000000.
  return fail("no device with MAC " + mac + " answered within " + std::to_string(seconds) + " s");
}

int not_a_mac(const char* command, const std::string& text) {
  return usage(command, "\"" + text + "\" is not a MAC (six hex octets, such as 00:11:22:33:44:55)");
}

int order_failed(const char* command) {
  return fail(std::string(command) + ": the order could not be sent (the search had no adapter to send it through)");
}

}  // namespace

int run_set_ip(const output_t& output, const set_ip_options_t& options) {
  if (!is_mac(options.mac)) return not_a_mac("set-ip", options.mac);
  // Checked in the order --ip, --new-mask, --new-gateway; only the first bad one is reported.
  const std::pair<const char*, const std::string*> addresses[] = {
      {"--ip", &options.ip}, {"--new-mask", &options.mask}, {"--new-gateway", &options.gateway}};
  for (const auto& [name, text] : addresses) {
    if (!is_ipv4(*text)) {
      return usage("set-ip", std::string(name) + " \"" + *text + "\" is not an IPv4 address (such as 192.168.1.20)");
    }
  }
  if (!plugin_ready(search::binding.uid())) return kExitFailure;
  output_t quiet = output;
  // The devices found along the way are not this command's output, so they are kept off the JSON
  // stream.
  quiet.json = false;  // the devices found on the way are not this command's output
  running_search_t running(quiet, options.search);
  if (!running.started()) return start_failed();
  device_info_t device{};
  // The search runs until the device answers or for_seconds runs out, whichever comes first.
  if (!running.wait_for_mac(options.mac, options.search.for_seconds, device)) {
    return not_found(options.mac, options.search.for_seconds);
  }
  const std::string sn = DEVICE_TEXT(device, sn);
  const std::string host = DEVICE_TEXT(device, host);
  // The device is named by the serial and host it answered with.
  const std::int32_t status = running.component().call(search::set_ip, sn.c_str(), host.c_str(),
                                                       options.ip.c_str(), options.mask.c_str(),
                                                       options.gateway.c_str());
  running.finish();  // the order is sent before the servers close: both run on one strand
  // The status is judged after finish, so the component is released either way.
  if (status != 0) return order_failed("set-ip");
  return order_sent(output, "set-ip", device);
}

namespace {

// The config mode of the options given, or -1 after a usage error was printed. Without
// --config-mode the mode is that of the one group of options given (3: only --wifi-mac).
std::int32_t config_mode(const set_config_options_t& options) {
  // Examples: only --lot gives mode 1, and only --wifi-mac gives 3. --dev-key with --lot and no
  // --config-mode is refused.
  const int groups = int{options.dev_key_given} + int{options.lot_given} + int{options.update_given};
  if (!options.mode_given && !options.wifi_mac_given && groups == 0) {
    usage("set-config", "nothing to change: give --dev-key, --lot, --update-file (with --update-type, --md5) or --wifi-mac");
    return -1;
  }
  if (!options.mode_given) {
    if (groups > 1) {
      usage("set-config", "--dev-key, --lot and the update options go in separate orders");
      return -1;
    }
    return options.dev_key_given ? 0 : options.lot_given ? 1 : options.update_given ? 2 : 3;
  }
  const std::int32_t mode = options.mode;
  // With --config-mode, every group given must belong to that mode. --config-mode 1 with --dev-key
  // is refused, and mode 3 takes none of the three groups.
  if ((options.dev_key_given && mode != 0) || (options.lot_given && mode != 1) ||
      (options.update_given && mode != 2)) {
    usage("set-config", "an option given does not go with --config-mode " + std::to_string(mode));
    return -1;
  }
  // A mode 0 order without a key would blank the device's key; an update needs its file.
  if (mode == 0 && !options.dev_key_given) {
    usage("set-config", "--config-mode 0 sets the device key: give --dev-key");
    return -1;
  }
  // Only a non-empty --update-file passes, whatever update_given says.
  if (mode == 2 && options.update_file.empty()) {
    usage("set-config", "--config-mode 2 sends an update: give --update-file");
    return -1;
  }
  return mode;
}

const char* given_or_null(bool given, const std::string& text) { return given ? text.c_str() : nullptr; }

}  // namespace

int run_set_config(const output_t& output, const set_config_options_t& options) {
  if (!is_mac(options.mac)) return not_a_mac("set-config", options.mac);
  // The Wi-Fi MAC is checked only when it is given.
  if (options.wifi_mac_given && !is_mac(options.wifi_mac)) return not_a_mac("set-config", options.wifi_mac);
  const std::int32_t mode = config_mode(options);
  if (mode < 0) return kExitUsage;
  if (!plugin_ready(search::binding.uid())) return kExitFailure;
  output_t quiet = output;
  quiet.json = false;
  running_search_t running(quiet, options.search);
  if (!running.started()) return start_failed();
  device_info_t device{};
  if (!running.wait_for_mac(options.mac, options.search.for_seconds, device)) {
    return not_found(options.mac, options.search.for_seconds);
  }
  const std::string host = DEVICE_TEXT(device, host);
  const std::string mac = DEVICE_TEXT(device, mac);
  // The device's own Wi-Fi MAC keeps it as it is; the reader's "0" for an empty element is no
  // MAC and is not sent as one.
  const std::string reported_wifi_mac = DEVICE_TEXT(device, wifi_mac);
  const char* wifi_mac = options.wifi_mac_given        ? options.wifi_mac.c_str()
                         : is_mac(reported_wifi_mac)   ? reported_wifi_mac.c_str()
                                                       : nullptr;
  const std::string sn = DEVICE_TEXT(device, sn);
  // A lot that is not given is sent back as the device reported it.
  const std::string lot = options.lot_given ? options.lot : DEVICE_TEXT(device, lot);
  // The key, update file and md5 go as null when not given, and update_type is passed as it
  // stands.
  const std::int32_t status = running.component().call(
      search::set_config, host.c_str(), mac.c_str(), wifi_mac, mode, sn.c_str(),
      given_or_null(options.dev_key_given, options.dev_key), lot.c_str(), options.update_type,
      given_or_null(!options.update_file.empty(), options.update_file),
      given_or_null(!options.md5.empty(), options.md5));
  running.finish();
  if (status != 0) return order_failed("set-config");
  return order_sent(output, "set-config", device);
}

}  // namespace cli
