#pragma once
/* The UDP socket type "uid.impl.nexa.net.udp_socket" of the wirekit library (IPv4).
 *
 * Tables: the self table, the base-object table, then the socket control table (uid
 * WIREKIT_CONTROL_UID) directly after it. Every slot takes the socket object first.
 *
 * Events: the socket I/O runs on a thread of the library that serves every socket; no callback
 * runs there. Completions are handed to the strand given to attach_strand (on nexa's shared
 * pool) when there is one, else to a strand of the socket's own, one at a time in the order
 * they completed, and reach the callbacks by nexa's invoke rule (a callback that carries a
 * strand is run on it). After shutdown, or once the last reference is released, no callback of
 * the socket is called any more.
 *
 * Host texts: a dotted IPv4 address, "localhost", or a name the system resolves. As the local
 * address of a bind, an empty or null text, "0.0.0.0" and "localhost" mean every local address.
 */
#include <stdint.h>

#define WIREKIT_UDP_SOCKET_UID "uid.impl.nexa.net.udp_socket"
#define WIREKIT_CONTROL_UID "uid.intf.nexa.net.socket_control"

/* Receive buffer size asked of the system for every socket the type opens, so that a burst of
 * datagrams (a thousand device answers of about 1 KiB) is not dropped while one is read. */
#define WIREKIT_RECEIVE_BUFFER_BYTES (4 * 1024 * 1024)

enum wirekit_udp_slot {
  /* void send_to(s, const char* host, uint16_t port, const void* data, int32_t len,
   * callback_m* done): sends one datagram (the data is copied); done, or else the sent handler,
   * is called (extra, int32_t error, int32_t bytes). A socket not yet opened is opened unbound. */
  WIREKIT_SEND_TO = 0,
  /* void receive(s, void* buf, int32_t cap, callback_m* done): the next datagram is written into
   * buf (which must stay valid until the completion). With done: done(extra, int32_t error,
   * int32_t bytes), also for failures. Without: the received handler is called (extra, char*
   * sender, intptr_t sender_port, int32_t bytes) for a datagram, nothing for a failure. The
   * sender text is a mem_strdup block that the handler frees with mem_free. */
  WIREKIT_RECEIVE = 1,
  /* uint8_t open_broadcast(s, const char* local, uint16_t port): bound, may send to broadcast
   * addresses. 1 on success. */
  WIREKIT_OPEN_BROADCAST = 2,
  /* uint8_t open_multicast(s, const char* local, uint16_t port, const char* group): bound to the
   * port and a member of the group (on the adapter of local when it names one; the socket then
   * hears the group on that adapter only). */
  WIREKIT_OPEN_MULTICAST = 3,
  /* uint8_t set_receive_buffer(s, int32_t bytes): asks the system for another receive buffer
   * size on an open socket. */
  WIREKIT_SET_RECEIVE_BUFFER = 4,
  /* uint8_t open_socket(s, const char* local, uint16_t port): bound for sending; multicast
   * datagrams leave through the adapter of local when it names one. With "localhost" the
   * socket is bound to every local address and does not share its port: on port when that is
   * free, else on a port the system picks (a server on this machine may own port). */
  WIREKIT_OPEN_SOCKET = 5,
  /* void close_socket(s): pending operations end (a receive with its own callback reports the
   * abort); the socket may be opened again. */
  WIREKIT_CLOSE_SOCKET = 6,
  /* void set_sent_handler(s, callback_m*) and set_received_handler(s, callback_m*): retained;
   * null removes the handler. */
  WIREKIT_SET_SENT_HANDLER = 7,
  WIREKIT_SET_RECEIVED_HANDLER = 8,
  WIREKIT_SLOT_COUNT = 9
};

enum wirekit_control_slot {
  /* uint16_t local_port(s): the bound port, 0 when not open. */
  WIREKIT_LOCAL_PORT = 0,
  /* int32_t outstanding_receives(s): receives queued and not yet completed. */
  WIREKIT_OUTSTANDING_RECEIVES = 1,
  /* void attach_strand(s, void* strand): completions run on that "uid.impl.nexa.strand" object
   * (retained); null detaches. */
  WIREKIT_ATTACH_STRAND = 2,
  /* void shutdown(s): closes the socket and drops the handlers and the strand; no further
   * events. */
  WIREKIT_SHUTDOWN = 3,
  /* void receive_from(s, void* buf, int32_t cap, callback_m* done): as receive with done, and
   * done tells who sent the datagram: done(extra, int32_t error, int32_t bytes, uint32_t
   * sender_ipv4, int32_t sender_port), the address in host byte order (0 and 0 for a failure).
   * For a client that must accept datagrams from one peer only. */
  WIREKIT_RECEIVE_FROM = 4,
  /* uint8_t open_exclusive(s, const char* local, uint16_t port): bound to that address and
   * port without sharing it: fails while any other socket of the machine holds the port there,
   * whatever options that socket set. Port 0 takes a port the system picks. For a role that
   * only one process may hold at a time. */
  WIREKIT_OPEN_EXCLUSIVE = 5,
  WIREKIT_CONTROL_SLOT_COUNT = 6
};

#ifdef __cplusplus
#include <nexa/callback.h>
#include <nexa/type_tables.h>

/* The same slots, each named with its signature for C++ callers and for the tables themselves. */
namespace wirekit::udp {
template <int K, class Signature>
using slot_t = nexa::slot_id_t<static_cast<std::size_t>(K), Signature>;
inline constexpr slot_t<WIREKIT_SEND_TO,
                        void(void*, const char*, uint16_t, const void*, int32_t, callback_m*)>
    send_to{};
inline constexpr slot_t<WIREKIT_RECEIVE, void(void*, void*, int32_t, callback_m*)> receive{};
inline constexpr slot_t<WIREKIT_OPEN_BROADCAST, uint8_t(void*, const char*, uint16_t)>
    open_broadcast{};
inline constexpr slot_t<WIREKIT_OPEN_MULTICAST, uint8_t(void*, const char*, uint16_t, const char*)>
    open_multicast{};
inline constexpr slot_t<WIREKIT_SET_RECEIVE_BUFFER, uint8_t(void*, int32_t)> set_receive_buffer{};
inline constexpr slot_t<WIREKIT_OPEN_SOCKET, uint8_t(void*, const char*, uint16_t)> open_socket{};
inline constexpr slot_t<WIREKIT_CLOSE_SOCKET, void(void*)> close_socket{};
inline constexpr slot_t<WIREKIT_SET_SENT_HANDLER, void(void*, callback_m*)> set_sent_handler{};
inline constexpr slot_t<WIREKIT_SET_RECEIVED_HANDLER, void(void*, callback_m*)>
    set_received_handler{};
/* The socket control table. */
inline constexpr slot_t<WIREKIT_LOCAL_PORT, uint16_t(void*)> local_port{};
inline constexpr slot_t<WIREKIT_OUTSTANDING_RECEIVES, int32_t(void*)> outstanding_receives{};
inline constexpr slot_t<WIREKIT_ATTACH_STRAND, void(void*, void*)> attach_strand{};
inline constexpr slot_t<WIREKIT_SHUTDOWN, void(void*)> shutdown{};
inline constexpr slot_t<WIREKIT_RECEIVE_FROM, void(void*, void*, int32_t, callback_m*)>
    receive_from{};
inline constexpr slot_t<WIREKIT_OPEN_EXCLUSIVE, uint8_t(void*, const char*, uint16_t)>
    open_exclusive{};
}  // namespace wirekit::udp
#endif
