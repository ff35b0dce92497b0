// Conversations shared by the typed requests and the command set; internal to the
// control client.
#ifndef TOVEL_CONTROL_CONVERSATION_H
#define TOVEL_CONTROL_CONVERSATION_H

#include "packet.h"

#include <cstddef>

// Sends one request and returns its value reply's data (owned by the caller, null
// when there is none), after reading the acknowledgement and closing.
void *remote_get_reply(int session, unsigned int command, const void *payload, unsigned int length,
                       ServerPktHeader *header);

// Copies the first `size` bytes of a value reply into `value`; false, and `value`
// untouched, when the player is not reached or sent fewer bytes.
bool remote_get_bytes(int session, unsigned int command, const void *payload, unsigned int length,
                      void *value, size_t size);

// Sends one request that has no value reply and waits for its acknowledgement.
void remote_send_data(int session, unsigned int command, const void *payload, unsigned int length);

#endif
