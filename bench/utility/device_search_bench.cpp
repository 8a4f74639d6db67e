// 1000 simulated devices on loopback answer one broadcast search at once: how long the device
// search takes to deliver every answer to its client, against a plain socket that receives the
// same burst (the anchor), in the same run. Every answer must arrive.
//
//   bench_device_search [DEVICES] [ROUNDS]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nexa/nexa.h>
#include <tagtree/xml.h>
#include <wirekit/udp_socket.h>

#include "bench/support/timing.h"
#include "utility/network/adapter_plan.h"
#include "utility/network/device_search_impl.h"

namespace {

using namespace std::chrono_literals;

std::string answer_of(int device) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><Message><DevName>bench device</DevName>"
         "<DevType>IPC</DevType><SN>SN-" +
         std::to_string(device) +
         "</SN><Url>http://127.0.0.1:8080/</Url><Mac>00:11:22:33:44:55</Mac>"
         "<Ver>1.0.0</Ver><ChannelName>channel</ChannelName></Message> ";
}

int udp_socket(const char* ip, std::uint16_t port) {
  const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
  const int on = 1;
  ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  const int buffer = 4 * 1024 * 1024;
  ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  ::inet_pton(AF_INET, ip, &address.sin_addr);
  if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    std::perror("bind");
    std::exit(2);
  }
  timeval patience{5, 0};
  ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  return s;
}

void send_burst(int from, const sockaddr_in& to, int devices) {
  for (int d = 0; d < devices; ++d) {
    const std::string answer = answer_of(d);
    ::sendto(from, answer.data(), answer.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }
}

// The anchor: a plain socket reads the burst.
double anchor_seconds(int devices) {
  const int receiver = udp_socket("127.0.0.1", 0);
  sockaddr_in to{};
  socklen_t size = sizeof to;
  ::getsockname(receiver, reinterpret_cast<sockaddr*>(&to), &size);
  const int sender = udp_socket("127.0.0.1", 0);
  const auto start = bench::Clock::now();
  std::thread burst([&] { send_burst(sender, to, devices); });
  char buffer[8192];
  int received = 0;
  while (received < devices && ::recv(receiver, buffer, sizeof buffer, 0) > 0) ++received;
  const double elapsed = std::chrono::duration<double>(bench::Clock::now() - start).count();
  burst.join();
  ::close(receiver);
  ::close(sender);
  return received == devices ? elapsed : -1;
}

struct Delivered {
  std::mutex lock;
  std::condition_variable changed;
  std::set<std::string> serials;
};

// One search answered by every device: the seconds until the client had every answer, or -1
// when some never arrived within 5 s.
double search_seconds(int devices) {
  // The devices: one socket on every address of port 21000, as devices listen for broadcasts.
  const int device_socket = udp_socket("0.0.0.0", 21000);

  Delivered delivered;
  // The client wakes the waiting thread once it has every answer, as a client waiting for the
  // whole list would: a wake-up per answer would time the waiting thread's switches, not the search.
  auto client = nexa::callback_t<void(utility::device_info_t, std::int32_t)>::bind(
      [&delivered, devices](utility::device_info_t info, std::int32_t status) {
        if (status != 0) return;
        bool all = false;
        {
          std::lock_guard<std::mutex> hold(delivered.lock);
          delivered.serials.insert(info.sn);
          all = delivered.serials.size() == static_cast<std::size_t>(devices);
        }
        if (all) delivered.changed.notify_all();
      });
  utility::device_search_impl* engine = utility::device_search_impl::create();
  engine->make_strand();
  engine->set_client(client.get());
  engine->create_servers(utility::make_net_info("127.0.0.1", "255.0.0.0", "127.0.0.1"), 1, 60);
  engine->search();

  // The search request arrives at the devices' socket; all of them answer at once.
  char request[8192];
  sockaddr_in searcher{};
  socklen_t size = sizeof searcher;
  double elapsed = -1;
  if (::recvfrom(device_socket, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&searcher),
                 &size) > 0) {
    const auto start = bench::Clock::now();
    send_burst(device_socket, searcher, devices);
    std::unique_lock<std::mutex> hold(delivered.lock);
    const bool all = delivered.changed.wait_for(hold, 5s, [&] {
      return delivered.serials.size() == static_cast<std::size_t>(devices);
    });
    if (all) elapsed = std::chrono::duration<double>(bench::Clock::now() - start).count();
  } else {
    std::fprintf(stderr, "no search request reached the devices\n");
  }
  engine->stop();
  engine->release();
  ::close(device_socket);
  return elapsed;
}

}  // namespace

int main(int argc, char** argv) {
  const int devices = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
  // One burst takes milliseconds: single runs vary by several times on a busy machine, so the
  // medians of several rounds, run alternately, are compared.
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 11;
  if (!_bio_load_lib_("tagtree.dll") || !_bio_load_lib_("wirekit.dll")) {
    std::fprintf(stderr, "tagtree or wirekit did not load\n");
    return 2;
  }
  std::vector<double> searches, anchors;
  for (int round = 0; round < rounds; ++round) {
    const double search = search_seconds(devices);
    if (search < 0) {
      std::fprintf(stderr, "round %d: NOT all %d answers delivered within 5 s\n", round + 1, devices);
      return 1;
    }
    searches.push_back(search);
    const double anchor = anchor_seconds(devices);
    if (anchor < 0) {
      std::fprintf(stderr, "round %d: the plain socket missed answers\n", round + 1);
      return 1;
    }
    anchors.push_back(anchor);
  }
  const double search = bench::median(searches), anchor = bench::median(anchors);
  const double slowest = *std::max_element(searches.begin(), searches.end());
  std::printf("device search: all %d answers delivered in every round, median %.4f s (slowest %.4f s)\n",
              devices, search, slowest);
  std::printf("plain socket (anchor): median %.4f s (%d rounds)\n", anchor, rounds);
  std::printf("ratio device search / anchor: %.2f (goal: at most 3) %s\n", search / anchor,
              search / anchor <= 3.0 ? "ok" : "MISSED");
  return 0;
}
