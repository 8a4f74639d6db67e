// search and set-ip from end to end on Linux: utility-cli in one network namespace, and in
// another the simulated device of the device search tests (device_search_netns_tests run in
// its device role), joined by a veth pair the test makes and removes.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_folder.h"

namespace {

using namespace std::chrono_literals;
using testsupport::quoted;
using testsupport::shell;

constexpr const char* kHostIp = "10.77.1.10";
constexpr const char* kDeviceIp = "10.77.1.1";  // also the host side's gateway

int quiet(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

class Namespaces {
 public:
  Namespaces()
      : host_("rwcli-h" + std::to_string(::getpid())), device_("rwcli-d" + std::to_string(::getpid())) {}
  ~Namespaces() { remove(); }
  Namespaces(const Namespaces&) = delete;
  Namespaces& operator=(const Namespaces&) = delete;

  // Empty when made, else the step that failed.
  std::string make() {
    remove();
    const std::string h = host_, d = device_;
    for (const std::string& step : std::vector<std::string>{
             "ip netns add " + h, "ip netns add " + d, "ip -n " + h + " link set lo up",
             "ip -n " + d + " link set lo up",
             "ip netns exec " + h + " sysctl -qw net.ipv6.conf.all.disable_ipv6=1",
             "ip netns exec " + d + " sysctl -qw net.ipv6.conf.all.disable_ipv6=1",
             "ip link add vh netns " + h + " type veth peer name vd netns " + d,
             "ip -n " + h + " addr add " + kHostIp + "/24 brd + dev vh",
             "ip -n " + d + " addr add " + kDeviceIp + "/24 brd + dev vd",
             "ip -n " + h + " link set vh up", "ip -n " + d + " link set vd up",
             "ip -n " + h + " route add default via " + kDeviceIp,
             "ip -n " + h + " route add 224.0.0.0/4 dev vh",
             "ip -n " + d + " route add 224.0.0.0/4 dev vd"}) {
      if (quiet(step) != 0) return step;
    }
    for (int i = 0; i < 50; ++i) {
      if (quiet("ip -n " + h + " link show vh | grep -q LOWER_UP") == 0 &&
          quiet("ip -n " + d + " link show vd | grep -q LOWER_UP") == 0) {
        return {};
      }
      std::this_thread::sleep_for(100ms);
    }
    return "the veth pair never came up";
  }
  void remove() {
    quiet("ip netns del " + host_);
    quiet("ip netns del " + device_);
  }
  const std::string& host() const { return host_; }
  const std::string& device() const { return device_; }

 private:
  std::string host_, device_;
};

Namespaces* active = nullptr;
void remove_on_signal(int number) {
  if (active) active->remove();
  std::signal(number, SIG_DFL);
  std::raise(number);
}

std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST(SearchCommandInNamespaces, ListsTheDeviceAndSendsItASetIpOrderByItsMac) {
  if (::geteuid() != 0) GTEST_SKIP() << "making network namespaces needs root";
  if (quiet("ip -V") != 0) GTEST_SKIP() << "the ip tool is missing";
  const auto device_program = testsupport::built_program("device_search_netns_tests");
  if (!std::filesystem::exists(device_program)) GTEST_SKIP() << "the simulated device is not built";
  Namespaces ns;
  active = &ns;
  std::signal(SIGINT, remove_on_signal);
  std::signal(SIGTERM, remove_on_signal);
  const std::string failed = ns.make();
  if (!failed.empty()) GTEST_SKIP() << "cannot make the namespaces: " << failed;

  testsupport::TempDir dir;
  const std::string log = (dir / "device.log").string();
  const pid_t device = ::fork();
  if (device == 0) {
    ::setenv("RW_NETNS_ROLE", "device", 1);
    ::setenv("RW_NETNS_LOG", log.c_str(), 1);
    std::freopen("/dev/null", "w", stdout);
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

  const auto ordered = shell(cli + " set-ip 00-11-22-33-44-55 --ip 10.77.1.20 --new-mask "
                                   "255.255.255.0 --new-gateway 10.77.1.254 --for 3 2>&1");
  EXPECT_EQ(ordered.exit_code, 0) << ordered.out;
  EXPECT_NE(ordered.out.find("set-ip order sent to 00:11:22:33:44:55 (sn SN-77"), std::string::npos)
      << ordered.out;

  const auto unknown = shell(cli + " set-ip 66:66:66:66:66:66 --ip 10.77.1.30 --new-mask "
                                   "255.255.255.0 --new-gateway 10.77.1.254 --for 1 2>&1");
  EXPECT_EQ(unknown.exit_code, 1) << unknown.out;
  EXPECT_NE(unknown.out.find("no device with MAC 66:66:66:66:66:66"), std::string::npos) << unknown.out;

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
  ns.remove();
  active = nullptr;
}

}  // namespace
