// The push service across a link between two network namespaces that the test makes: the client
// on the host side (10.77.1.10), the push server on the device side (10.77.1.1, port 9000), and
// strangers on the device side that know the client's port: one at another address (10.77.1.2)
// with the server's port, one at the server's address with another port.
//
// The sockets of each side are made by a thread that has joined that side's namespace; a socket
// stays in the namespace it was made in, so the test drives both sides from its own threads.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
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
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nexa/bio.h>

#include "tests/support/netns_pair.h"
#include "tests/utility/network/push_server.h"
#include "utility/network/push_session.h"
#include "utility/runtime_types.h"
#include "utility/components.h"

namespace {

using namespace std::chrono_literals;
using pushtest::push_datagram;
using pushtest::push_text;
using utility::kPushAcknowledgement;
using utility::kPushHeartbeat;
using utility::kPushMessage;

constexpr const char* kServerIp = testsupport::kNetnsDeviceIp;
constexpr const char* kStrangerIp = "10.77.1.2";
constexpr std::uint16_t kServerPort = 9000;

// Runs the work on a thread that has joined the named namespace; false when it could not join.
bool in_namespace(const std::string& ns, const std::function<void()>& work) {
  bool joined = false;
  std::thread([&] {
    const int fd = ::open(("/var/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    joined = ::setns(fd, CLONE_NEWNET) == 0;
    ::close(fd);
    if (joined) work();
  }).join();
  return joined;
}

// A plain UDP socket of the device side, bound to ip:port (port 0: the system picks).
class DeviceSocket {
 public:
  DeviceSocket(const std::string& ns, const char* ip, std::uint16_t port) {
    in_namespace(ns, [&] {
      fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
      sockaddr_in address = endpoint(ip, port);
      if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd_);
        fd_ = -1;
      }
    });
  }
  ~DeviceSocket() {
    if (fd_ >= 0) ::close(fd_);
  }
  DeviceSocket(const DeviceSocket&) = delete;
  DeviceSocket& operator=(const DeviceSocket&) = delete;

  bool ok() const { return fd_ >= 0; }

  static sockaddr_in endpoint(const char* ip, std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    ::inet_pton(AF_INET, ip, &address.sin_addr);
    return address;
  }

  void send(const sockaddr_in& to, const std::string& bytes) const {
    ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }

  // The next datagram within the limit, with its sender.
  std::optional<std::pair<std::string, sockaddr_in>> receive(std::chrono::milliseconds limit) const {
    pollfd one{fd_, POLLIN, 0};
    if (::poll(&one, 1, static_cast<int>(limit.count())) <= 0) return std::nullopt;
    char buffer[2048];
    sockaddr_in from{};
    socklen_t size = sizeof from;
    const ssize_t n =
        ::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &size);
    if (n < 0) return std::nullopt;
    return std::make_pair(std::string(buffer, static_cast<std::size_t>(n)), from);
  }

  // The next datagram of the type within the limit; others are passed over (bounded).
  std::optional<std::pair<utility::push_header_t, sockaddr_in>> receive_type(
      std::uint32_t type, std::chrono::milliseconds limit) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (int n = 0; n < 10000; ++n) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      const auto datagram = receive(left);
      if (!datagram) break;
      const auto header = utility::decode_push_header(
          reinterpret_cast<const unsigned char*>(datagram->first.data()), datagram->first.size());
      if (header && header->type == type) return std::make_pair(*header, datagram->second);
    }
    return std::nullopt;
  }

 private:
  int fd_ = -1;
};

// What the client's callback saw.
struct ClientLog {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::int32_t> statuses;
  std::vector<push_message_t> messages;

  template <class P>
  bool wait_for(P done, std::chrono::milliseconds patience) {
    std::unique_lock hold(lock);
    return changed.wait_for(hold, patience, done);
  }
  void add(std::int32_t status, const push_message_t* message) {
    {
      std::lock_guard hold(lock);
      statuses.push_back(status);
      if (message) messages.push_back(*message);
    }
    changed.notify_all();
  }
  std::size_t timeouts() {
    std::lock_guard hold(lock);
    std::size_t n = 0;
    for (std::int32_t s : statuses) n += s == utility::status::no_heartbeat ? 1 : 0;
    return n;
  }
};

// A clock that moves 10 seconds each time it is read: with no answers the timeout comes at the
// eighth heartbeat step.
struct StepClock {
  std::atomic<std::uint64_t> steps{0};
  static std::uint64_t now(void* context) {
    return 1000 + 10 * ++static_cast<StepClock*>(context)->steps;
  }
};

class PushServiceInNamespaces : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string unavailable = testsupport::NetnsPair::unavailable();
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    ns = std::make_unique<testsupport::NetnsPair>("rwp");
    const std::string failed = ns->make();
    if (!failed.empty()) {
      ns->remove();
      GTEST_SKIP() << "network namespaces cannot be made here (" << failed << ")";
    }
    ASSERT_EQ(testsupport::run_quietly("ip -n " + ns->device() + " addr add " + kStrangerIp +
                                       "/24 dev vd"),
              0);
    ASSERT_NE(_bio_load_lib_("utility.dll"), nullptr);
    ASSERT_NE(utility::waited_type(utility::udp_socket_type), nullptr) << "wirekit did not load";
    server = std::make_unique<DeviceSocket>(ns->device(), kServerIp, kServerPort);
    ASSERT_TRUE(server->ok());
  }

  // A session for ABC123 at the server, started on the host side; the first heartbeat's sender
  // (the client's address and port).
  std::optional<sockaddr_in> start(utility::push_session_t* session) {
    session->set_callback(callback.get());
    EXPECT_EQ(session->init(kServerIp, kServerPort, "ABC123"), utility::status::ok);
    std::int32_t started = -1;
    EXPECT_TRUE(in_namespace(ns->host(), [&] { started = session->start(); }));
    EXPECT_EQ(started, utility::status::ok);
    const auto heartbeat = server->receive_type(kPushHeartbeat, 5s);
    if (!heartbeat) return std::nullopt;
    return heartbeat->second;
  }

  utility::push_session_t* session(std::uint32_t heartbeat_ms, bool step_clock) {
    utility::push_timing_t timing;
    timing.heartbeat_ms = heartbeat_ms;
    if (step_clock) {
      timing.now = &StepClock::now;
      timing.context = &clock;
    }
    held_.reset(utility::push_session_t::create(timing));
    return held_.get();
  }

  std::unique_ptr<testsupport::NetnsPair> ns;
  std::unique_ptr<DeviceSocket> server;
  ClientLog log;
  StepClock clock;
  nexa::callback_t<void(std::int32_t, push_message_t*)> callback =
      utility::push_callback_t::bind(
          [this](std::int32_t status, push_message_t* message) { log.add(status, message); });

 private:
  struct SessionCloser {
    void operator()(utility::push_session_t* session) const {
      session->close();
      session->release();
    }
  };
  std::unique_ptr<utility::push_session_t, SessionCloser> held_;
};

// The client closes the session from its timeout callback while the server floods it with
// datagrams: the socket's thread is busy with them all the while, and close must not wait for
// it while the timer's thread holds what it needs.
TEST_F(PushServiceInNamespaces, CloseFromTheTimeoutCallbackUnderAFloodReturnsPromptly) {
  auto* session = this->session(20, true);
  std::mutex closing_lock;
  std::condition_variable closing_changed;
  bool closed = false;
  std::chrono::steady_clock::duration close_took{};
  auto closer = utility::push_callback_t::bind(
      [&, session](std::int32_t status, push_message_t*) {
        if (status != utility::status::no_heartbeat) return;
        {
          std::lock_guard hold(closing_lock);
          if (closed) return;
        }
        // Some work of the client's before it closes: the flood's datagrams reach the socket's
        // thread meanwhile.
        std::this_thread::sleep_for(100ms);
        const auto before = std::chrono::steady_clock::now();
        session->close();
        {
          std::lock_guard hold(closing_lock);
          close_took = std::chrono::steady_clock::now() - before;
          closed = true;
        }
        closing_changed.notify_all();
      });
  session->set_callback(closer.get());
  ASSERT_EQ(session->init(kServerIp, kServerPort, "ABC123"), utility::status::ok);
  std::int32_t started = -1;
  ASSERT_TRUE(in_namespace(ns->host(), [&] { started = session->start(); }));
  ASSERT_EQ(started, utility::status::ok);
  const auto heartbeat = server->receive_type(kPushHeartbeat, 5s);
  ASSERT_TRUE(heartbeat);
  const sockaddr_in client = heartbeat->second;

  // Push messages for another serial number: each is read under the session's lock and
  // dropped, and none is an answer that would hold the timeout off.
  std::atomic<bool> flooding{true};
  std::thread flood([&] {
    const std::string datagram =
        push_datagram(kPushMessage, 1, "OTHER", push_text("Flood", "OTHER", "1"));
    const auto end = std::chrono::steady_clock::now() + 15s;
    for (int n = 0; n < 5'000'000 && flooding && std::chrono::steady_clock::now() < end; ++n) {
      server->send(client, datagram);
    }
  });
  std::unique_lock hold(closing_lock);
  const bool returned = closing_changed.wait_for(hold, 10s, [&] { return closed; });
  hold.unlock();
  flooding = false;
  flood.join();
  if (!returned) {
    // A close that hangs holds threads that nothing can end: report and end the program.
    ADD_FAILURE() << "close from the timeout callback did not return within 10 s";
    std::fflush(stdout);
    ns->remove();
    std::_Exit(1);
  }
  EXPECT_LT(close_took, 1s);
  // What was sent before the close, then silence.
  for (int n = 0; n < 100000 && server->receive(10ms); ++n) {
  }
  EXPECT_FALSE(server->receive_type(kPushHeartbeat, 300ms)) << "no heartbeat after close";
}

// A message callback and a timeout callback, on the socket's and the timer's threads, close the
// session at the same time: neither waits for the other.
TEST_F(PushServiceInNamespaces, TwoCallbacksClosingAtOnceBothReturn) {
  auto* session = this->session(20, true);
  std::mutex lock;
  std::condition_variable changed;
  bool message_in = false, timeout_in = false;
  int returned = 0;
  const auto meet_and_close = [&](bool& mine, const bool& other) {
    std::unique_lock hold(lock);
    if (mine) return;  // one call of each kind closes
    mine = true;
    changed.notify_all();
    changed.wait_for(hold, 5s, [&] { return other; });
    hold.unlock();
    session->close();
    hold.lock();
    ++returned;
    changed.notify_all();
  };
  auto closer = utility::push_callback_t::bind([&](std::int32_t status, push_message_t*) {
    if (status == utility::status::ok) meet_and_close(message_in, timeout_in);
    if (status == utility::status::no_heartbeat) meet_and_close(timeout_in, message_in);
  });
  session->set_callback(closer.get());
  ASSERT_EQ(session->init(kServerIp, kServerPort, "ABC123"), utility::status::ok);
  std::int32_t started = -1;
  ASSERT_TRUE(in_namespace(ns->host(), [&] { started = session->start(); }));
  ASSERT_EQ(started, utility::status::ok);
  const auto heartbeat = server->receive_type(kPushHeartbeat, 5s);
  ASSERT_TRUE(heartbeat);
  server->send(heartbeat->second,
               push_datagram(kPushMessage, 1, "ABC123", push_text("Hold", "ABC123", "1")));
  std::unique_lock hold(lock);
  const bool both = changed.wait_for(hold, 10s, [&] { return returned == 2; });
  if (!both) {
    ADD_FAILURE() << "the closing callbacks did not both return within 10 s (" << returned << ")";
    std::fflush(stdout);
    ns->remove();
    std::_Exit(1);
  }
}

// Strangers that know the client's port send push messages and heartbeat answers for its serial
// number: none is delivered or acknowledged, and their answers do not hide a server that has
// gone quiet. The server's own message is delivered and acknowledged, to the server.
TEST_F(PushServiceInNamespaces, OnlyTheServerIsHeard) {
  DeviceSocket other_address(ns->device(), kStrangerIp, kServerPort);
  DeviceSocket other_port(ns->device(), kServerIp, 0);
  ASSERT_TRUE(other_address.ok());
  ASSERT_TRUE(other_port.ok());
  auto* session = this->session(40, true);
  const auto client = start(session);
  ASSERT_TRUE(client);
  EXPECT_NE(ntohs(client->sin_port), kServerPort) << "the client's port is the system's choice";

  const std::string ours = push_text("Spoof", "ABC123", "7");
  std::uint32_t word = 100;
  for (const DeviceSocket* stranger : {&other_address, &other_port}) {
    stranger->send(*client, push_datagram(kPushMessage, ++word, "ABC123", ours));
    stranger->send(*client, push_datagram(kPushHeartbeat, ++word, "ABC123"));
  }
  // From the server itself, but for no serial number.
  server->send(*client, push_datagram(kPushMessage, ++word, "", ours));
  server->send(*client, push_datagram(kPushMessage, 77, "ABC123",
                                      push_text("Real", "ABC123", "2")));
  const auto ack = server->receive_type(kPushAcknowledgement, 5s);
  ASSERT_TRUE(ack);
  EXPECT_EQ(+ack->first.word, 77u) << "the first acknowledgement is for the server's message";
  EXPECT_FALSE(server->receive_type(kPushAcknowledgement, 300ms)) << "and the only one";
  for (const DeviceSocket* stranger : {&other_address, &other_port}) {
    EXPECT_FALSE(stranger->receive(100ms)) << "nothing goes to a stranger";
  }
  ASSERT_TRUE(log.wait_for([&] { return !log.messages.empty(); }, 5s));
  {
    std::lock_guard hold(log.lock);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_STREQ(log.messages[0].text, "Real");
  }

  // The server stays silent while a stranger answers every heartbeat: the timeout comes all the
  // same (the step clock brings it at the eighth step).
  const auto end = std::chrono::steady_clock::now() + 10s;
  for (int n = 0; n < 2000 && log.timeouts() < 2 && std::chrono::steady_clock::now() < end; ++n) {
    if (!server->receive_type(kPushHeartbeat, 500ms)) continue;
    other_address.send(*client, push_datagram(kPushHeartbeat, 1, "ABC123"));
    other_port.send(*client, push_datagram(kPushHeartbeat, 1, "ABC123"));
  }
  EXPECT_GE(log.timeouts(), 2u) << "spoofed answers do not keep the link alive";

  // One answer from the server ends the reports.
  ASSERT_TRUE(server->receive_type(kPushHeartbeat, 2s));
  server->send(*client, push_datagram(kPushHeartbeat, 2, "ABC123"));
  const std::uint64_t from = clock.steps.load();
  ASSERT_TRUE(server->receive_type(kPushHeartbeat, 2s));
  const std::size_t settled = log.timeouts();
  for (int n = 0; n < 100 && clock.steps.load() < from + 5; ++n) {
    server->receive_type(kPushHeartbeat, 500ms);
  }
  EXPECT_EQ(log.timeouts(), settled) << "the server's answer counts";
}

// The host side with a name server that never answers (`ip netns exec` puts the namespace's
// own resolv.conf in place): start gives up on the server's name within the resolver's limit,
// where the system's resolver would keep it for its own timeouts (20 s here).
TEST(PushServiceResolverRole, StartGivesUpOnANameWithinItsLimit) {
  const char* role = std::getenv("RW_PUSH_ROLE");
  if (!role || std::string(role) != "resolver") GTEST_SKIP() << "runs inside the host namespace only";
  ASSERT_NE(_bio_load_lib_("utility.dll"), nullptr);
  ASSERT_NE(utility::waited_type(utility::udp_socket_type), nullptr) << "wirekit did not load";
  std::unique_ptr<utility::push_session_t, void (*)(utility::push_session_t*)> session(
      utility::push_session_t::create(), [](utility::push_session_t* s) {
        s->close();
        s->release();
      });
  ASSERT_EQ(session->init("camera.example", kServerPort, "ABC123"), utility::status::ok);
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(session->start(), utility::status::bad_argument);
  const auto took = std::chrono::steady_clock::now() - before;
  EXPECT_GE(took, utility::kResolveLimit - 100ms) << "the name server was asked and kept silent";
  EXPECT_LT(took, utility::kResolveLimit + 1s);
}

TEST_F(PushServiceInNamespaces, ANameServerThatNeverAnswersDelaysStartOnlyByTheLimit) {
  // A name server on the device side that reads every query and answers none.
  DeviceSocket silent(ns->device(), kServerIp, 53);
  ASSERT_TRUE(silent.ok());
  const std::filesystem::path etc = "/etc/netns/" + ns->host();
  std::filesystem::create_directories(etc);
  struct remove_t {
    std::filesystem::path folder;
    ~remove_t() {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
      std::filesystem::remove(folder.parent_path(), ignored);  // /etc/netns, when it is empty
    }
  } remove_etc{etc};
  std::ofstream(etc / "resolv.conf") << "nameserver " << kServerIp << "\noptions timeout:10 attempts:2\n";
  const std::string output = (std::filesystem::temp_directory_path() /
                              ("rw-push-resolver-" + std::to_string(::getpid()) + ".out"))
                                 .string();
  const pid_t child = ::fork();
  if (child == 0) {
    ::setenv("RW_PUSH_ROLE", "resolver", 1);
    if (!std::freopen(output.c_str(), "w", stdout) || !std::freopen(output.c_str(), "a", stderr)) {
      std::_Exit(126);
    }
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    ::execlp("ip", "ip", "netns", "exec", ns->host().c_str(), self.c_str(),
             "--gtest_filter=PushServiceResolverRole.*", static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  ASSERT_GT(child, 0);
  int status = -1;
  const auto end = std::chrono::steady_clock::now() + 30s;
  for (int n = 0; n < 3000; ++n) {
    if (::waitpid(child, &status, WNOHANG) == child) break;
    if (std::chrono::steady_clock::now() > end) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      break;
    }
    std::this_thread::sleep_for(10ms);
  }
  std::ifstream in(output);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(output);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
  EXPECT_NE(text.find("[  PASSED  ] 1 test"), std::string::npos) << text;
  EXPECT_TRUE(silent.receive(0ms)) << "the query reached the silent name server";
}

}  // namespace
