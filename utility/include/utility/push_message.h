#pragma once
/* The record a "uid.impl.utility.push_service" client receives for each accepted push message. Packed: 233 bytes
 * on every platform, since clients in other libraries read it by offset. */
#include <stddef.h>
#include <stdint.h>

#pragma pack(push, 1)
typedef struct push_message_t {
  char text[211];   /* the alert text, NUL-terminated, at most 210 characters */
  char sn[14];      /* the device serial number, NUL-terminated, at most 13 characters */
  int32_t channel;  /* the channel number */
  int32_t reserved; /* zero */
} push_message_t;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(push_message_t) == 233, "push_message_t is 233 packed bytes");
static_assert(offsetof(push_message_t, sn) == 211 && offsetof(push_message_t, channel) == 225 &&
                  offsetof(push_message_t, reserved) == 229,
              "push_message_t field offsets");
#endif
