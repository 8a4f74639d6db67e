// The device search from end to end on Linux, inside two network namespaces that the test makes:
// a host side whose adapter shares its gateway's /24, and a simulated device that holds the
// gateway's address, answers broadcasts on 21000 and the multicast group 239.255.244.244:22000
// on 239.255.244.245:22001, and logs every datagram it hears.
//
// The test program plays three roles: the test itself (outside), and, started again inside the
// namespaces through `ip netns exec`, the host side and the device (chosen by RW_NETNS_ROLE).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <nexa/nexa.h>

#include "tests/support/file_bytes.h"
#include "tests/support/netns_pair.h"
#include "utility/network/md5_crypt.h"
#include "utility/device_search.h"

namespace {

using testsupport::read_all;

using namespace std::chrono_literals;
using utility::device_info_t;

// Addresses fixed by the namespace pair. The host roles pass them to start, and compare each
// result's host and from against the device's address.
constexpr const char* kHostIp = testsupport::kNetnsHostIp;
constexpr const char* kDeviceIp = testsupport::kNetnsDeviceIp;  // also the host side's gateway
// Only the /16 layout gives the device this address. There, results must come from it rather than
// from kDeviceIp.
constexpr const char* kFarDeviceIp = "10.77.200.1";  // on the host's /16, outside its /24
// Held by the second device namespace built in the multicast test. TwoAdaptersRole counts the
// answers that come from it.
constexpr const char* kSecondDeviceIp = "10.78.1.1";  // behind the host's second adapter

// Empty when unset, so the outside test (no role) and the role tests can all compare against a
// plain string. Each TEST skips unless the role matches its own.
const char* role() {
  const char* r = std::getenv("RW_NETNS_ROLE");
  return r ? r : "";
}

// The running program's own path, so spawn_role can start the same binary again inside a
// namespace.
std::string self_path() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

// ---------------------------------------------------------------------------------------------
// The device: plain sockets, no nexa.

// The device's name: RW_NETNS_DEVICE_NAME when set (any bytes a device might send).
std::string device_name() {
  const char* name = std::getenv("RW_NETNS_DEVICE_NAME");
  return name ? name : "netns-dev";
}

// kind goes into DevType, so a result shows which server heard it: "bcast" or "mcast". Url stays
// fixed whatever address the device holds, and the host role expects the host parsed from it to
// equal kDeviceIp. The trailing space after </Message> matches the answers in the reader tests.
std::string device_answer(const char* kind) {
  return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?><Message><DevName>") +
         device_name() + "</DevName><DevType>" +
         kind +
         "</DevType><SN>SN-77</SN><KEY>K-77</KEY><IPStatus>1</IPStatus>"
         "<Url>http://10.77.1.1:8080/</Url><VideoChannel>4</VideoChannel>"
         "<Mac>00:11:22:33:44:55</Mac><Update>1</Update></Message> ";
}

// Binds to every local address on the given port with SO_REUSEADDR and SO_BROADCAST set. Returns
// -1 when bind fails, which the device role asserts against.
int open_udp(std::uint16_t port) {
  const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
  const int on = 1;
  ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  ::setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return -1;
  return s;
}

// Builds an IPv4 destination from dotted text and a port given in host order.
sockaddr_in endpoint(const char* ip, std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  ::inet_pton(AF_INET, ip, &address.sin_addr);
  return address;
}

// A search is a DevConfig order without SETIP, in either its open or its empty form. Set-ip orders
// carry the same Order value, so this check keeps the device from answering them as searches.
bool is_search_request(const std::string& text) {
  return text.find("<Order>DevConfig</Order>") != std::string::npos &&
         text.find("<SETIP>") == std::string::npos && text.find("<SETIP/>") == std::string::npos;
}

TEST(DeviceSearchInNamespaces, DeviceRole) {
  if (std::string(role()) != "device") GTEST_SKIP() << "runs inside the device namespace only";
  // spawn_role always sets RW_NETNS_LOG. The stop file beside the log is how the outside test ends
  // this role's loop.
  const std::string log_path = std::getenv("RW_NETNS_LOG");
  const std::string stop_path = log_path + ".stop";
  // The broadcast searches arrive on 21000, the multicast group's on 22000.
  const int broadcast = open_udp(21000);
  const int multicast = open_udp(22000);
  ASSERT_GE(broadcast, 0);
  // 255.255.255.255 leaves through the pair's end without a route for it.
  ::setsockopt(broadcast, SOL_SOCKET, SO_BINDTODEVICE, "vd", 3);
  ASSERT_GE(multicast, 0);
  // Joins the group on any interface. A failed join ends the role before the ready file is
  // written, so the outside test sees no ready file and gives up.
  ip_mreq membership{};
  ::inet_pton(AF_INET, "239.255.244.244", &membership.imr_multiaddr);
  membership.imr_interface.s_addr = htonl(INADDR_ANY);
  ASSERT_EQ(::setsockopt(multicast, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership), 0);
  // The ready file is written only after both sockets are bound and the group is joined. The host
  // role is spawned after the file appears, so it cannot send before the device listens.
  std::ofstream log(log_path);
  std::ofstream(log_path + ".ready") << "ready";

  // An answer held back until when. Each broadcast answer is sent a second time through this
  // queue.
  struct delayed_t {
    std::chrono::steady_clock::time_point when;
    sockaddr_in to;
    std::string text;
  };
  std::vector<delayed_t> delayed;
  // A hard 40 s limit, so a device never outlives a test whose stop file never comes.
  const auto deadline = std::chrono::steady_clock::now() + 40s;
  // Index 0 is the broadcast socket and index 1 the multicast one. The loop below tells them apart
  // by k == 0.
  pollfd fds[2] = {{broadcast, POLLIN, 0}, {multicast, POLLIN, 0}};
  while (std::chrono::steady_clock::now() < deadline && !std::filesystem::exists(stop_path)) {
    ::poll(fds, 2, 50);
    const auto now = std::chrono::steady_clock::now();
    // Sends every due answer from the broadcast socket and erases it. erase returns the next
    // element, so the loop stays valid while it removes entries.
    for (auto it = delayed.begin(); it != delayed.end();) {
      if (it->when > now) {
        ++it;
        continue;
      }
      ::sendto(broadcast, it->text.data(), it->text.size(), 0,
               reinterpret_cast<const sockaddr*>(&it->to), sizeof it->to);
      it = delayed.erase(it);
    }
    for (int k = 0; k < 2; ++k) {
      if (!(fds[k].revents & POLLIN)) continue;
      // A datagram longer than 9000 bytes would reach the log cut to this size.
      char buffer[9000];
      sockaddr_in from{};
      socklen_t from_size = sizeof from;
      const ssize_t n = ::recvfrom(fds[k].fd, buffer, sizeof buffer, 0,
                                   reinterpret_cast<sockaddr*>(&from), &from_size);
      if (n <= 0) continue;
      const std::string text(buffer, static_cast<std::size_t>(n));
      char sender[INET_ADDRSTRLEN] = {};
      ::inet_ntop(AF_INET, &from.sin_addr, sender, sizeof sender);
      // Each line is port, tab, sender, tab, then the text. heard_by_device splits on those tabs
      // and parses the rest as XML. Every datagram is logged, search or not.
      log << (k == 0 ? 21000 : 22000) << '\t' << sender << '\t' << text << '\n' << std::flush;
      if (!is_search_request(text)) continue;
      if (k == 0) {
        // Every broadcast search is answered now and once more a little later, so that an answer
        // can arrive after the client has stopped. RW_NETNS_ANSWER_TO sends the answers to a
        // broadcast address instead, as a device with a foreign address does.
        const std::string answer = device_answer("bcast");
        // The answer goes back to the search's source address and port, unless RW_NETNS_ANSWER_TO
        // replaces the address. The port always stays the sender's.
        sockaddr_in to = from;
        if (const char* answer_to = std::getenv("RW_NETNS_ANSWER_TO")) {
          ::inet_pton(AF_INET, answer_to, &to.sin_addr);
        }
        ::sendto(broadcast, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&to),
                 sizeof to);
        // The same destination and text are queued for a second send 400 ms later.
        delayed.push_back({now + 400ms, to, answer});
      } else {
        const std::string answer = device_answer("mcast");
        // Multicast answers go to a different group and port rather than back to the sender. The
        // host hears them only if it listens on that group.
        const sockaddr_in group = endpoint("239.255.244.245", 22001);
        ::sendto(multicast, answer.data(), answer.size(), 0,
                 reinterpret_cast<const sockaddr*>(&group), sizeof group);
      }
    }
  }
  ::close(broadcast);
  ::close(multicast);
}

// ---------------------------------------------------------------------------------------------
// The host side: utility loaded through nexa, as a host program uses it.

struct Results {
  // Guards devices and statuses, which the client callback fills on a thread other than the
  // test's.
  std::mutex lock;
  // Notified after each result, so that wait_for rechecks its predicate.
  std::condition_variable changed;
  std::vector<device_info_t> devices;
  std::vector<std::int32_t> statuses;
  // The test sets stopped right after stop returns. Any call seen after that is counted in
  // after_stop.
  std::atomic<bool> stopped{false};
  std::atomic<int> after_stop{0};

  // Waits until done() holds under the lock or until patience runs out. It returns the predicate's
  // last value, so false means a timeout.
  template <class P>
  bool wait_for(P done, std::chrono::milliseconds patience) {
    std::unique_lock<std::mutex> hold(lock);
    return changed.wait_for(hold, patience, done);
  }
  // The caller must hold lock. It is called only inside wait_for's predicate or while the test
  // holds the lock.
  bool seen(const char* kind) {
    for (const auto& d : devices) {
      if (std::strcmp(d.dev_type, kind) == 0) return true;
    }
    return false;
  }
};

TEST(DeviceSearchInNamespaces, HostRole) {
  if (std::string(role()) != "host") GTEST_SKIP() << "runs inside the host namespace only";
  ASSERT_NE(_bio_load_lib_("utility.dll"), nullptr);
  namespace d = utility::device_search;
  const bio_i made = _bio_create_by_uid_(d::uid);
  ASSERT_NE(made.obj, nullptr);
  // The component is reached only through its slot table, as a host program reaches it. Each slot
  // is fetched once.
  void* search = made.obj;
  vtbl_m* table = made.vtbl;
  const auto start = d::start.of(table);
  const auto search_again = d::search.of(table);
  const auto set_ip = d::set_ip.of(table);
  const auto set_config = d::set_config.of(table);
  const auto stop = d::stop.of(table);

  Results results;
  auto callback = nexa::callback_t<void(device_info_t, std::int32_t)>::bind(
      [&results](device_info_t info, std::int32_t status) {
        if (results.stopped.load()) ++results.after_stop;
        {
          std::lock_guard<std::mutex> hold(results.lock);
          results.devices.push_back(info);
          results.statuses.push_back(status);
        }
        results.changed.notify_all();
      });

  EXPECT_EQ(search_again(search), 1) << "search before start does not apply";
  // Mode 0 (both server types in the engine test), the adapter's address, mask and gateway, a
  // period of 1 and the collecting client.
  ASSERT_EQ(start(search, 0, kHostIp, "255.255.255.0", kDeviceIp, 1, callback.get()), 0);
  EXPECT_EQ(start(search, 0, kHostIp, "255.255.255.0", kDeviceIp, 1, callback.get()), 1);
  ASSERT_EQ(search_again(search), 0);
  // Results with DevType bcast and with mcast prove that each server heard an answer.
  ASSERT_TRUE(results.wait_for([&] { return results.seen("bcast") && results.seen("mcast"); }, 8s))
      << "answers through both servers";
  {
    std::lock_guard<std::mutex> hold(results.lock);
    // Every result, from either server, must carry the fields of device_answer, and from must be
    // the device's address.
    for (std::size_t i = 0; i < results.devices.size(); ++i) {
      const device_info_t& d = results.devices[i];
      EXPECT_EQ(results.statuses[i], 0);
      EXPECT_STREQ(d.dev_name, "netns-dev");
      EXPECT_STREQ(d.sn, "SN-77");
      EXPECT_STREQ(d.key, "K-77");
      EXPECT_EQ(+d.ip_status, 1);
      EXPECT_EQ(+d.port, 8080);
      EXPECT_STREQ(d.host, kDeviceIp);
      EXPECT_EQ(+d.video_channel, 4);
      EXPECT_STREQ(d.mac, "00:11:22:33:44:55");
      EXPECT_EQ(+d.update, 1);
      EXPECT_STREQ(d.from, kDeviceIp);
    }
  }
  // set_ip and set_config only send orders, and report 0 for that. What the device actually heard
  // is checked by the outside test from the device's log.
  EXPECT_EQ(set_ip(search, "SN-77", "10.77.1.1", "10.77.1.20", "255.255.255.0", "10.77.1.254"), 0);
  EXPECT_EQ(set_config(search, "10.77.1.1", "00:11:22:33:44:55", nullptr, 0, "SN-77", "dev-key",
                       nullptr, 0, nullptr, nullptr),
            0);
  // The broadcast repeats every second on its own: let two more go out.
  std::this_thread::sleep_for(2300ms);

  // A search whose second answer comes 400 ms later: stop in between, and nothing more arrives.
  std::size_t before = 0;
  {
    std::lock_guard<std::mutex> hold(results.lock);
    before = results.devices.size();
  }
  ASSERT_EQ(search_again(search), 0);
  ASSERT_TRUE(results.wait_for([&] { return results.devices.size() > before; }, 5s));
  // stopped is set only after stop has returned. The 900 ms sleep covers the delayed answer, which
  // must not reach the callback.
  EXPECT_EQ(stop(search), 0);
  results.stopped.store(true);
  std::this_thread::sleep_for(900ms);
  EXPECT_EQ(results.after_stop.load(), 0) << "no result reaches the client after stop";
  // After stop, both stop and search report 1 again, as they did before start.
  EXPECT_EQ(stop(search), 1);
  EXPECT_EQ(search_again(search), 1);
  // The release slot sits in the object table after the component's slot_count slots. Its result
  // is not checked here.
  nexa::object_slots::release.of(nexa::object_table_after(table, d::slot_count))(search);
}

// The component's slots, as a host program reaches them.
struct SearchComponent {
  // Filled by make. When the library or the object cannot be had, make returns false and the slots
  // stay null.
  void* object = nullptr;
  vtbl_m* table = nullptr;
  decltype(utility::device_search::start)::function_t start = nullptr;
  decltype(utility::device_search::search)::function_t search = nullptr;
  decltype(utility::device_search::stop)::function_t stop = nullptr;

  bool make() {
    namespace d = utility::device_search;
    if (!_bio_load_lib_("utility.dll")) return false;
    const bio_i made = _bio_create_by_uid_(d::uid);
    object = made.obj;
    table = made.vtbl;
    if (!object) return false;
    start = d::start.of(table);
    search = d::search.of(table);
    stop = d::stop.of(table);
    return true;
  }
  // Calls the release slot from the object table that follows the component's slots, and returns
  // its result.
  std::int32_t release() {
    namespace d = utility::device_search;
    return nexa::object_slots::release.of(nexa::object_table_after(table, d::slot_count))(object);
  }
};

// Runs body on a thread of its own and waits at most patience for it; a body still running then
// is a hang: the role ends at once with status 3 (its threads cannot be joined).
template <class F>
void within(std::chrono::milliseconds patience, const char* what, F body) {
  // done is shared rather than kept on the stack, because the detached thread may still be running
  // when this call has already ended the process.
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread([done, body] {
    body();
    done->store(true);
  }).detach();
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (!done->load() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  if (!done->load()) {
    std::printf("HANG: %s did not return within %lld ms\n", what,
                static_cast<long long>(patience.count()));
    std::fflush(stdout);
    // _Exit skips destructors and exit handlers, which could themselves wait on the hung thread.
    // Status 3 reaches the outside test through wait_child.
    std::_Exit(3);
  }
}

// An adapter on a /16 without a default gateway (a lab switch), the device in another /24 of
// it: found by both servers, with and without the client naming the adapter's address.
TEST(DeviceSearchInNamespaces, NoGatewayRole) {
  if (std::string(role()) != "host") GTEST_SKIP() << "runs inside the host namespace only";
  SearchComponent component;
  ASSERT_TRUE(component.make());
  // The first pass names no adapter (nullptr), the second names the host's address. Each pass
  // starts, searches and stops the same component.
  for (const char* adapter : {static_cast<const char*>(nullptr), kHostIp}) {
    Results results;
    auto callback = nexa::callback_t<void(device_info_t, std::int32_t)>::bind(
        [&results](device_info_t info, std::int32_t) {
          {
            std::lock_guard<std::mutex> hold(results.lock);
            results.devices.push_back(info);
          }
          results.changed.notify_all();
        });
    // Neither pass gives a mask or a gateway, yet answers must still arrive through both servers.
    ASSERT_EQ(component.start(component.object, 0, adapter, nullptr, nullptr, 1, callback.get()), 0);
    ASSERT_EQ(component.search(component.object), 0);
    EXPECT_TRUE(results.wait_for([&] { return results.seen("bcast") && results.seen("mcast"); }, 8s))
        << "answers through both servers, adapter " << (adapter ? adapter : "(any)");
    EXPECT_EQ(component.stop(component.object), 0);
    std::lock_guard<std::mutex> hold(results.lock);
    // In this layout the far device's address is the only valid sender.
    for (const device_info_t& d : results.devices) EXPECT_STREQ(d.from, kFarDeviceIp);
  }
  component.release();
}

// Broadcast only; every answer is delivered once (the device answers each search twice).
TEST(DeviceSearchInNamespaces, BroadcastAnswersRole) {
  if (std::string(role()) != "host") GTEST_SKIP() << "runs inside the host namespace only";
  SearchComponent component;
  ASSERT_TRUE(component.make());
  Results results;
  auto callback = nexa::callback_t<void(device_info_t, std::int32_t)>::bind(
      [&results](device_info_t info, std::int32_t) {
        {
          std::lock_guard<std::mutex> hold(results.lock);
          results.devices.push_back(info);
        }
        results.changed.notify_all();
      });
  // A long period: only the searches sent here are answered.
  ASSERT_EQ(component.start(component.object, 1, nullptr, nullptr, nullptr, 60, callback.get()), 0);
  ASSERT_EQ(component.search(component.object), 0);
  EXPECT_TRUE(results.wait_for([&] { return results.seen("bcast"); }, 5s)) << "no answer heard";
  // Our own order to the broadcast address (longer than any answer must be) is no answer.
  EXPECT_EQ(utility::device_search::set_ip.of(component.table)(
                component.object, "SN-77", "10.77.1.1", "10.77.1.20", "255.255.255.0",
                "10.77.1.254"),
            0);
  // The device sends each broadcast answer again after 400 ms, so 800 ms lets that repeat arrive
  // before stop.
  std::this_thread::sleep_for(800ms);  // the second answer
  EXPECT_EQ(component.stop(component.object), 0);
  std::lock_guard<std::mutex> hold(results.lock);
  // One search, answered twice by the device, must give exactly two results. That means neither
  // answer was delivered twice, and the component's own set-ip broadcast was not taken as a third.
  EXPECT_EQ(results.devices.size(), 2u) << "each answer once";
  for (const device_info_t& d : results.devices) EXPECT_STREQ(d.from, kDeviceIp);
  component.release();
}

// Two adapters, a device behind each: the multicast answers of both are heard, each by the
// server of its own adapter.
TEST(DeviceSearchInNamespaces, TwoAdaptersRole) {
  if (std::string(role()) != "host") GTEST_SKIP() << "runs inside the host namespace only";
  SearchComponent component;
  ASSERT_TRUE(component.make());
  Results results;
  auto callback = nexa::callback_t<void(device_info_t, std::int32_t)>::bind(
      [&results](device_info_t info, std::int32_t) {
        {
          std::lock_guard<std::mutex> hold(results.lock);
          results.devices.push_back(info);
        }
        results.changed.notify_all();
      });
  // Counts the results from one sender. It is called only under results.lock, either inside
  // wait_for or after the lock taken below.
  auto heard_from = [&results](const char* ip) {
    int count = 0;
    for (const device_info_t& d : results.devices) count += std::strcmp(d.from, ip) == 0 ? 1 : 0;
    return count;
  };
  // Mode 2 (multicast only in the engine test), with no adapter named, so the component must cover
  // both of the host's adapters itself.
  ASSERT_EQ(component.start(component.object, 2, nullptr, nullptr, nullptr, 60, callback.get()), 0);
  ASSERT_EQ(component.search(component.object), 0);
  EXPECT_TRUE(results.wait_for([&] { return heard_from(kDeviceIp) > 0 && heard_from(kSecondDeviceIp) > 0; }, 5s))
      << "a multicast answer from each adapter's device";
  // Gives any duplicate answers time to show before the counts are checked.
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(component.stop(component.object), 0);
  std::lock_guard<std::mutex> hold(results.lock);
  // One search, one answer from each device, heard once.
  EXPECT_EQ(heard_from(kDeviceIp), 1);
  EXPECT_EQ(heard_from(kSecondDeviceIp), 1);
  component.release();
}

// A stop on one thread while the result callback, on another, calls search and stop on the same
// component ("stop when found"): both return.
TEST(DeviceSearchInNamespaces, StopRaceRole) {
  if (std::string(role()) != "host") GTEST_SKIP() << "runs inside the host namespace only";
  SearchComponent component;
  ASSERT_TRUE(component.make());
  std::atomic<int> calls{0};
  std::atomic<bool> in_callback{false};
  std::atomic<int> search_status{-1}, stop_status{-1};
  auto callback = nexa::callback_t<void(device_info_t, std::int32_t)>::bind(
      [&](device_info_t, std::int32_t) {
        // Only the first call acts. Later calls return at once, and the test expects none.
        if (calls.fetch_add(1) != 0) return;
        in_callback = true;
        // Long enough for the other thread's stop to be under way.
        std::this_thread::sleep_for(300ms);
        // Both calls run on the callback's thread while the outer stop is under way. Both are
        // expected to report 1, because the outer stop has already taken effect.
        search_status = component.search(component.object);
        stop_status = component.stop(component.object);
      });
  ASSERT_EQ(component.start(component.object, 1, kHostIp, "255.255.255.0", kDeviceIp, 1,
                            callback.get()),
            0);
  ASSERT_EQ(component.search(component.object), 0);
  // Waits up to 8 s (800 × 10 ms) for the callback to begin.
  for (int i = 0; i < 800 && !in_callback.load(); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(in_callback.load()) << "no answer reached the client";
  // Lets the callback settle into its sleep before the outer stop begins.
  std::this_thread::sleep_for(50ms);
  std::int32_t outer_stop = -1;
  // If the outer stop and the callback's own calls waited on each other, this would hang; within
  // turns that hang into exit status 3.
  within(5000ms, "stop beside a callback calling the component", [&] {
    outer_stop = component.stop(component.object);
  });
  EXPECT_EQ(outer_stop, 0);
  EXPECT_EQ(search_status.load(), 1) << "the search had stopped when the callback searched";
  EXPECT_EQ(stop_status.load(), 1);
  EXPECT_EQ(calls.load(), 1) << "nothing reaches the client once stop has returned";

  // Stop when found, from the callback alone.
  std::atomic<int> found_calls{0};
  std::atomic<bool> stopped_inside{false};
  // The second client stops the component from inside its own callback. stopped_inside is set only
  // when that stop returns 0.
  auto stop_when_found = nexa::callback_t<void(device_info_t, std::int32_t)>::bind(
      [&](device_info_t, std::int32_t) {
        ++found_calls;
        if (component.stop(component.object) == 0) stopped_inside = true;
      });
  // The same component is started again after the earlier stop, this time with the new client.
  ASSERT_EQ(component.start(component.object, 1, kHostIp, "255.255.255.0", kDeviceIp, 1,
                            stop_when_found.get()),
            0);
  ASSERT_EQ(component.search(component.object), 0);
  for (int i = 0; i < 800 && !stopped_inside.load(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(stopped_inside.load());
  std::this_thread::sleep_for(1500ms);  // the device's second answer and a period
  // The delayed answer and the next periodic search would each give another call if the stop from
  // inside had not held.
  EXPECT_EQ(found_calls.load(), 1);
  EXPECT_EQ(component.search(component.object), 1);
  // The release runs under within, so a hang ends the role with status 3 instead of stalling the
  // run.
  within(5000ms, "the last release", [&] { component.release(); });
}

// The last release without stop ends the search: no more requests, no more calls.
TEST(DeviceSearchInNamespaces, ReleaseWithoutStopRole) {
  if (std::string(role()) != "host") GTEST_SKIP() << "runs inside the host namespace only";
  SearchComponent component;
  ASSERT_TRUE(component.make());
  std::atomic<int> calls{0};
  std::atomic<bool> released{false};
  std::atomic<int> after_release{0};
  auto callback = nexa::callback_t<void(device_info_t, std::int32_t)>::bind(
      [&](device_info_t, std::int32_t) {
        if (released.load()) ++after_release;
        ++calls;
      });
  ASSERT_EQ(component.start(component.object, 1, kHostIp, "255.255.255.0", kDeviceIp, 1,
                            callback.get()),
            0);
  ASSERT_EQ(component.search(component.object), 0);
  for (int i = 0; i < 800 && calls.load() == 0; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_GT(calls.load(), 0) << "no answer reached the client";
  // No stop is called, so the release alone must end the periodic search and silence the client.
  within(5000ms, "the last release", [&] { component.release(); });
  // Set only after release returns, so any call counted in after_release came after it.
  released = true;
  // The device answers 400 ms late, and the search repeats every second while it lives.
  std::this_thread::sleep_for(2500ms);
  EXPECT_EQ(after_release.load(), 0) << "the released component's client was called";
}


// Results of one component with the callback that collects them.
struct Collected {
  Results results;
  // The lambda captures this. A Collected must therefore stay where it is once its callback has
  // been handed to a component; the tests keep them in place in arrays or on the stack.
  nexa::callback_t<void(device_info_t, std::int32_t)> callback =
      nexa::callback_t<void(device_info_t, std::int32_t)>::bind(
          [this](device_info_t info, std::int32_t) {
            {
              std::lock_guard<std::mutex> hold(results.lock);
              results.devices.push_back(info);
            }
            results.changed.notify_all();
          });
  // Drops earlier results, so the next heard waits for an answer to the next search only.
  void clear() {
    std::lock_guard<std::mutex> hold(results.lock);
    results.devices.clear();
  }
  // The device answered a broadcast search within the patience.
  bool heard(std::chrono::milliseconds patience) {
    return results.wait_for([&] { return results.seen("bcast"); }, patience);
  }
};

// Mode 1 (broadcast only) on the host's adapter, with its mask and gateway.
bool start_broadcast_search(SearchComponent& component, Collected& collected) {
  // A long period: only the searches sent here are answered.
  return component.start(component.object, 1, kHostIp, "255.255.255.0", kDeviceIp, 60,
                         collected.callback.get()) == 0;
}

// Waits (bounded) for a file another role writes.
bool wait_for_file(const std::string& path, std::chrono::seconds patience) {
  // Polls every 20 ms. It returns false once patience has passed without the file appearing.
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (!std::filesystem::exists(path)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// Three components of one process search the same adapter at once: each hears the device,
// although the system hands each answer to one of their sockets only. Then the first one (it
// holds the relay) stops and goes, and the next searches of the other two are still answered.
TEST(DeviceSearchInNamespaces, SearchesSharingTheAnswerPortRole) {
  if (std::string(role()) != "host") GTEST_SKIP() << "runs inside the host namespace only";
  SearchComponent components[3];
  Collected collected[3];
  for (SearchComponent& component : components) ASSERT_TRUE(component.make());
  // The first component starts and must hear the device on its own before the other two start.
  ASSERT_TRUE(start_broadcast_search(components[0], collected[0]));
  ASSERT_EQ(components[0].search(components[0].object), 0);
  EXPECT_TRUE(collected[0].heard(5s)) << "the first search alone";
  for (int k = 1; k < 3; ++k) ASSERT_TRUE(start_broadcast_search(components[k], collected[k]));
  // Clearing only after all three have started makes each heard below wait for answers to the
  // three searches sent next.
  for (int k = 0; k < 3; ++k) collected[k].clear();
  for (int k = 0; k < 3; ++k) ASSERT_EQ(components[k].search(components[k].object), 0);
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(collected[k].heard(5s)) << "search " << k << " of three";

  // The stop and release of the first component run under within, so a hang during hand-over ends
  // the role with status 3.
  within(5000ms, "the first search's stop and release", [&] {
    EXPECT_EQ(components[0].stop(components[0].object), 0);
    components[0].release();
  });
  // The two remaining components must still be answered once the first has gone.
  for (int k = 1; k < 3; ++k) collected[k].clear();
  for (int k = 1; k < 3; ++k) ASSERT_EQ(components[k].search(components[k].object), 0);
  for (int k = 1; k < 3; ++k) {
    EXPECT_TRUE(collected[k].heard(5s)) << "search " << k << " after the first one went";
  }
  for (int k = 1; k < 3; ++k) {
    EXPECT_EQ(components[k].stop(components[k].object), 0);
    components[k].release();
  }
}

// One search per process; RW_NETNS_PEER says which of two. The first searches, lets the
// second start and find the device, searches again (the system now hands the answers to the
// second one's socket) and goes; the second then searches again alone.
TEST(DeviceSearchInNamespaces, SearchInItsOwnProcessRole) {
  if (std::string(role()) != "host") GTEST_SKIP() << "runs inside the host namespace only";
  // RW_NETNS_PEER is "first" or "second". The two processes order their steps through marker files
  // named after the log.
  const std::string log = std::getenv("RW_NETNS_LOG");
  const char* peer = std::getenv("RW_NETNS_PEER");
  ASSERT_NE(peer, nullptr);
  const bool first = std::string(peer) == "first";
  SearchComponent component;
  ASSERT_TRUE(component.make());
  Collected collected;
  // The second process starts only after the first has heard the device, so the first search is
  // already running when the second begins.
  if (!first) {
    ASSERT_TRUE(wait_for_file(log + ".first-found", 15s));
  }
  ASSERT_TRUE(start_broadcast_search(component, collected));
  ASSERT_EQ(component.search(component.object), 0);
  ASSERT_TRUE(collected.heard(5s)) << peer << " search";
  // Writes <log>.first-found or <log>.second-found, which the other process waits for.
  std::ofstream(log + "." + peer + "-found") << "found";
  // The first waits until the second has found the device, searches again beside it, then stops,
  // releases and marks itself gone.
  if (first) {
    ASSERT_TRUE(wait_for_file(log + ".second-found", 15s));
    collected.clear();
    ASSERT_EQ(component.search(component.object), 0);
    EXPECT_TRUE(collected.heard(5s)) << "the first search beside the second";
    EXPECT_EQ(component.stop(component.object), 0);
    component.release();
    std::ofstream(log + ".first-gone") << "gone";
    return;
  }
  // 20 s covers the first process's wait for second-found, plus its own search and release.
  ASSERT_TRUE(wait_for_file(log + ".first-gone", 20s));
  collected.clear();
  ASSERT_EQ(component.search(component.object), 0);
  EXPECT_TRUE(collected.heard(5s)) << "the second search after the first process went";
  EXPECT_EQ(component.stop(component.object), 0);
  component.release();
}

// ---------------------------------------------------------------------------------------------
// The test: namespaces, the two roles, and what the device heard.

// test_name: the role's test in this program (the host roles differ by what they try).
pid_t spawn_role(const std::string& ns, const char* role_name, const std::string& log,
                 const std::string& output, const char* test_name) {
  // The child sets the role and the log path, sends its output to a file, then replaces itself
  // with ip netns exec running this same program filtered to one test.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("RW_NETNS_ROLE", role_name, 1);
    ::setenv("RW_NETNS_LOG", log.c_str(), 1);
    // A role whose output cannot be kept would fail unseen: end it with a status of its own.
    if (!std::freopen(output.c_str(), "w", stdout) || !std::freopen(output.c_str(), "a", stderr)) {
      // The separate statuses 126 and 127 let the parent tell a redirect failure from an exec
      // failure.
      std::_Exit(126);
    }
    const std::string self = self_path();
    // Only the named test runs in the child. It skips unless RW_NETNS_ROLE matches, so a wrong
    // role shows up as a run with no "1 test" PASSED line.
    const std::string filter = std::string("--gtest_filter=DeviceSearchInNamespaces.") + test_name;
    ::execlp("ip", "ip", "netns", "exec", ns.c_str(), self.c_str(), filter.c_str(),
             static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  return pid;
}

// Exit status of the child, or -1 when it was still running after the limit (it is killed).
int wait_child(pid_t pid, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    // Returns -2 when the child ended by a signal rather than by exit.
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    // Once past the limit, the child is killed and then reaped with a blocking wait before -1 is
    // returned.
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(20ms);
  }
}

// One logged datagram: the port it arrived on, the sender's address, and the children of <Message>
// in order as name and text pairs.
struct Heard {
  int port;
  std::string sender;
  std::vector<std::pair<std::string, std::string>> children;
};

// Each log line is split on its first two tabs, and the rest is parsed as XML. read_xml throws on
// text that is not XML, and get_child throws when there is no Message, so a stray datagram fails
// the test.
std::vector<Heard> heard_by_device(const std::string& log) {
  std::vector<Heard> heard;
  std::istringstream lines(log);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    Heard h;
    std::string port, text;
    std::getline(fields, port, '\t');
    std::getline(fields, h.sender, '\t');
    std::getline(fields, text);
    h.port = std::atoi(port.c_str());
    std::istringstream xml(text);
    boost::property_tree::ptree tree;
    boost::property_tree::read_xml(xml, tree);
    for (const auto& [name, node] : tree.get_child("Message")) h.children.emplace_back(name, node.data());
    heard.push_back(std::move(h));
  }
  return heard;
}

std::vector<std::string> names_of(const Heard& h) {
  std::vector<std::string> names;
  for (const auto& child : h.children) names.push_back(child.first);
  return names;
}

// "(missing)" stands in for an absent child, so a comparison against it fails with a readable
// value.
std::string value_of(const Heard& h, const char* name) {
  for (const auto& child : h.children) {
    if (child.first == name) return child.second;
  }
  return "(missing)";
}

TEST(DeviceSearchInNamespaces, FindsTheDeviceAndSendsItsOrders) {
  // role() is non-empty only inside a spawned child, so this test runs only in the outer process.
  if (*role()) GTEST_SKIP() << "the outside test does not run inside a role";
  const std::string unavailable = testsupport::NetnsPair::unavailable();
  if (!unavailable.empty()) GTEST_SKIP() << unavailable;
  testsupport::NetnsPair ns("rws");
  const std::string failed = ns.make();
  if (!failed.empty()) {
    ns.remove();
    GTEST_SKIP() << "network namespaces cannot be made here (" << failed << ")";
  }
  // The folder is named by pid, so concurrent runs keep their logs apart.
  const auto folder = std::filesystem::temp_directory_path() / ("rw-netns-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string log = (folder / "device.log").string();

  const pid_t device = spawn_role(ns.device(), "device", log, (folder / "device.out").string(), "DeviceRole");
  // Waits up to 5 s (100 × 50 ms) for the device's ready file.
  for (int i = 0; i < 100 && !std::filesystem::exists(log + ".ready"); ++i) {
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(std::filesystem::exists(log + ".ready")) << read_all((folder / "device.out").string());
  const pid_t host = spawn_role(ns.host(), "host", log, (folder / "host.out").string(), "HostRole");
  // The host gets 40 s. The device is told to stop only after that, so its log holds everything
  // the host sent.
  const int host_status = wait_child(host, std::chrono::seconds(40));
  std::ofstream(log + ".stop") << "stop";
  const int device_status = wait_child(device, std::chrono::seconds(5));
  const std::string host_output = read_all((folder / "host.out").string());
  EXPECT_EQ(host_status, 0) << host_output;
  // Exit status 0 would also come from a skipped test; the PASSED line proves the role's test
  // actually ran.
  EXPECT_NE(host_output.find("[  PASSED  ] 1 test"), std::string::npos) << host_output;
  EXPECT_EQ(device_status, 0) << read_all((folder / "device.out").string());

  const std::vector<Heard> heard = heard_by_device(read_all(log));
  int bare_broadcasts = 0;
  bool multicast_search = false, set_ip_broadcast = false, set_ip_multicast = false;
  bool set_config_seen = false;
  for (const Heard& h : heard) {
    // Every datagram the device heard must have come from the host's address.
    EXPECT_EQ(h.sender, kHostIp);
    const auto names = names_of(h);
    // A bare broadcast search carries only Order. The multicast search carries IP, MASK and
    // GATEWAY as well, in that order, and with the values given to start.
    if (h.port == 21000 && names == std::vector<std::string>{"Order"}) ++bare_broadcasts;
    if (h.port == 22000 && names == std::vector<std::string>{"Order", "IP", "MASK", "GATEWAY"}) {
      multicast_search = true;
      EXPECT_EQ(value_of(h, "IP"), kHostIp);
      EXPECT_EQ(value_of(h, "MASK"), "255.255.255.0");
      EXPECT_EQ(value_of(h, "GATEWAY"), kDeviceIp);
    }
    // A set-ip order is recognised by its SETIP value. It must have gone out both by broadcast and
    // by multicast, with the same children in the same order.
    if (value_of(h, "SETIP") == "10.77.1.20") {
      (h.port == 21000 ? set_ip_broadcast : set_ip_multicast) = true;
      EXPECT_EQ(names, (std::vector<std::string>{"Order", "IP", "MASK", "GATEWAY", "SN", "CONFLICTIP",
                                                 "SETIP", "SETMASK", "SETGATEWAY"}));
      EXPECT_EQ(value_of(h, "IP"), kHostIp);
      EXPECT_EQ(value_of(h, "SN"), "SN-77");
      EXPECT_EQ(value_of(h, "SETGATEWAY"), "10.77.1.254");
    }
    if (value_of(h, "Order") == "SetConfig") {
      set_config_seen = true;
      EXPECT_EQ(names, (std::vector<std::string>{"Order", "IP", "Mac", "WifiMac", "SN", "DevKey",
                                                 "Time", "Key"}));
      EXPECT_EQ(value_of(h, "DevKey"), "dev-key");
      // Key must equal CMD5Crypt::hex_upper of the IP, a constant and the order's own Time. Time
      // is taken from the order the device heard, so the check does not depend on either clock.
      EXPECT_EQ(value_of(h, "Key"),
                utility::CMD5Crypt::hex_upper("10.77.1.1-tpk31%Hz-" + value_of(h, "Time")));
    }
  }
  // With a 1 s period, the first search and its periodic repeats give at least three bare
  // broadcasts during the host's run.
  EXPECT_GE(bare_broadcasts, 3) << "the first search and its repeats every period";
  EXPECT_TRUE(multicast_search);
  EXPECT_TRUE(set_ip_broadcast);
  EXPECT_TRUE(set_ip_multicast);
  EXPECT_TRUE(set_config_seen);
  std::filesystem::remove_all(folder);
}

// A device and one host role in a fresh pair of namespaces: the role's status and output, and
// what the device heard.
struct RoleRun {
  // run_host_role puts -100 here when the namespaces cannot be made, and callers skip on it.
  int host_status = 0;
  std::string host_output;
  std::string device_log;
};

// answer_to: where the device sends its broadcast answers (null: back to the sender).
RoleRun run_host_role(const char* prefix, const char* host_test, std::chrono::seconds limit,
                      testsupport::NetnsLayout layout = {}, const char* answer_to = nullptr) {
  RoleRun run;
  testsupport::NetnsPair ns(prefix, std::move(layout));
  const std::string failed = ns.make();
  if (!failed.empty()) {
    ns.remove();
    run.host_status = -100;
    run.host_output = "network namespaces cannot be made here (" + failed + ")";
    return run;
  }
  const auto folder = std::filesystem::temp_directory_path() /
                      (std::string("rw-netns-") + prefix + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string log = (folder / "device.log").string();
  // Set only around the device's fork, so the device child inherits it and the host child does
  // not.
  if (answer_to) ::setenv("RW_NETNS_ANSWER_TO", answer_to, 1);
  const pid_t device = spawn_role(ns.device(), "device", log, (folder / "device.out").string(), "DeviceRole");
  ::unsetenv("RW_NETNS_ANSWER_TO");
  for (int i = 0; i < 100 && !std::filesystem::exists(log + ".ready"); ++i) {
    std::this_thread::sleep_for(50ms);
  }
  const pid_t host = spawn_role(ns.host(), "host", log, (folder / "host.out").string(), host_test);
  run.host_status = wait_child(host, limit);
  std::ofstream(log + ".stop") << "stop";
  // The device's status is not checked here; only the host role's status and output are returned.
  wait_child(device, std::chrono::seconds(5));
  run.host_output = read_all((folder / "host.out").string());
  run.device_log = read_all(log);
  std::filesystem::remove_all(folder);
  return run;
}

TEST(DeviceSearchInNamespaces, StopBesideACallbackThatCallsTheComponentReturns) {
  if (*role()) GTEST_SKIP() << "the outside test does not run inside a role";
  const std::string unavailable = testsupport::NetnsPair::unavailable();
  if (!unavailable.empty()) GTEST_SKIP() << unavailable;
  const RoleRun run = run_host_role("rwk", "StopRaceRole", std::chrono::seconds(30));
  // -100 from run_host_role means the namespaces could not be made: the test skips instead of
  // failing.
  if (run.host_status == -100) GTEST_SKIP() << run.host_output;
  EXPECT_EQ(run.host_status, 0) << run.host_output;
  EXPECT_NE(run.host_output.find("[  PASSED  ] 1 test"), std::string::npos) << run.host_output;
}

TEST(DeviceSearchInNamespaces, LastReleaseEndsTheSearch) {
  if (*role()) GTEST_SKIP() << "the outside test does not run inside a role";
  const std::string unavailable = testsupport::NetnsPair::unavailable();
  if (!unavailable.empty()) GTEST_SKIP() << unavailable;
  const RoleRun run = run_host_role("rwr", "ReleaseWithoutStopRole", std::chrono::seconds(30));
  if (run.host_status == -100) GTEST_SKIP() << run.host_output;
  EXPECT_EQ(run.host_status, 0) << run.host_output;
  EXPECT_NE(run.host_output.find("[  PASSED  ] 1 test"), std::string::npos) << run.host_output;
}

TEST(DeviceSearchInNamespaces, SearchesA16WithoutGateway) {
  if (*role()) GTEST_SKIP() << "the outside test does not run inside a role";
  const std::string unavailable = testsupport::NetnsPair::unavailable();
  if (!unavailable.empty()) GTEST_SKIP() << unavailable;
  // The host and the far device share a /16 with no default route, the layout NoGatewayRole
  // expects.
  testsupport::NetnsLayout layout;
  layout.host_cidr = std::string(kHostIp) + "/16";
  layout.device_cidr = std::string(kFarDeviceIp) + "/16";
  layout.default_route = false;
  const RoleRun run = run_host_role("rwg", "NoGatewayRole", std::chrono::seconds(30), layout);
  if (run.host_status == -100) GTEST_SKIP() << run.host_output;
  EXPECT_EQ(run.host_status, 0) << run.host_output;
  EXPECT_NE(run.host_output.find("[  PASSED  ] 1 test"), std::string::npos) << run.host_output;
  // The broadcast went to the /16's own broadcast address and reached the device.
  EXPECT_NE(run.device_log.find(std::string("21000\t") + kHostIp), std::string::npos) << run.device_log;
}

// A device answering to the subnet's or the limited broadcast address (after a set-ip it holds
// a foreign address and cannot answer any other way): the answers are heard.
TEST(DeviceSearchInNamespaces, HearsAnswersSentToABroadcastAddress) {
  if (*role()) GTEST_SKIP() << "the outside test does not run inside a role";
  const std::string unavailable = testsupport::NetnsPair::unavailable();
  if (!unavailable.empty()) GTEST_SKIP() << unavailable;
  // A subnet-directed broadcast address and the limited broadcast address, each tried in a fresh
  // pair of namespaces.
  for (const char* answer_to : {"10.77.1.255", "255.255.255.255"}) {
    const RoleRun run =
        run_host_role("rwb", "BroadcastAnswersRole", std::chrono::seconds(30), {}, answer_to);
    if (run.host_status == -100) GTEST_SKIP() << run.host_output;
    EXPECT_EQ(run.host_status, 0) << answer_to << "\n" << run.host_output;
    EXPECT_NE(run.host_output.find("[  PASSED  ] 1 test"), std::string::npos) << run.host_output;
  }
}

TEST(DeviceSearchInNamespaces, SearchesInOneProcessShareTheAnswerPort) {
  if (*role()) GTEST_SKIP() << "the outside test does not run inside a role";
  const std::string unavailable = testsupport::NetnsPair::unavailable();
  if (!unavailable.empty()) GTEST_SKIP() << unavailable;
  const RoleRun run = run_host_role("rwp", "SearchesSharingTheAnswerPortRole", std::chrono::seconds(40));
  if (run.host_status == -100) GTEST_SKIP() << run.host_output;
  EXPECT_EQ(run.host_status, 0) << run.host_output;
  EXPECT_NE(run.host_output.find("[  PASSED  ] 1 test"), std::string::npos) << run.host_output;
}

TEST(DeviceSearchInNamespaces, SearchesInTwoProcessesShareTheAnswerPort) {
  if (*role()) GTEST_SKIP() << "the outside test does not run inside a role";
  const std::string unavailable = testsupport::NetnsPair::unavailable();
  if (!unavailable.empty()) GTEST_SKIP() << unavailable;
  testsupport::NetnsPair ns("rwq");
  const std::string failed = ns.make();
  if (!failed.empty()) {
    ns.remove();
    GTEST_SKIP() << "network namespaces cannot be made here (" << failed << ")";
  }
  const auto folder = std::filesystem::temp_directory_path() / ("rw-netns-rwq" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string log = (folder / "device.log").string();
  const pid_t device = spawn_role(ns.device(), "device", log, (folder / "device.out").string(), "DeviceRole");
  for (int i = 0; i < 100 && !std::filesystem::exists(log + ".ready"); ++i) {
    std::this_thread::sleep_for(50ms);
  }
  pid_t hosts[2] = {};
  const char* peers[2] = {"first", "second"};
  // RW_NETNS_PEER is set only around each fork, so each host child inherits its own value.
  for (int k = 0; k < 2; ++k) {
    ::setenv("RW_NETNS_PEER", peers[k], 1);
    hosts[k] = spawn_role(ns.host(), "host", log, (folder / (std::string(peers[k]) + ".out")).string(),
                          "SearchInItsOwnProcessRole");
    ::unsetenv("RW_NETNS_PEER");
  }
  int statuses[2] = {};
  // 45 s per child, longer than the roles' own waits of 15 and 20 s plus their searches.
  for (int k = 0; k < 2; ++k) statuses[k] = wait_child(hosts[k], std::chrono::seconds(45));
  std::ofstream(log + ".stop") << "stop";
  wait_child(device, std::chrono::seconds(5));
  for (int k = 0; k < 2; ++k) {
    const std::string output = read_all((folder / (std::string(peers[k]) + ".out")).string());
    EXPECT_EQ(statuses[k], 0) << peers[k] << "\n" << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
  }
  std::filesystem::remove_all(folder);
}

TEST(DeviceSearchInNamespaces, HearsMulticastAnswersOnEveryAdapter) {
  if (*role()) GTEST_SKIP() << "the outside test does not run inside a role";
  const std::string unavailable = testsupport::NetnsPair::unavailable();
  if (!unavailable.empty()) GTEST_SKIP() << unavailable;
  testsupport::NetnsPair ns("rwm");
  const std::string failed = ns.make();
  if (!failed.empty()) {
    ns.remove();
    GTEST_SKIP() << "network namespaces cannot be made here (" << failed << ")";
  }
  // A second device namespace behind a second adapter of the host side (no route of its own).
  const std::string second = "rwm2d" + std::to_string(::getpid());
  struct removed_t {
    std::string name;
    ~removed_t() { testsupport::run_quietly("ip netns del " + name); }
  } remove_second{second};
  const std::string h = ns.host();
  // Builds a veth pair, vh2 and vd, between the host side and the new namespace, with IPv6 off
  // there. Each end gets an address with its broadcast, both ends are brought up, and multicast is
  // routed out of vd in the new namespace.
  for (const std::string& step : std::vector<std::string>{
           "ip netns add " + second, "ip -n " + second + " link set lo up",
           "ip netns exec " + second + " sysctl -qw net.ipv6.conf.all.disable_ipv6=1",
           "ip link add vh2 netns " + h + " type veth peer name vd netns " + second,
           "ip -n " + h + " addr add 10.78.1.10/24 brd + dev vh2",
           "ip -n " + second + " addr add " + std::string(kSecondDeviceIp) + "/24 brd + dev vd",
           "ip -n " + h + " link set vh2 up", "ip -n " + second + " link set vd up",
           "ip -n " + second + " route add 224.0.0.0/4 dev vd"}) {
    ASSERT_EQ(testsupport::run_quietly(step), 0) << step;
  }
  bool up = false;
  // Waits up to 5 s for both ends to report LOWER_UP before any device starts.
  for (int i = 0; i < 50 && !up; ++i) {
    up = testsupport::run_quietly("ip -n " + h + " link show vh2 | grep -q LOWER_UP") == 0 &&
         testsupport::run_quietly("ip -n " + second + " link show vd | grep -q LOWER_UP") == 0;
    if (!up) std::this_thread::sleep_for(100ms);
  }
  ASSERT_TRUE(up) << "the second pair never came up";

  const auto folder = std::filesystem::temp_directory_path() / ("rw-netns-rwm" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string log1 = (folder / "device1.log").string();
  const std::string log2 = (folder / "device2.log").string();
  const pid_t device1 = spawn_role(ns.device(), "device", log1, (folder / "device1.out").string(), "DeviceRole");
  const pid_t device2 = spawn_role(second, "device", log2, (folder / "device2.out").string(), "DeviceRole");
  // Both devices must be ready before the host role is spawned.
  for (int i = 0; i < 100 && !(std::filesystem::exists(log1 + ".ready") && std::filesystem::exists(log2 + ".ready")); ++i) {
    std::this_thread::sleep_for(50ms);
  }
  // The host role is given log1, but TwoAdaptersRole never reads it.
  const pid_t host = spawn_role(h, "host", log1, (folder / "host.out").string(), "TwoAdaptersRole");
  const int host_status = wait_child(host, std::chrono::seconds(30));
  std::ofstream(log1 + ".stop") << "stop";
  std::ofstream(log2 + ".stop") << "stop";
  wait_child(device1, std::chrono::seconds(5));
  wait_child(device2, std::chrono::seconds(5));
  const std::string host_output = read_all((folder / "host.out").string());
  EXPECT_EQ(host_status, 0) << host_output;
  EXPECT_NE(host_output.find("[  PASSED  ] 1 test"), std::string::npos) << host_output;
  EXPECT_NE(read_all(log2).find("22000\t10.78.1.10"), std::string::npos)
      << "the second device heard the search from the second adapter";
  std::filesystem::remove_all(folder);
}

}  // namespace
