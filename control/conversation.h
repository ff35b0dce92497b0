// Conversations shared by the typed requests and the command set; internal to the
// control client.
#ifndef TOVEL_CONTROL_CONVERSATION_H
#define TOVEL_CONTROL_CONVERSATION_H

#include "localsocket.h"
#include "packet.h"

#include <cstddef>

// One conversation with the player: the connection and the one deadline that all its
// steps share (connect, request, replies, acknowledgement), so a peer that trickles
// or stalls holds it no longer than XMMS_CONVERSATION_TIMEOUT_MS in all.
struct Conversation
{
    int fd = -1;
    localsocket::Deadline deadline;
    bool expired = false; // the deadline passed before the conversation ended
    // On a connection of our own the replies are read ahead: it carries nothing else,
    // so the packets that usually arrive together cost one system call.
    bool readAhead = true;
    char buffer[256];
    size_t begin = 0, end = 0;
};

// Starts the deadline and connects. False when no player of our own user could be
// reached; the outcome is then already recorded and there is nothing to close.
bool conversation_open(Conversation *conversation, int session);

// Writes the request header and, when there is one, the payload.
void conversation_send(Conversation *conversation, unsigned int command, const void *payload,
                       unsigned int length);

// Reads one packet: its data (owned by the caller; null when there is none or the
// deadline cut it off), with the header filled in as far as it arrived.
void *conversation_read_packet(Conversation *conversation, ServerPktHeader *header);

// Reads the acknowledgement and throws its data away.
void conversation_read_ack(Conversation *conversation);

// Closes the connection and records the outcome for xmms_remote_last_call_reached.
// True when the player was reached: the conversation ended before its deadline.
bool conversation_close(Conversation *conversation);

// Sends one request and returns its value reply's data (owned by the caller), after
// reading the acknowledgement and closing; null when there is none or the player was
// not reached.
void *remote_get_reply(int session, unsigned int command, const void *payload, unsigned int length,
                       ServerPktHeader *header);

// Copies the first `size` bytes of a value reply into `value`; false, and `value`
// untouched, when the player is not reached or sent fewer bytes.
bool remote_get_bytes(int session, unsigned int command, const void *payload, unsigned int length,
                      void *value, size_t size);

// Sends one request that has no value reply and waits for its acknowledgement.
void remote_send_data(int session, unsigned int command, const void *payload, unsigned int length);

#endif
