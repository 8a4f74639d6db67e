#pragma once
// The subcommands of utility-cli, each returning the program's exit status.
#include <cstdint>
#include <optional>
#include <string>

#include "utility/cli/output.h"

namespace cli {

// Loads nexa's list file beside the program (which names the plug-in and the bitmap library)
// and checks that the component type the command needs is there.
bool plugin_ready(const char* uid);

// Waits, for at most limit_ms, until the calls that components posted to nexa's shared pool have
// run and their strands and timers are gone, then stops the pool. A component's stop posts its
// last steps (an order goes out before its sockets close): without this wait the program could
// end before they run. False when the time ran out.
bool finish_posted_work(int limit_ms);

int run_info(const output_t& output, const std::string& recording);

struct play_options_t {
  std::string recording;
  std::optional<std::int32_t> speed;
  std::optional<double> seek_percent;
  bool paced = false;
  std::string video_out;
};
int run_play(const output_t& output, const play_options_t& options);

struct record_options_t {
  std::string input;
  std::string recording;
  std::string codec;  // "h264", "h265" or empty: from the input's extension
  double fps = 25;
  std::string text;
};
int run_record(const output_t& output, const record_options_t& options);

struct capture_options_t {
  std::string recording;
  double at_seconds = 0;
  std::string bmp;
  std::int32_t format = 1;
};
int run_capture(const output_t& output, const capture_options_t& options);

int run_recover(const output_t& output, const std::string& recording);

// Writes what can be saved of a cut, never closed or damaged recording to a new file.
int run_repair(const output_t& output, const std::string& in, const std::string& out);

struct search_options_t {
  std::string adapter;  // the local address the search starts with
  std::string mask;
  std::string gateway;
  std::int32_t period_seconds = 0;
  double for_seconds = 3;
  std::string mode = "both";
};
int run_search(const output_t& output, const search_options_t& options);

struct set_ip_options_t {
  search_options_t search;
  std::string mac;
  std::string ip, mask, gateway;
};
int run_set_ip(const output_t& output, const set_ip_options_t& options);

struct set_config_options_t {
  search_options_t search;
  std::string mac;
  std::string wifi_mac;
  std::int32_t mode = 0;
  std::string dev_key, lot, update_file, md5;
  std::int32_t update_type = 0;
  // Which options the user gave: only those are sent.
  bool wifi_mac_given = false, mode_given = false, dev_key_given = false, lot_given = false;
  bool update_given = false;  // --update-type, --update-file or --md5
};
int run_set_config(const output_t& output, const set_config_options_t& options);

struct push_options_t {
  std::string server;  // HOST:PORT
  std::string sn;
  double for_seconds = 30;
};
int run_push(const output_t& output, const push_options_t& options);

struct dns_options_t {
  std::string table;
  std::string lookup;
  std::string add_name, add_address;
};
int run_dns(const output_t& output, const dns_options_t& options);

}  // namespace cli
