// Every bound the live page's server holds its clients to, in one place, so
// that none hides in the code that applies it (docs/watch.md lists them).
// Together they keep any client, or a few hundred of them, from taking the
// memory, the connections or the event streams that the laboratory's own
// page needs.
#pragma once

#include <chrono>
#include <cstddef>

// A request's head (its request line and header lines): larger gets 431, or
// 414 when the request line alone is, and the connection is closed.
const std::size_t HEAD_MOST_BYTES = 8 * 1024;
// Header lines in one head; more gets 431.
const std::size_t HEAD_MOST_FIELDS = 64;
// A request's body; larger gets 413. No route takes one yet.
const std::size_t BODY_MOST_BYTES = 4 * 1024;

// From a request's first byte to its last, however slowly it trickles.
const std::chrono::milliseconds REQUEST_TIME(2000);
// A connection without a request begun, new or between requests.
const std::chrono::milliseconds IDLE_TIME(5000);
// A client that takes no byte of an answer or of its event stream for this
// long is dropped.
const std::chrono::milliseconds STALL_TIME(2000);
// After an answer that ends the connection, what the client still sends is
// read and dropped for at most this long, so that a close does not reset the
// connection before the client has read the answer.
const std::chrono::milliseconds LINGER_TIME(500);

// Connections at once. A new one beyond them closes the one that has waited
// longest for a head, so that a complete head always finds a place; with
// none waiting (every one busy with an answer or a stream) it is closed.
const int MOST_CONNECTIONS = 64;
// Event streams at once, of those connections; one more gets 503.
const int MOST_EVENT_STREAMS = 16;
// An event stream's events waiting unsent; beyond it the stream is dropped.
const std::size_t STREAM_MOST_UNSENT = 256 * 1024;

// The system's send buffer of each connection: fixed, so that the system
// never grows it to megabytes for a client that does not read.
const int SEND_BUFFER_BYTES = 64 * 1024;

// An event stream gets the state when it changed, at most every EVENT_GAP,
// and at least every EVENT_QUIET.
const std::chrono::milliseconds EVENT_GAP(200);
const std::chrono::milliseconds EVENT_QUIET(2000);
