// utility-cli: the utility plug-in from a shell. It loads nexa and the plug-in as any host does
// (utility-cli_libs.x beside the program names the libraries) and drives the components only
// through their tables.
// Exit status: 0 on success, 1 on a failure explained on standard error, 2 on a usage error.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <sstream>
#include <string>

#include "platform/console.h"
#include "utility/cli/commands.h"

namespace {

// Shared by search, set-ip and set-config, so all three take the same adapter and broadcast
// options into the search_options_t they are given. Each command adds its own --for, with its own
// default.
void add_search_options(CLI::App& command, cli::search_options_t& options) {
  command.add_option("--adapter", options.adapter,
                     "Search only the adapter holding this local address (default: every "
                     "adapter that is up, not loopback, with an IPv4 address)");
  command.add_option("--mask", options.mask, "Mask that goes with --adapter");
  command.add_option("--gateway", options.gateway, "Gateway that goes with --adapter");
  // A value outside 0 to 3600 is a parse error and ends with the usage status.
  command.add_option("--period", options.period_seconds, "Seconds between repeated broadcasts (default 5)")
      ->check(CLI::Range(0, 3600));
  command.add_option("--mode", options.mode, "broadcast, multicast or both")
      ->check(CLI::IsMember({"both", "broadcast", "multicast"}));
}

}  // namespace

// The whole command tree is built before a single parse. Every option is bound to a local variable
// or struct, which the matching run_ function receives once parsing has succeeded.
int main(int argc, char** argv) {
  // Libraries print diagnostics on standard output (nexa's "lib (...) loaded!" lines, say):
  // they go to standard error, so standard output carries only what this program writes.
  cli::output_t output;
  // When the diversion works, the program's own output goes to the stream it returns; otherwise
  // output.out keeps its default.
  if (std::FILE* own = platform::divert_standard_output()) output.out = own;
  // Progress is shown only when standard error is a terminal.
  output.progress = platform::is_terminal(stderr);

  CLI::App app{"utility-cli: play, record, capture and inspect rkv recordings, find devices, "
               "follow a push server and keep a name table, through the utility plug-in"};
  // Exactly one top-level subcommand: with none or with two, parsing throws and the catch below
  // answers with the usage status.
  app.require_subcommand(1);
  bool json = false;
  // Parsed into a local and copied into output only after parsing has succeeded.
  app.add_flag("--json", json, "One JSON object per line instead of text for people");

  std::string info_recording;
  CLI::App* info = app.add_subcommand("info", "What the player reports about a recording, and "
                                              "its frames counted by type");
  info->add_option("REC", info_recording, "Recording (.rkv)")->required();

  cli::play_options_t play_options;
  CLI::App* play = app.add_subcommand("play", "One line per frame: type, time, length, display");
  play->add_option("REC", play_options.recording, "Recording (.rkv)")->required();
  play->add_option("--speed", play_options.speed,
                   "With --paced: 1 real time, 2 twice as fast, -2 half as fast, 0 no waits");
  // The range is inclusive, so 0 and 100 are both accepted.
  play->add_option("--seek", play_options.seek_percent, "Start at this percentage of the recording")
      ->check(CLI::Range(0.0, 100.0));
  // Without --paced, frames are pulled; --speed given without it is rejected after parsing.
  play->add_flag("--paced", play_options.paced, "Paced by the playback thread (else pulled)");
  play->add_option("--video-out", play_options.video_out,
                   "Write the video payloads to FILE as an elementary stream");

  cli::record_options_t record_options;
  CLI::App* record = app.add_subcommand("record", "Record an H.264/H.265 elementary stream as an "
                                                  "rkv version 3 recording");
  record->add_option("IN", record_options.input, "Elementary stream (.h264, .264, .h265, .265, .hevc)")
      ->required();
  record->add_option("OUT", record_options.recording, "Recording to write (.rkv)")->required();
  record->add_option("--codec", record_options.codec, "h264 or h265 (default: by IN's extension)")
      ->check(CLI::IsMember({"h264", "h265"}));
  record->add_option("--fps", record_options.fps, "Frames per second (default 25)")
      ->check(CLI::Range(0.1, 1000.0));
  record->add_option("--text", record_options.text, "Text kept in the header (at most 68 bytes)");

  cli::capture_options_t capture_options;
  CLI::App* capture = app.add_subcommand("capture", "Decode the frame at a time and write it as BMP");
  capture->add_option("REC", capture_options.recording, "Recording (.rkv)")->required();
  capture->add_option("--at", capture_options.at_seconds, "Seconds from the start")
      ->required()
      ->check(CLI::NonNegativeNumber);
  capture->add_option("OUT", capture_options.bmp, "Picture to write (.bmp)")->required();
  // Only 1 to 4 pass; the number goes unchanged to the capture component.
  capture->add_option("--format", capture_options.format,
                      "1 BGRA, 2 RGBA, 3 ARGB (32-bit), 4 RGB 565 (default 1)")
      ->check(CLI::Range(1, 4));

  std::string recover_recording;
  CLI::App* recover = app.add_subcommand("recover", "Run the recover component on a recording");
  recover->add_option("REC", recover_recording, "Recording (.rkv)")->required();

  std::string repair_in, repair_out;
  CLI::App* repair = app.add_subcommand(
      "repair", "Write what can be saved of a recording that was cut, never closed or damaged "
                "to a new, complete recording of the same version (IN is never changed)");
  repair->add_option("IN", repair_in, "Damaged recording (.rkv)")->required();
  repair->add_option("OUT", repair_out, "Recording to write (.rkv); must not exist")->required();

  cli::search_options_t search_options;
  CLI::App* search = app.add_subcommand("search", "Find the devices on the local networks");
  add_search_options(*search, search_options);
  // For search, --for keeps the default of 3 from search_options_t.
  search->add_option("--for", search_options.for_seconds, "Seconds to listen (default 3)")
      ->check(CLI::Range(0.1, 3600.0));

  cli::set_ip_options_t set_ip_options;
  CLI::App* set_ip = app.add_subcommand("set-ip", "Send a device, found by its MAC, new network "
                                                  "settings");
  add_search_options(*set_ip, set_ip_options.search);
  // Set before the option is added, so set-ip defaults to 5 seconds while search keeps 3;
  // set-config does the same below.
  set_ip_options.search.for_seconds = 5;
  set_ip->add_option("--for", set_ip_options.search.for_seconds,
                     "Seconds to look for the device (default 5)")
      ->check(CLI::Range(0.1, 3600.0));
  set_ip->add_option("MAC", set_ip_options.mac, "The device's MAC as it reports it")->required();
  set_ip->add_option("--ip", set_ip_options.ip, "New address")->required();
  set_ip->add_option("--new-mask", set_ip_options.mask, "New mask")->required();
  set_ip->add_option("--new-gateway", set_ip_options.gateway, "New gateway")->required();

  cli::set_config_options_t set_config_options;
  CLI::App* set_config = app.add_subcommand("set-config", "Send a device, found by its MAC, a "
                                                          "configuration order");
  add_search_options(*set_config, set_config_options.search);
  set_config_options.search.for_seconds = 5;
  set_config->add_option("--for", set_config_options.search.for_seconds,
                         "Seconds to look for the device (default 5)")
      ->check(CLI::Range(0.1, 3600.0));
  set_config->add_option("MAC", set_config_options.mac, "The device's MAC")->required();
  // The option pointers are kept so that, after parsing, their counts can tell which of these
  // options the user gave.
  CLI::Option* wifi_mac_option = set_config->add_option(
      "--wifi-mac", set_config_options.wifi_mac, "Default: as the device reports it");
  CLI::Option* mode_option = set_config->add_option(
      "--config-mode", set_config_options.mode,
      "0 device key, 1 lot, 2 update, 3 none of them (default: from the options given)");
  CLI::Option* dev_key_option = set_config->add_option("--dev-key", set_config_options.dev_key, "Device key");
  CLI::Option* lot_option = set_config->add_option("--lot", set_config_options.lot,
                                                   "Default with --config-mode 1: as the device reports it");
  CLI::Option* update_type_option =
      set_config->add_option("--update-type", set_config_options.update_type, "Update type number");
  CLI::Option* update_file_option =
      set_config->add_option("--update-file", set_config_options.update_file, "Update file");
  CLI::Option* md5_option = set_config->add_option("--md5", set_config_options.md5, "MD5 of the update file");

  cli::push_options_t push_options;
  CLI::App* push = app.add_subcommand("push", "Keep a heartbeat connection to a push server and "
                                              "show its messages");
  push->add_option("--server", push_options.server, "HOST:PORT")->required();
  push->add_option("--sn", push_options.sn, "Device serial number")->required();
  push->add_option("--for", push_options.for_seconds, "Seconds to stay connected (default 30)")
      ->check(CLI::Range(0.1, 86400.0));

  cli::dns_options_t dns_options;
  CLI::App* dns = app.add_subcommand("dns", "Look a name up in a name table file, add one, or "
                                            "list the table");
  dns->add_option("--table", dns_options.table, "Name table file")->required();
  // dns takes at most one of lookup and add; with neither, it lists the table, as its description
  // says.
  dns->require_subcommand(0, 1);
  CLI::App* lookup = dns->add_subcommand("lookup", "The address of a name");
  lookup->add_option("NAME", dns_options.lookup)->required();
  CLI::App* add = dns->add_subcommand("add", "Add a name and its address");
  add->add_option("NAME", dns_options.add_name)->required();
  add->add_option("ADDRESS", dns_options.add_address)->required();

  // CLI11 reports help requests and usage errors as ParseError. app.exit writes help into said and
  // the complaint into complaint, and gives 0 for a help request.
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    std::ostringstream said;
    std::ostringstream complaint;
    const int code = app.exit(error, said, complaint);
    const std::string help = said.str();
    // Help goes to the program's own output and complaints go to standard error. A help request
    // exits with kExitOk, and every other parse error with kExitUsage.
    std::fwrite(help.data(), 1, help.size(), output.out);
    std::fflush(output.out);
    const std::string text = complaint.str();
    if (!text.empty()) std::fprintf(stderr, "utility-cli: %s", text.c_str());
    return code == 0 ? cli::kExitOk : cli::kExitUsage;
  }
  output.json = json;
  // count() is how many times an option was given, so each flag is true only when the user named
  // the option, even if the value equals its default.
  set_config_options.wifi_mac_given = wifi_mac_option->count() > 0;
  set_config_options.mode_given = mode_option->count() > 0;
  set_config_options.dev_key_given = dev_key_option->count() > 0;
  set_config_options.lot_given = lot_option->count() > 0;
  // Any one of the three update options marks the update as given.
  set_config_options.update_given =
      update_type_option->count() + update_file_option->count() + md5_option->count() > 0;

  // Checked after parsing because the rule spans two options; it ends with the usage status, as a
  // parse error does.
  if (play->parsed() && play_options.speed && !play_options.paced) {
    std::fputs("utility-cli: play: --speed needs --paced (pulled frames come as fast as they "
               "are read)\n", stderr);
    return cli::kExitUsage;
  }

  // Only one subcommand can have been parsed, so the first true parsed() picks the command. Any
  // std::exception that a command lets out is reported through cli::fail.
  try {
    if (info->parsed()) return cli::run_info(output, info_recording);
    if (play->parsed()) return cli::run_play(output, play_options);
    if (record->parsed()) return cli::run_record(output, record_options);
    if (capture->parsed()) return cli::run_capture(output, capture_options);
    if (recover->parsed()) return cli::run_recover(output, recover_recording);
    if (repair->parsed()) return cli::run_repair(output, repair_in, repair_out);
    if (search->parsed()) return cli::run_search(output, search_options);
    if (set_ip->parsed()) return cli::run_set_ip(output, set_ip_options);
    if (set_config->parsed()) return cli::run_set_config(output, set_config_options);
    if (push->parsed()) return cli::run_push(output, push_options);
    if (dns->parsed()) return cli::run_dns(output, dns_options);
  } catch (const std::exception& error) {
    return cli::fail(error.what());
  }
  // Reached only when none of the subcommands above reports parsed.
  return cli::kExitUsage;
}
