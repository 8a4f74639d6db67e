// search, set-ip and set-config from end to end on Linux: utility-cli in one network namespace,
// and in another the simulated device of the device search tests (device_search_netns_tests run
// in its device role), joined by a veth pair the test makes and removes.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/netns_pair.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_folder.h"

namespace {

using namespace std::chrono_literals;
using testsupport::quoted;
using testsupport::read_all;
using testsupport::shell;

TEST(SearchCommandInNamespaces, ListsTheDeviceAndSendsItOrdersByItsMac) {
  const std::string unavailable = testsupport::NetnsPair::unavailable();
  if (!unavailable.empty()) GTEST_SKIP() << unavailable;
  const auto device_program = testsupport::built_program("device_search_netns_tests");
  if (!std::filesystem::exists(device_program)) GTEST_SKIP() << "the simulated device is not built";
  testsupport::NetnsPair ns("rwcli-");
  const std::string failed = ns.make();
  if (!failed.empty()) GTEST_SKIP() << "cannot make the namespaces: " << failed;

  testsupport::TempDir dir;
  const std::string log = (dir / "device.log").string();
  const pid_t device = ::fork();
  if (device == 0) {
    ::setenv("RW_NETNS_ROLE", "device", 1);
    ::setenv("RW_NETNS_LOG", log.c_str(), 1);
    // A name with an escape sequence and a byte of a Latin-1 code page.
    ::setenv("RW_NETNS_DEVICE_NAME", "evil\x1b[2Jname\xe9", 1);
    if (!std::freopen("/dev/null", "w", stdout)) std::_Exit(126);
    ::execlp("ip", "ip", "netns", "exec", ns.device().c_str(), device_program.c_str(),
             "--gtest_filter=DeviceSearchInNamespaces.DeviceRole", static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  for (int i = 0; i < 100 && !std::filesystem::exists(log + ".ready"); ++i) {
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(std::filesystem::exists(log + ".ready")) << "the device did not start";

  const std::string cli = "ip netns exec " + ns.host() + " " +
                          quoted(testsupport::built_program("utility-cli").string());
  const auto found = shell(cli + " --json search --period 1 --for 2 2>/dev/null");
  EXPECT_EQ(found.exit_code, 0) << found.out;
  EXPECT_NE(found.out.find(R"("host":"10.77.1.1","port":8080,"sn":"SN-77","mac":"00:11:22:33:44:55")"),
            std::string::npos)
      << found.out;

  // The table shows the name without its escape, and the JSON line stays UTF-8.
  const auto table = shell(cli + " search --period 1 --for 2 2>/dev/null");
  EXPECT_EQ(table.exit_code, 0) << table.out;
  EXPECT_NE(table.out.find("evil?[2Jname?"), std::string::npos) << table.out;
  EXPECT_EQ(table.out.find('\x1b'), std::string::npos) << table.out;
  EXPECT_NE(found.out.find(R"("name":"evil\u001b[2Jname\u00e9")"), std::string::npos) << found.out;
  EXPECT_EQ(found.out.find('\xe9'), std::string::npos) << found.out;

  // Orders the command refuses: usage errors, and nothing goes out (each carries a marker
  // address the device log must not show).
  const std::vector<std::string> refused = {
      "set-ip zz:zz:zz:zz:zz:zz --ip 10.77.1.41 --new-mask 255.255.255.0 --new-gateway 10.77.1.254",
      "set-ip hello --ip 10.77.1.42 --new-mask 255.255.255.0 --new-gateway 10.77.1.254",
      "set-ip 00:11:22:33:44:55 --ip banana --new-mask 255.255.255.0 --new-gateway 10.77.1.43",
      "set-ip 00:11:22:33:44:55 --ip 10.77.1.300 --new-mask 255.255.255.0 --new-gateway 10.77.1.44",
      "set-ip 00:11:22:33:44:55 --ip 10.77.1.45 --new-mask 255.255.255 --new-gateway 10.77.1.254",
      "set-config zz:zz --dev-key 10.77.1.46",
      "set-config 00:11:22:33:44:55",
      "set-config 00:11:22:33:44:55 --config-mode 0 --lot 10.77.1.47",
      "set-config 00:11:22:33:44:55 --wifi-mac 10.77.1.48",
  };
  for (const std::string& order : refused) {
    const auto refusal = shell(cli + " " + order + " --for 1 2>&1");
    EXPECT_EQ(refusal.exit_code, 2) << order << "\n" << refusal.out;
    EXPECT_EQ(refusal.out.find("order sent"), std::string::npos) << refusal.out;
  }

  const auto ordered = shell(cli + " set-ip 00-11-22-33-44-55 --ip 10.77.1.20 --new-mask "
                                   "255.255.255.0 --new-gateway 10.77.1.254 --for 3 2>&1");
  EXPECT_EQ(ordered.exit_code, 0) << ordered.out;
  EXPECT_NE(ordered.out.find("set-ip order sent to 00:11:22:33:44:55 (sn SN-77"), std::string::npos)
      << ordered.out;

  const auto unknown = shell(cli + " set-ip 66:66:66:66:66:66 --ip 10.77.1.30 --new-mask "
                                   "255.255.255.0 --new-gateway 10.77.1.254 --for 1 2>&1");
  EXPECT_EQ(unknown.exit_code, 1) << unknown.out;
  EXPECT_NE(unknown.out.find("no device with MAC 66:66:66:66:66:66"), std::string::npos) << unknown.out;

  // Two configuration orders whose options land in different elements of the message.
  struct config_case_t {
    const char* options;
    std::vector<const char*> elements;
  };
  const std::vector<config_case_t> config_cases = {
      {"--config-mode 0 --dev-key cli-key", {"<SN>SN-77</SN>", "<DevKey>cli-key</DevKey>"}},
      {"--config-mode 2 --update-type 3 --update-file fw.bin --md5 0123abcd",
       {"<UpdateType>3</UpdateType>", "<UpdateFile>fw.bin</UpdateFile>", "<Md5>0123abcd</Md5>"}},
      {"--lot lot-9", {"<Lot>lot-9</Lot>"}},
  };
  for (const auto& order : config_cases) {
    const auto configured =
        shell(cli + " set-config 00:11:22:33:44:55 " + order.options + " --for 3 2>&1");
    EXPECT_EQ(configured.exit_code, 0) << order.options << "\n" << configured.out;
    EXPECT_NE(configured.out.find("set-config order sent to 00:11:22:33:44:55 (sn SN-77"),
              std::string::npos)
        << configured.out;
  }

  std::this_thread::sleep_for(300ms);
  std::ofstream(log + ".stop") << "stop";
  int status = 0;
  for (int i = 0; i < 200 && ::waitpid(device, &status, WNOHANG) == 0; ++i) {
    std::this_thread::sleep_for(50ms);
  }
  if (::waitpid(device, &status, WNOHANG) == 0) {
    ::kill(device, SIGKILL);
    ::waitpid(device, &status, 0);
  }
  const std::string heard = read_all(log);
  EXPECT_NE(heard.find("<SETIP>10.77.1.20</SETIP>"), std::string::npos) << heard;
  EXPECT_NE(heard.find("<SN>SN-77</SN>"), std::string::npos) << heard;
  EXPECT_EQ(heard.find("10.77.1.30"), std::string::npos) << "no order for a device that never answered";
  for (const char* marker : {"10.77.1.41", "10.77.1.42", "10.77.1.43", "10.77.1.44", "10.77.1.45",
                             "10.77.1.46", "10.77.1.47", "10.77.1.48"}) {
    EXPECT_EQ(heard.find(marker), std::string::npos) << "a refused order went out: " << marker;
  }
  // Each order goes out through both servers; every copy carries the device's address and MAC
  // as it answered, and the elements of its mode.
  std::vector<std::string> config_orders;
  std::istringstream lines(heard);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("<Order>SetConfig</Order>") != std::string::npos) config_orders.push_back(line);
  }
  for (const auto& order : config_cases) {
    int copies = 0;
    for (const std::string& line : config_orders) {
      if (line.find(order.elements.back()) == std::string::npos) continue;
      ++copies;
      std::vector<const char*> expected = {"<IP>10.77.1.1</IP>", "<Mac>00:11:22:33:44:55</Mac>", "<Key>"};
      expected.insert(expected.end(), order.elements.begin(), order.elements.end());
      for (const char* part : expected) EXPECT_NE(line.find(part), std::string::npos) << part << " in " << line;
      // Only what the user gave: no device key unless one was given, never an empty one.
      if (std::string(order.options).find("--dev-key") == std::string::npos) {
        EXPECT_EQ(line.find("<DevKey"), std::string::npos) << line;
      }
    }
    EXPECT_GE(copies, 1) << order.options << "\n" << heard;
  }
}

// A machine whose only adapter is loopback: the search says there is nothing to search, in the
// table and as a JSON line, instead of finding 0 devices.
TEST(SearchCommandInNamespaces, SaysSoWhenNoAdapterCanBeSearched) {
  const std::string unavailable = testsupport::NetnsPair::unavailable();
  if (!unavailable.empty()) GTEST_SKIP() << unavailable;
  const std::string name = "rwcli-lo" + std::to_string(::getpid());
  struct removed_t {
    std::string name;
    ~removed_t() { testsupport::run_quietly("ip netns del " + name); }
  } remove{name};
  if (testsupport::run_quietly("ip netns add " + name) != 0 ||
      testsupport::run_quietly("ip -n " + name + " link set lo up") != 0) {
    GTEST_SKIP() << "cannot make a namespace";
  }
  const std::string cli = "ip netns exec " + name + " " +
                          quoted(testsupport::built_program("utility-cli").string());
  const auto plain = shell(cli + " search --for 1 2>&1");
  EXPECT_EQ(plain.exit_code, 1) << plain.out;
  EXPECT_NE(plain.out.find("no usable network adapter"), std::string::npos) << plain.out;
  EXPECT_EQ(plain.out.find("device(s) found"), std::string::npos) << plain.out;
  const auto json = shell(cli + " --json search --for 1 2>/dev/null");
  EXPECT_EQ(json.exit_code, 1) << json.out;
  EXPECT_EQ(json.out.rfind("{\"error\":\"no usable network adapter", 0), 0u) << json.out;
}

}  // namespace
