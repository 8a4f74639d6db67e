// The push service against a push server simulated on loopback: through the component's table
// as a host calls it, and through its session with short intervals and a test clock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nexa/bio.h>
#include <nexa/callback_holder.h>
#include <nexa/object_holder.h>
#include <nexa/strand.h>
#include <nexa/type_tables.h>
#include <nexa/types/strand.h>

#include "tests/nexa/service_test_support.h"
#include "tests/utility/network/push_server.h"
#include "utility/network/push_session.h"
#include "utility/components.h"
#include "utility/push_service.h"

namespace {

using namespace std::chrono_literals;
using pushtest::push_datagram;
using pushtest::push_text;
using utility::kPushAcknowledgement;
using utility::kPushHeartbeat;
using utility::kPushMessage;

namespace push = utility::push_service;
constexpr const char* kUid = push::uid;

// What the client's callback saw.
struct client_log_t {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::int32_t> statuses;
  std::vector<push_message_t> messages;
  std::vector<std::uint64_t> report_steps;  // the test clock's steps at each timeout report
  std::atomic<std::uint64_t>* clock_steps = nullptr;

  template <class P>
  bool wait_for(P done, std::chrono::milliseconds patience = 5s) {
    std::unique_lock hold(lock);
    return changed.wait_for(hold, patience, done);
  }
  std::size_t count() {
    std::lock_guard hold(lock);
    return statuses.size();
  }
};

utility::push_callback_t client_callback(client_log_t& log) {
  return utility::push_callback_t::bind([&log](std::int32_t status, push_message_t* message) {
    {
      std::lock_guard hold(log.lock);
      log.statuses.push_back(status);
      if (message) log.messages.push_back(*message);
      if (status == utility::status::no_heartbeat && log.clock_steps) {
        log.report_steps.push_back(log.clock_steps->load());
      }
    }
    log.changed.notify_all();
  });
}

// A clock that moves 10 seconds each time it is read. With no answers, only the heartbeat step
// reads it, so its reading count is the step number.
struct step_clock_t {
  std::atomic<std::uint64_t> steps{0};
  static std::uint64_t now(void* context) {
    auto* clock = static_cast<step_clock_t*>(context);
    return 1000 + 10 * ++clock->steps;
  }
};

void expect_header(const pushtest::datagram_t& datagram, std::uint32_t type, std::uint32_t word,
                   const char* sn) {
  ASSERT_EQ(datagram.bytes.size(), 42u) << "everything the client sends is one header";
  const auto header = datagram.header();
  ASSERT_TRUE(header);
  EXPECT_EQ(+header->type, type);
  EXPECT_EQ(+header->word, word);
  EXPECT_EQ(utility::push_header_serial(*header), sn);
  EXPECT_EQ(+header->length, 0);
  for (std::size_t at = 8 + std::strlen(sn); at < 40; ++at) EXPECT_EQ(datagram.bytes[at], 0);
}

// The component, driven through its self table.
class PushService {
 public:
  PushService() {
    const bio_i made = _bio_create_by_uid_(kUid);
    self_ = made.vtbl;
    object_ = made.obj;
  }
  ~PushService() { release(); }
  PushService(const PushService&) = delete;
  PushService& operator=(const PushService&) = delete;

  bool made() const { return object_ != nullptr; }
  std::int32_t init(const char* host, std::uint32_t port, const char* sn) {
    return push::init.of(self_)(object_, host, port, sn);
  }
  std::int32_t start() { return push::start.of(self_)(object_); }
  std::int32_t stop() { return push::stop.of(self_)(object_); }
  void set_callback(callback_m* callback) { push::set_callback.of(self_)(object_, callback); }
  std::int32_t close() { return push::close.of(self_)(object_); }
  void release() {
    if (object_) {
      nexa::object_slots::release.of(nexa::object_table_after(self_, push::slot_count))(object_);
    }
    object_ = nullptr;
  }

 private:
  vtbl_m* self_ = nullptr;
  void* object_ = nullptr;
};

class PushServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(_bio_load_lib_("utility.dll"), nullptr);
    ASSERT_NE(utility::waited_type(utility::udp_socket_type), nullptr) << "wirekit did not load";
  }

  // The service started for ABC123 against the test's server, with the callback if one is
  // given; its first heartbeat, if one came.
  auto started(PushService& service, callback_m* callback = nullptr) {
    if (callback) service.set_callback(callback);
    EXPECT_EQ(service.init("127.0.0.1", server.port(), "ABC123"), utility::status::ok);
    EXPECT_EQ(service.start(), utility::status::ok);
    return server.receive();
  }

  // A session with short intervals and the step clock.
  utility::push_session_t* session(std::uint32_t heartbeat_ms = 40) {
    utility::push_timing_t timing;
    timing.heartbeat_ms = heartbeat_ms;
    timing.now = &step_clock_t::now;
    timing.context = &clock;
    held_ = std::unique_ptr<utility::push_session_t, session_closer_t>(
        utility::push_session_t::create(timing));
    return held_.get();
  }

  pushtest::push_server_t server;
  client_log_t log;
  step_clock_t clock;

 private:
  struct session_closer_t {
    void operator()(utility::push_session_t* session) const {
      session->close();
      session->release();
    }
  };
  std::unique_ptr<utility::push_session_t, session_closer_t> held_;
};

TEST_F(PushServiceTest, InitRejectsMissingTextsAndPortsOutsideSixteenBits) {
  PushService service;
  ASSERT_TRUE(service.made());
  EXPECT_EQ(service.start(), utility::status::not_ready) << "nothing to talk to before init";
  struct Case {
    const char* host;
    std::uint32_t port;
    const char* sn;
  } const cases[] = {{"127.0.0.1", 0, "ABC123"},
                     {"127.0.0.1", 9000, nullptr},
                     {nullptr, 9000, "ABC123"},
                     {"127.0.0.1", 0x10000 + 9000, "ABC123"}};
  for (const auto& c : cases) {
    EXPECT_EQ(service.init(c.host, c.port, c.sn), utility::status::bad_argument) << c.port;
  }
  EXPECT_EQ(service.init("127.0.0.1", server.port(), "ABC123"), utility::status::ok);
  EXPECT_EQ(service.start(), utility::status::ok);
  EXPECT_EQ(service.start(), utility::status::started_twice);
  EXPECT_EQ(service.close(), utility::status::ok);
  EXPECT_EQ(service.start(), utility::status::not_ready) << "a closed service stays closed";
}

// A server the socket cannot reach is refused at start, within the resolver's limit: a name
// without an IPv4 address, an IPv6 address. A name that resolves is used by its address.
TEST_F(PushServiceTest, StartRefusesAServerItCannotReachWithinTheResolveLimit) {
  for (const char* host : {"no-such-host.invalid", "::1", "[::1]"}) {
    SCOPED_TRACE(host);
    PushService service;
    ASSERT_EQ(service.init(host, server.port(), "ABC123"), utility::status::ok);
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(service.start(), utility::status::bad_argument);
    EXPECT_LT(std::chrono::steady_clock::now() - before, utility::kResolveLimit + 1s);
    EXPECT_EQ(service.start(), utility::status::bad_argument) << "and again, not started";
  }
  EXPECT_FALSE(server.receive(200ms)) << "nothing was sent";

  PushService named;
  ASSERT_EQ(named.init("localhost", server.port(), "ABC123"), utility::status::ok);
  ASSERT_EQ(named.start(), utility::status::ok);
  const auto heartbeat = server.receive_type(kPushHeartbeat);
  ASSERT_TRUE(heartbeat);
  auto callback = client_callback(log);
  named.set_callback(callback.get());
  server.send(heartbeat->from,
              push_datagram(kPushMessage, 5, "ABC123", push_text("Named", "ABC123", "1")));
  EXPECT_TRUE(server.receive_type(kPushAcknowledgement));
}

TEST_F(PushServiceTest, TheFirstHeartbeatCarriesSequenceZeroAndTheSerialNumber) {
  PushService service;
  const auto heartbeat = started(service);
  ASSERT_TRUE(heartbeat);
  expect_header(*heartbeat, kPushHeartbeat, 0, "ABC123");
  EXPECT_NE(heartbeat->from.port(), server.port()) << "the client has a port of its own";
}

// The Motion / ABC123 / 2 message, under header serial numbers that are and are not exactly the
// configured ABC123: delivered and acknowledged once with its word, or dropped silently.
TEST_F(PushServiceTest, APushMessageIsDeliveredAndAcknowledgedOnceWithItsWord) {
  PushService service;
  auto callback = client_callback(log);
  const auto heartbeat = started(service, callback.get());
  ASSERT_TRUE(heartbeat);

  struct Case {
    const char* header_sn;
    bool ours;
  } const cases[] = {{"ABC123", true}, {"ABC", false}, {"", false}, {"XYZ", false},
                     {"ABC124", false}, {"ABC1234", false}};
  std::uint32_t word = 0x1000;
  std::size_t delivered = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header_sn);
    ++word;
    server.send(heartbeat->from, push_datagram(kPushMessage, word, c.header_sn,
                                               push_text("Motion", "ABC123", "2")));
    const auto ack = server.receive_type(kPushAcknowledgement, c.ours ? 5s : 300ms);
    if (!c.ours) {
      EXPECT_FALSE(ack);
      continue;
    }
    ASSERT_TRUE(ack);
    expect_header(*ack, kPushAcknowledgement, word, "ABC123");
    ++delivered;
    ASSERT_TRUE(log.wait_for([&] { return log.messages.size() == delivered; }));
    std::lock_guard hold(log.lock);
    EXPECT_EQ(log.statuses.back(), utility::status::ok);
    EXPECT_STREQ(log.messages.back().text, "Motion");
    EXPECT_STREQ(log.messages.back().sn, "ABC123");
    EXPECT_EQ(+log.messages.back().channel, 2);
  }
  EXPECT_FALSE(server.receive_type(kPushAcknowledgement, 200ms)) << "one acknowledgement each";
  EXPECT_EQ(log.count(), delivered);
}

// Datagrams that a careless reader would cut outside their text: none is delivered or
// acknowledged, and the service goes on to handle the next good one.
TEST_F(PushServiceTest, DatagramsOfAnotherShapeAreDroppedWithoutAcknowledgement) {
  PushService service;
  auto callback = client_callback(log);
  const auto heartbeat = started(service, callback.get());
  ASSERT_TRUE(heartbeat);

  const std::string good = push_text("Motion", "ABC123", "2");
  const std::string bad[] = {
      push_datagram(kPushMessage, 1, "ABC123", good).substr(0, 41),
      push_datagram(kPushMessage, 2, "ABC123", good).substr(0, 10),
      push_datagram(kPushMessage, 3, "ABC123", R"({"sn":"ABC123","aps":"Motion","channel":"2"})"),
      push_datagram(kPushMessage, 4, "ABC123", R"({"aps":"Motion","sn":"snow","channel":"2"})"),
      push_datagram(kPushMessage, 5, "ABC123", good.substr(0, 20)),
      push_datagram(kPushMessage, 6, "ABC123", R"(sn)"),
      push_datagram(kPushMessage, 7, "ABC123", std::string(600, 'x')),
      push_datagram(kPushMessage, 8, "ABC123", "") + good,  // length 0
      push_datagram(0x4A, 9, "ABC123", good),
  };
  for (const auto& datagram : bad) server.send(heartbeat->from, datagram);
  server.send(heartbeat->from, push_datagram(kPushMessage, 77, "ABC123", good));
  const auto ack = server.receive_type(kPushAcknowledgement);
  ASSERT_TRUE(ack);
  expect_header(*ack, kPushAcknowledgement, 77, "ABC123");
  EXPECT_FALSE(server.receive_type(kPushAcknowledgement, 200ms));
  ASSERT_TRUE(log.wait_for([&] { return !log.messages.empty(); }));
  EXPECT_EQ(log.count(), 1u);
}

TEST_F(PushServiceTest, AnswersKeepTheLinkAliveAndAnAcknowledgementAdvancesTheSequence) {
  // Long enough a period for each answer to arrive before the next step, even on a busy machine.
  auto* session = this->session(100);
  auto callback = client_callback(log);
  session->set_callback(callback.get());
  ASSERT_EQ(session->init("127.0.0.1", server.port(), "ABC123"), utility::status::ok);
  ASSERT_EQ(session->start(), utility::status::ok);
  std::uint32_t expected_word = 0;
  pushtest::udp::endpoint client;
  for (int step = 0; step < 12; ++step) {
    const auto heartbeat = server.receive_type(kPushHeartbeat);
    ASSERT_TRUE(heartbeat) << "step " << step;
    expect_header(*heartbeat, kPushHeartbeat, expected_word++, "ABC123");
    client = heartbeat->from;
    server.send(client, push_datagram(kPushHeartbeat, 500, "ABC123"));
  }
  EXPECT_EQ(log.count(), 0u) << "no timeout while the server answers";

  server.send(client, push_datagram(kPushMessage, 9, "ABC123", push_text("Motion", "ABC123", "2")));
  // Heartbeats may have been sent while the message was on its way; the acknowledgement takes a
  // number of the sequence all the same, so the first heartbeat after it skips one.
  for (int n = 0; n < 100; ++n) {
    const auto datagram = server.receive();
    ASSERT_TRUE(datagram);
    const auto header = datagram->header();
    ASSERT_TRUE(header);
    if (header->type == kPushAcknowledgement) break;
    EXPECT_EQ(+header->word, expected_word++);
  }
  const auto next = server.receive_type(kPushHeartbeat);
  ASSERT_TRUE(next);
  EXPECT_EQ(+next->header()->word, expected_word + 1);
}

TEST_F(PushServiceTest, WithoutAnswersTheTimeoutComesAtTheEighthStepThenEveryStep) {
  log.clock_steps = &clock.steps;
  auto* session = this->session(100);
  auto callback = client_callback(log);
  session->set_callback(callback.get());
  ASSERT_EQ(session->init("127.0.0.1", server.port(), "ABC123"), utility::status::ok);
  ASSERT_EQ(session->start(), utility::status::ok);
  ASSERT_TRUE(log.wait_for([&] { return log.report_steps.size() >= 3; }));
  {
    std::lock_guard hold(log.lock);
    EXPECT_EQ(log.report_steps[0], 8u);
    EXPECT_EQ(log.report_steps[1], 9u);
    EXPECT_EQ(log.report_steps[2], 10u);
    for (std::int32_t status : log.statuses) EXPECT_EQ(status, utility::status::no_heartbeat);
    EXPECT_TRUE(log.messages.empty());
  }

  // An answer for another serial number does not count; one for ours ends the reports. The
  // clock's reading count tells how many steps have run since.
  auto heartbeat = server.receive_type(kPushHeartbeat);
  ASSERT_TRUE(heartbeat);
  const auto steps_after = [&](std::uint64_t from, std::uint64_t more) {
    return nexatest::eventually([&] { return clock.steps.load() >= from + more; });
  };
  server.send(heartbeat->from, push_datagram(kPushHeartbeat, 1, "XYZ"));
  std::uint64_t from = clock.steps.load();
  const std::size_t before_other = log.count();
  ASSERT_TRUE(steps_after(from, 3));
  EXPECT_GE(log.count(), before_other + 2) << "reports go on after an answer for another serial";
  server.send(heartbeat->from, push_datagram(kPushHeartbeat, 2, "ABC123"));
  // Every reading moves the clock 10 s, so the next report would be due 7 readings after the
  // answer: the window below stays within 5.
  from = clock.steps.load();
  ASSERT_TRUE(steps_after(from, 2));
  const std::size_t settled = log.count();
  from = clock.steps.load();
  ASSERT_TRUE(steps_after(from, 3));
  EXPECT_EQ(log.count(), settled) << "no report in the steps after an answer";
}

TEST_F(PushServiceTest, NoHeartbeatAfterStopAndAStartAgainResumesBothWays) {
  auto* session = this->session(30);
  auto callback = client_callback(log);
  session->set_callback(callback.get());
  ASSERT_EQ(session->init("127.0.0.1", server.port(), "ABC123"), utility::status::ok);
  ASSERT_EQ(session->start(), utility::status::ok);
  for (int n = 0; n < 2; ++n) ASSERT_TRUE(server.receive_type(kPushHeartbeat));
  ASSERT_EQ(session->stop(), utility::status::ok);
  // One heartbeat may have been on its way when stop came; none is sent after it.
  server.receive(100ms);
  EXPECT_FALSE(server.receive(300ms)) << "ten heartbeat periods of silence";

  ASSERT_EQ(session->start(), utility::status::ok);
  const auto heartbeat = server.receive_type(kPushHeartbeat);
  ASSERT_TRUE(heartbeat);
  server.send(heartbeat->from,
              push_datagram(kPushMessage, 3, "ABC123", push_text("Again", "ABC123", "4")));
  ASSERT_TRUE(server.receive_type(kPushAcknowledgement));
  ASSERT_TRUE(log.wait_for([&] { return !log.messages.empty(); }));
  std::lock_guard hold(log.lock);
  EXPECT_STREQ(log.messages[0].text, "Again");
  for (std::int32_t status : log.statuses) EXPECT_EQ(status, utility::status::ok);
}

TEST_F(PushServiceTest, CloseEndsHeartbeatsAndDelivery) {
  auto* session = this->session(30);
  auto callback = client_callback(log);
  session->set_callback(callback.get());
  ASSERT_EQ(session->init("127.0.0.1", server.port(), "ABC123"), utility::status::ok);
  ASSERT_EQ(session->start(), utility::status::ok);
  const auto heartbeat = server.receive_type(kPushHeartbeat);
  ASSERT_TRUE(heartbeat);
  ASSERT_EQ(session->close(), utility::status::ok);
  server.receive(100ms);
  server.send(heartbeat->from,
              push_datagram(kPushMessage, 3, "ABC123", push_text("Late", "ABC123", "1")));
  EXPECT_FALSE(server.receive(300ms));
  EXPECT_EQ(log.count(), 0u);
}

// A client that ends the service from its callback: the last release (which closes) returns at
// once, and nothing more is delivered or sent.
TEST_F(PushServiceTest, TheLastReleaseFromTheMessageCallbackReturns) {
  PushService service;
  std::atomic<int> calls{0};
  std::atomic<bool> released{false};
  auto callback = utility::push_callback_t::bind([&](std::int32_t, push_message_t*) {
    if (++calls > 1) return;
    service.release();
    released = true;
  });
  const auto heartbeat = started(service, callback.get());
  ASSERT_TRUE(heartbeat);
  for (std::uint32_t word = 1; word <= 3; ++word) {
    server.send(heartbeat->from,
                push_datagram(kPushMessage, word, "ABC123", push_text("Bye", "ABC123", "1")));
  }
  ASSERT_TRUE(nexatest::eventually([&] { return released.load(); }, 5s));
  EXPECT_FALSE(server.receive_type(kPushAcknowledgement, 300ms)) << "nothing after the release";
  EXPECT_EQ(calls.load(), 1);
}

// A callback that runs on a strand runs after the receive that produced its record has moved
// on: each call must still find its own message.
TEST_F(PushServiceTest, ACallbackOnAStrandGetsACopyOfEachRecordThatOutlivesTheReceive) {
  nexa::strand_holder_t strand = nexa::strand_holder_t::create();
  ASSERT_TRUE(strand);
  // The strand is held up below on one of the shared pool's threads; the socket's completions
  // run on the other.
  nexa::strand_type::set_threads_count.of(utility::strand_type.get())(2);
  PushService service;
  auto callback = client_callback(log);
  callback_set_strand(callback.get(), strand.get());
  const auto heartbeat = started(service, callback.get());
  ASSERT_TRUE(heartbeat);

  // The strand is kept busy until both messages have been received and acknowledged.
  std::mutex gate_lock;
  std::condition_variable gate_changed;
  bool open = false;
  auto blocker = nexa::callback_t<void()>::bind([&] {
    std::unique_lock hold(gate_lock);
    gate_changed.wait_for(hold, 10s, [&] { return open; });
  });
  callback_set_strand(blocker.get(), strand.get());
  callback_invoke(blocker.get());

  server.send(heartbeat->from,
              push_datagram(kPushMessage, 1, "ABC123", push_text("Motion", "ABC123", "2")));
  ASSERT_TRUE(server.receive_type(kPushAcknowledgement));
  server.send(heartbeat->from,
              push_datagram(kPushMessage, 2, "ABC123", push_text("Person", "ABC9", "3")));
  ASSERT_TRUE(server.receive_type(kPushAcknowledgement));
  EXPECT_EQ(log.count(), 0u) << "the calls wait for the strand";
  {
    std::lock_guard hold(gate_lock);
    open = true;
  }
  gate_changed.notify_all();
  ASSERT_TRUE(log.wait_for([&] { return log.messages.size() == 2; }));
  std::lock_guard hold(log.lock);
  EXPECT_STREQ(log.messages[0].text, "Motion");
  EXPECT_EQ(+log.messages[0].channel, 2);
  EXPECT_STREQ(log.messages[1].text, "Person");
  EXPECT_STREQ(log.messages[1].sn, "ABC9");
  EXPECT_EQ(+log.messages[1].channel, 3);
}

}  // namespace
