#pragma once
// Two network namespaces joined by a veth pair, for the end-to-end network tests on Linux (run
// as root): a host side at 10.77.1.10/24 whose gateway is the device side at 10.77.1.1, both
// routing the multicast range over the pair and without IPv6 (no neighbour discovery noise).
// The namespaces are removed on destruction, and also when the test is interrupted.
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

inline constexpr const char* kNetnsHostIp = "10.77.1.10";
inline constexpr const char* kNetnsDeviceIp = "10.77.1.1";

// The command's exit status, its output thrown away.
inline int run_quietly(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str());
}

// Other networks than the default /24 with its gateway: the addresses with their prefix
// lengths, and whether the host side has a default route through the device side's address.
struct NetnsLayout {
  std::string host_cidr = std::string(kNetnsHostIp) + "/24";
  std::string device_cidr = std::string(kNetnsDeviceIp) + "/24";
  bool default_route = true;
};

class NetnsPair {
 public:
  // `prefix` keeps the names of different test programs apart; the process id those of runs.
  explicit NetnsPair(const std::string& prefix, NetnsLayout layout = {})
      : host_(prefix + "h" + std::to_string(::getpid())), device_(prefix + "d" + std::to_string(::getpid())),
        layout_(std::move(layout)) {}
  ~NetnsPair() {
    remove();
    if (active() == this) active() = nullptr;
  }
  NetnsPair(const NetnsPair&) = delete;
  NetnsPair& operator=(const NetnsPair&) = delete;

  // Empty when made and carrying traffic, else the step that failed.
  std::string make() {
    active() = this;
    std::signal(SIGINT, remove_on_signal);
    std::signal(SIGTERM, remove_on_signal);
    remove();
    const std::string h = host_, d = device_;
    const std::string device_ip = layout_.device_cidr.substr(0, layout_.device_cidr.find('/'));
    std::vector<std::string> steps{
             "ip netns add " + h, "ip netns add " + d, "ip -n " + h + " link set lo up",
             "ip -n " + d + " link set lo up",
             "ip netns exec " + h + " sysctl -qw net.ipv6.conf.all.disable_ipv6=1",
             "ip netns exec " + d + " sysctl -qw net.ipv6.conf.all.disable_ipv6=1",
             "ip link add vh netns " + h + " type veth peer name vd netns " + d,
             "ip -n " + h + " addr add " + layout_.host_cidr + " brd + dev vh",
             "ip -n " + d + " addr add " + layout_.device_cidr + " brd + dev vd",
             "ip -n " + h + " link set vh up", "ip -n " + d + " link set vd up",
             "ip -n " + h + " route add 224.0.0.0/4 dev vh",
             "ip -n " + d + " route add 224.0.0.0/4 dev vd"};
    if (layout_.default_route) steps.push_back("ip -n " + h + " route add default via " + device_ip);
    for (const std::string& step : steps) {
      if (run_quietly(step) != 0) return step;
    }
    // The pair carries traffic once both ends are up (bounded wait).
    for (int i = 0; i < 50; ++i) {
      if (run_quietly("ip -n " + h + " link show vh | grep -q LOWER_UP") == 0 &&
          run_quietly("ip -n " + d + " link show vd | grep -q LOWER_UP") == 0) {
        return {};
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "the veth pair never came up";
  }

  void remove() {
    run_quietly("ip netns del " + host_);
    run_quietly("ip netns del " + device_);
  }

  const std::string& host() const { return host_; }
  const std::string& device() const { return device_; }

  // Why namespaces cannot be made by this process, or empty when they can be tried.
  static std::string unavailable() {
    if (::geteuid() != 0) return "making network namespaces needs root";
    if (run_quietly("ip -V") != 0) return "the ip tool is missing";
    return {};
  }

 private:
  static NetnsPair*& active() {
    static NetnsPair* pair = nullptr;
    return pair;
  }
  static void remove_on_signal(int number) {
    if (active()) active()->remove();
    std::signal(number, SIG_DFL);
    std::raise(number);
  }

  std::string host_, device_;
  NetnsLayout layout_;
};

}  // namespace testsupport
