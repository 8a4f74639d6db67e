// The UDP socket type of wirekit on loopback, through its tables as a client of nexa sees them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nexa/nexa.h>
#include <nexa/types/strand.h>
#include <wirekit/udp_socket.h>

namespace {

nexa::type_binding_t socket_type{WIREKIT_UDP_SOCKET_UID};
using socket_holder_t = nexa::object_holder_t<socket_type, WIREKIT_SLOT_COUNT>;
using nexa::strand_holder_t;

constexpr auto kPatience = std::chrono::seconds(5);

// What the callbacks saw, shared with the test thread. The callbacks notify while they hold the
// lock: a test may end (and its Events with it) as soon as it sees the change it waits for.
struct Events {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::string> received;  // payloads
  std::vector<std::string> senders;
  std::vector<std::intptr_t> sender_ports;
  std::vector<std::int32_t> sent_errors;
  std::vector<std::int32_t> done_results;  // error, bytes pairs of receives with a callback
  int off_strand = 0;
  void* strand = nullptr;
  char buffer[2048] = {};

  template <class P>
  bool wait_for(P done, std::chrono::milliseconds patience = kPatience) {
    std::unique_lock<std::mutex> hold(lock);
    return changed.wait_for(hold, patience, done);
  }
  void note_thread() {
    if (strand && !strand_running_in_this_thread(strand)) ++off_strand;
  }
};

class Socket {
 public:
  Socket() : s_(socket_holder_t::create()) {}
  explicit Socket(std::nullptr_t) {}
  explicit operator bool() const { return static_cast<bool>(s_); }
  void* get() const { return s_.get(); }
  template <class Slot, class... A>
  auto call(Slot slot, A... args) const {
    return s_.call(slot, args...);
  }
  template <class Slot, class... A>
  auto control(Slot slot, A... args) const {
    vtbl_m* table = _bio_query_vtbl_(socket_type.get(), WIREKIT_CONTROL_UID);
    return slot.of(table)(s_.get(), args...);
  }
  std::uint16_t port() const { return control(wirekit::udp::local_port); }
  void send(std::uint16_t to, const std::string& data, callback_m* done = nullptr) const {
    call(wirekit::udp::send_to, "127.0.0.1", to, static_cast<const void*>(data.data()),
               static_cast<std::int32_t>(data.size()), done);
  }
  void receive(void* buffer, std::int32_t cap, callback_m* done = nullptr) const {
    call(wirekit::udp::receive, buffer, cap, done);
  }

 private:
  socket_holder_t s_;
};

// The handlers a server would set: every datagram is recorded and the next receive queued.
void set_handlers(const Socket& socket, Events& events) {
  auto received = nexa::callback_t<void(char*, std::intptr_t, std::int32_t)>::bind(
      [&events, s = socket.get()](char* sender, std::intptr_t port, std::int32_t bytes) {
        {
          std::lock_guard<std::mutex> hold(events.lock);
          events.note_thread();
          events.received.emplace_back(events.buffer, static_cast<std::size_t>(bytes));
          events.senders.emplace_back(sender);
          events.sender_ports.push_back(port);
          events.changed.notify_all();
        }
        mem_free(sender);
        wirekit::udp::receive.of(socket_type.get())(
            s, events.buffer, static_cast<std::int32_t>(sizeof events.buffer), nullptr);
      });
  auto sent = nexa::callback_t<void(std::int32_t, std::int32_t)>::bind(
      [&events](std::int32_t error, std::int32_t) {
        {
          std::lock_guard<std::mutex> hold(events.lock);
          events.note_thread();
          events.sent_errors.push_back(error);
          events.changed.notify_all();
        }
      });
  socket.call(wirekit::udp::set_received_handler, received.get());
  socket.call(wirekit::udp::set_sent_handler, sent.get());
}

class WirekitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!socket_type.get()) _bio_load_lib_("wirekit.dll");
    ASSERT_NE(socket_type.get(), nullptr) << "wirekit did not load";
  }
};

TEST_F(WirekitTest, DatagramsArriveWithTheirSenderOnTheAttachedStrand) {
  Events events;
  strand_holder_t strand = strand_holder_t::create();
  ASSERT_TRUE(strand);
  events.strand = strand.get();
  Socket a;
  Socket b;
  ASSERT_TRUE(a && b);
  for (const Socket* s : {&a, &b}) s->control(wirekit::udp::attach_strand, strand.get());
  set_handlers(a, events);
  set_handlers(b, events);
  ASSERT_EQ(a.call(wirekit::udp::open_socket, "127.0.0.1", std::uint16_t{0}), 1);
  ASSERT_EQ(b.call(wirekit::udp::open_broadcast, "127.0.0.1", std::uint16_t{0}), 1);
  ASSERT_NE(b.port(), 0);
  b.receive(events.buffer, static_cast<std::int32_t>(sizeof events.buffer));
  EXPECT_EQ(b.control(wirekit::udp::outstanding_receives), 1);

  a.send(b.port(), "first");
  a.send(b.port(), std::string("with\0nul", 8));
  ASSERT_TRUE(events.wait_for([&] { return events.received.size() == 2 && events.sent_errors.size() == 2; }));
  std::lock_guard<std::mutex> hold(events.lock);
  EXPECT_EQ(events.received[0], "first");
  EXPECT_EQ(events.received[1], std::string("with\0nul", 8));
  EXPECT_EQ(events.senders[0], "127.0.0.1");
  EXPECT_EQ(events.sender_ports[0], a.port());
  EXPECT_EQ(events.sent_errors, (std::vector<std::int32_t>{0, 0}));
  EXPECT_EQ(events.off_strand, 0) << "every event runs on the attached strand";
}

TEST_F(WirekitTest, AReceiveWithItsOwnCallbackReportsBytesOrTheFailure) {
  Events events;
  auto done = nexa::callback_t<void(std::int32_t, std::int32_t)>::bind(
      [&events](std::int32_t error, std::int32_t bytes) {
        {
          std::lock_guard<std::mutex> hold(events.lock);
          events.done_results.push_back(error);
          events.done_results.push_back(bytes);
          events.changed.notify_all();
        }
      });
  Socket closed;
  closed.receive(events.buffer, 16, done.get());
  ASSERT_TRUE(events.wait_for([&] { return events.done_results.size() == 2; }));
  EXPECT_NE(events.done_results[0], 0) << "a socket never opened cannot receive";

  Socket a;
  Socket b;
  ASSERT_EQ(b.call(wirekit::udp::open_socket, "localhost", std::uint16_t{0}), 1);
  b.receive(events.buffer, 4, done.get());
  a.send(b.port(), "longer than four");
  ASSERT_TRUE(events.wait_for([&] { return events.done_results.size() == 4; }));
  EXPECT_EQ(events.done_results[2], 0) << "a datagram cut to the buffer is still delivered";
  EXPECT_EQ(events.done_results[3], 4);
  EXPECT_EQ(std::string(events.buffer, 4), "long");

  b.receive(events.buffer, 16, done.get());
  b.call(wirekit::udp::close_socket);
  ASSERT_TRUE(events.wait_for([&] { return events.done_results.size() == 6; }));
  EXPECT_NE(events.done_results[4], 0) << "closing ends the pending receive with an error";
}

// receive_from tells its callback who sent the datagram, so a client can keep to one peer.
TEST_F(WirekitTest, AReceiveFromReportsTheSendersAddressAndPort) {
  struct From {
    std::int32_t error, bytes;
    std::uint32_t address;
    std::int32_t port;
  };
  std::mutex lock;
  std::condition_variable changed;
  std::vector<From> seen;
  auto done = nexa::callback_t<void(std::int32_t, std::int32_t, std::uint32_t, std::int32_t)>::bind(
      [&](std::int32_t error, std::int32_t bytes, std::uint32_t address, std::int32_t port) {
        {
          std::lock_guard<std::mutex> hold(lock);
          seen.push_back({error, bytes, address, port});
          changed.notify_all();
        }
      });
  char buffer[64] = {};
  Socket a;
  Socket b;
  ASSERT_EQ(a.call(wirekit::udp::open_socket, "localhost", std::uint16_t{0}), 1);
  ASSERT_EQ(b.call(wirekit::udp::open_socket, "localhost", std::uint16_t{0}), 1);
  b.control(wirekit::udp::receive_from, static_cast<void*>(buffer), std::int32_t{64}, done.get());
  a.send(b.port(), "hello");
  {
    std::unique_lock<std::mutex> hold(lock);
    ASSERT_TRUE(changed.wait_for(hold, kPatience, [&] { return seen.size() == 1; }));
  }
  EXPECT_EQ(seen[0].error, 0);
  EXPECT_EQ(seen[0].bytes, 5);
  EXPECT_EQ(seen[0].address, 0x7F000001u);
  EXPECT_EQ(seen[0].port, a.port());
  EXPECT_EQ(std::string(buffer, 5), "hello");

  b.control(wirekit::udp::receive_from, static_cast<void*>(buffer), std::int32_t{64}, done.get());
  b.call(wirekit::udp::close_socket);
  std::unique_lock<std::mutex> hold(lock);
  ASSERT_TRUE(changed.wait_for(hold, kPatience, [&] { return seen.size() == 2; }));
  EXPECT_NE(seen[1].error, 0) << "closing ends the pending receive with an error";
  EXPECT_EQ(seen[1].address, 0u);
}

TEST_F(WirekitTest, NothingIsDeliveredAfterShutdownOrTheLastRelease) {
  Events events;
  Socket a;
  auto b = std::make_unique<Socket>();
  ASSERT_TRUE(*b);
  set_handlers(*b, events);
  ASSERT_EQ(b->call(wirekit::udp::open_socket, "127.0.0.1", std::uint16_t{0}), 1);
  const std::uint16_t port = b->port();
  b->receive(events.buffer, static_cast<std::int32_t>(sizeof events.buffer));
  a.send(port, "before");
  ASSERT_TRUE(events.wait_for([&] { return events.received.size() == 1; }));
  b->control(wirekit::udp::shutdown);
  a.send(port, "after");
  b->send(port, "own send");
  EXPECT_FALSE(events.wait_for(
      [&] { return events.received.size() > 1 || !events.sent_errors.empty(); },
      std::chrono::milliseconds(300)));

  // The last release stops the events of a socket that still has a receive queued.
  Socket d;
  set_handlers(d, events);
  ASSERT_EQ(d.call(wirekit::udp::open_socket, "127.0.0.1", std::uint16_t{0}), 1);
  const std::uint16_t d_port = d.port();
  d.receive(events.buffer, static_cast<std::int32_t>(sizeof events.buffer));
  d = Socket(nullptr);
  a.send(d_port, "to a released socket");
  EXPECT_FALSE(events.wait_for([&] { return events.received.size() > 1; },
                               std::chrono::milliseconds(300)));
}

// The sender text belongs to the handler once it runs. A handler reset while its call waits on
// the strand never gets it, and the text goes back to the heap (the leak checker of the
// address-sanitised build reports it otherwise).
TEST_F(WirekitTest, ASenderTextWhoseHandlerWasResetMeanwhileGoesBackToTheHeap) {
  // The socket's events run on one strand; the handler's calls are posted to another, held up
  // below on one of the shared pool's two threads.
  strand_holder_t::set_threads_count(2);
  strand_holder_t socket_strand = strand_holder_t::create();
  strand_holder_t strand = strand_holder_t::create();
  ASSERT_TRUE(socket_strand && strand);
  Socket a;
  Socket b;
  ASSERT_TRUE(a && b);
  b.control(wirekit::udp::attach_strand, socket_strand.get());
  std::atomic<int> handled{0};
  auto received = nexa::callback_t<void(char*, std::intptr_t, std::int32_t)>::bind(
      [&handled](char* sender, std::intptr_t, std::int32_t) {
        ++handled;
        mem_free(sender);
      });
  callback_set_strand(received.get(), strand.get());
  b.call(wirekit::udp::set_received_handler, received.get());
  ASSERT_EQ(a.call(wirekit::udp::open_socket, "127.0.0.1", std::uint16_t{0}), 1);
  ASSERT_EQ(b.call(wirekit::udp::open_socket, "127.0.0.1", std::uint16_t{0}), 1);

  // The strand is held up, so the delivery waits in its queue.
  std::mutex hold_lock;
  std::condition_variable hold_changed;
  bool holding = false, release = false;
  nexa::post_to_strand(strand.get(), [&] {
    std::unique_lock<std::mutex> hold(hold_lock);
    holding = true;
    hold_changed.notify_all();
    hold_changed.wait_for(hold, kPatience, [&] { return release; });
  });
  {
    std::unique_lock<std::mutex> hold(hold_lock);
    ASSERT_TRUE(hold_changed.wait_for(hold, kPatience, [&] { return holding; }));
  }
  char buffer[64] = {};
  b.receive(buffer, static_cast<std::int32_t>(sizeof buffer));
  a.send(b.port(), "late");
  for (int i = 0; i < 500 && b.control(wirekit::udp::outstanding_receives) != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(b.control(wirekit::udp::outstanding_receives), 0) << "the datagram arrived";
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // its delivery is posted
  callback_reset(received.get());
  {
    std::lock_guard<std::mutex> hold(hold_lock);
    release = true;
  }
  hold_changed.notify_all();
  // The strand runs what waited behind the hold before this marker.
  std::atomic<bool> drained{false};
  nexa::post_to_strand(strand.get(), [&drained] { drained = true; });
  for (int i = 0; i < 500 && !drained; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(drained);
  EXPECT_EQ(handled.load(), 0);
}

TEST_F(WirekitTest, ABurstOfAThousandAnswersIsNotDropped) {
  Events events;
  Socket listener;
  ASSERT_EQ(listener.call(wirekit::udp::open_broadcast, "127.0.0.1", std::uint16_t{0}), 1);
  Socket device;
  const std::string answer(1024, 'x');
  constexpr int kAnswers = 1000;
  for (int i = 0; i < kAnswers; ++i) device.send(listener.port(), answer);
  set_handlers(listener, events);
  listener.receive(events.buffer, static_cast<std::int32_t>(sizeof events.buffer));
  events.wait_for([&] { return events.received.size() == kAnswers; });
  std::lock_guard<std::mutex> hold(events.lock);
  EXPECT_EQ(events.received.size(), static_cast<std::size_t>(kAnswers))
      << "datagrams sent before the first receive wait in the socket's buffer";
}

// A client that opens "localhost" on its server's port, with the server on this machine: the
// client gets a port of its own and the two still exchange datagrams.
TEST_F(WirekitTest, LocalhostTakesThePortWhenFreeElseAPortOfItsOwn) {
  // Declared before the sockets, so they outlive any handler still running when a socket goes.
  Events server_events;
  Events client_events;
  Socket server;
  ASSERT_EQ(server.call(wirekit::udp::open_socket, "127.0.0.1", std::uint16_t{0}), 1);
  const std::uint16_t server_port = server.port();
  Socket client;
  ASSERT_EQ(client.call(wirekit::udp::open_socket, "localhost", server_port), 1);
  ASSERT_NE(client.port(), 0);
  EXPECT_NE(client.port(), server_port);

  set_handlers(server, server_events);
  set_handlers(client, client_events);
  server.receive(server_events.buffer, static_cast<std::int32_t>(sizeof server_events.buffer));
  client.receive(client_events.buffer, static_cast<std::int32_t>(sizeof client_events.buffer));
  client.send(server_port, "ping");
  ASSERT_TRUE(server_events.wait_for([&] { return server_events.received.size() == 1; }));
  EXPECT_EQ(server_events.sender_ports[0], client.port());
  server.send(client.port(), "pong");
  ASSERT_TRUE(client_events.wait_for([&] { return client_events.received.size() == 1; }));
  EXPECT_EQ(client_events.received[0], "pong");

  // A free port is taken as asked.
  Socket probe;
  ASSERT_EQ(probe.call(wirekit::udp::open_socket, "localhost", std::uint16_t{0}), 1);
  const std::uint16_t free_port = probe.port();
  probe.call(wirekit::udp::close_socket);
  Socket taker;
  ASSERT_EQ(taker.call(wirekit::udp::open_socket, "localhost", free_port), 1);
  EXPECT_EQ(taker.port(), free_port);
}

// A port bound exclusively is held by one socket only, whether the others ask for it
// exclusively or with address reuse (as the search servers bind their ports); once it is given
// up, the next one takes it.
TEST_F(WirekitTest, AnExclusivePortHasOneHolder) {
  Socket holder;
  ASSERT_EQ(holder.control(wirekit::udp::open_exclusive, "127.0.0.1", std::uint16_t{0}), 1);
  const std::uint16_t port = holder.port();
  ASSERT_NE(port, 0);
  Socket exclusive;
  EXPECT_EQ(exclusive.control(wirekit::udp::open_exclusive, "127.0.0.1", port), 0);
  Socket sharing;
  EXPECT_EQ(sharing.call(wirekit::udp::open_broadcast, "127.0.0.1", port), 0);
  holder.call(wirekit::udp::close_socket);
  EXPECT_EQ(exclusive.control(wirekit::udp::open_exclusive, "127.0.0.1", port), 1);
  EXPECT_EQ(exclusive.port(), port);

  // Nor does a socket that shares its port let an exclusive one in beside it.
  Socket shared;
  ASSERT_EQ(shared.call(wirekit::udp::open_broadcast, "127.0.0.1", std::uint16_t{0}), 1);
  Socket late;
  EXPECT_EQ(late.control(wirekit::udp::open_exclusive, "127.0.0.1", shared.port()), 0);
}

// A client whose callback takes its time (it has no strand of its own) holds up only its own
// socket's events: another socket's datagram arrives meanwhile, whether that socket has a
// strand attached or not, and the slow socket's next datagram still comes, after the first.
TEST_F(WirekitTest, ASlowCallbackDoesNotHoldUpOtherSockets) {
  using namespace std::chrono_literals;
  for (const bool other_has_strand : {true, false}) {
    SCOPED_TRACE(other_has_strand ? "other socket with a strand" : "other socket without");
    Events slow_events;
    Events other_events;
    strand_holder_t strand = strand_holder_t::create();
    Socket sender;
    Socket slow;
    Socket other;
    ASSERT_TRUE(sender && slow && other);
    std::atomic<bool> in_slow{false};
    std::atomic<int> slow_calls{0};
    auto slow_done = nexa::callback_t<void(std::int32_t, std::int32_t)>::bind(
        [&](std::int32_t, std::int32_t) {
          if (slow_calls.fetch_add(1) == 0) {
            in_slow = true;
            std::this_thread::sleep_for(1500ms);
          }
          slow_events.changed.notify_all();
        });
    if (other_has_strand) other.control(wirekit::udp::attach_strand, strand.get());
    set_handlers(other, other_events);
    ASSERT_EQ(sender.call(wirekit::udp::open_socket, "127.0.0.1", std::uint16_t{0}), 1);
    ASSERT_EQ(slow.call(wirekit::udp::open_socket, "127.0.0.1", std::uint16_t{0}), 1);
    ASSERT_EQ(other.call(wirekit::udp::open_socket, "127.0.0.1", std::uint16_t{0}), 1);
    other.receive(other_events.buffer, static_cast<std::int32_t>(sizeof other_events.buffer));
    slow.receive(slow_events.buffer, static_cast<std::int32_t>(sizeof slow_events.buffer),
                 slow_done.get());
    sender.send(slow.port(), "slow");
    for (int i = 0; i < 500 && !in_slow.load(); ++i) std::this_thread::sleep_for(2ms);
    ASSERT_TRUE(in_slow.load());
    slow.receive(slow_events.buffer, static_cast<std::int32_t>(sizeof slow_events.buffer),
                 slow_done.get());
    sender.send(slow.port(), "after");
    const auto sent = std::chrono::steady_clock::now();
    sender.send(other.port(), "meanwhile");
    ASSERT_TRUE(other_events.wait_for([&] { return other_events.received.size() == 1; }, 1000ms));
    EXPECT_LT(std::chrono::steady_clock::now() - sent, 500ms)
        << "the other socket's datagram waited for the slow callback";
    EXPECT_EQ(slow_calls.load(), 1) << "the slow socket's events run one at a time";
    EXPECT_TRUE(slow_events.wait_for([&] { return slow_calls.load() == 2; }, 3000ms));
  }
}

TEST_F(WirekitTest, BadArgumentsFailWithoutHarm) {
  Socket s;
  EXPECT_EQ(s.call(wirekit::udp::open_broadcast, "300.1.2.3", std::uint16_t{0}), 0);
  EXPECT_EQ(s.call(wirekit::udp::open_multicast, "localhost", std::uint16_t{0}, "10.0.0.1"), 0)
      << "not a multicast group";
  EXPECT_EQ(s.call(wirekit::udp::open_multicast, "localhost", std::uint16_t{0},
                                 static_cast<const char*>(nullptr)),
            0);
  EXPECT_EQ(s.port(), 0);
  Events events;
  set_handlers(s, events);
  s.call(wirekit::udp::send_to, static_cast<const char*>(nullptr), std::uint16_t{1},
               static_cast<const void*>("x"), std::int32_t{1}, static_cast<callback_m*>(nullptr));
  ASSERT_TRUE(events.wait_for([&] { return events.sent_errors.size() == 1; }));
  EXPECT_NE(events.sent_errors[0], 0) << "a send without a host reports its failure";
  s.receive(nullptr, 10);
  EXPECT_EQ(s.control(wirekit::udp::outstanding_receives), 0);
}

}  // namespace
