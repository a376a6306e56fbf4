// A connection's life: waiting (IDLE_TIME for a first byte, then
// REQUEST_TIME for the whole request), answering (STALL_TIME for each piece
// the client takes), and then waiting again, or lingering before its close,
// or carrying an event stream. One timer bounds whatever it waits for, and
// every handler first checks that the connection is still open, since a
// close may come between an operation's end and its handler.
#include "watch/http_connection.h"

#include <boost/asio/write.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/write.hpp>

#include <iterator>
#include <sstream>
#include <utility>

#include "watch/server_hub.h"
#include "watch/server_limits.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using boost::system::error_code;

namespace {

bool isParseError(const error_code& error) {
    return error.category() == http::make_error_code(http::error::need_more).category() &&
           error != http::error::end_of_stream && error != http::error::partial_message;
}

template <class Message>
void addGuardHeaders(Message* message) {
    for (const auto& [name, value] : GUARD_HEADERS) message->set(name, value);
}

}  // namespace

Connection::Connection(asio::ip::tcp::socket socket, ServerHub& hub)
    : socket_(std::move(socket)), deadline_(socket_.get_executor()), hub_(hub),
      buffer_(HEAD_MOST_BYTES) {}

void Connection::start() {
    error_code ignored;
    socket_.set_option(asio::socket_base::send_buffer_size(SEND_BUFFER_BYTES), ignored);
    socket_.set_option(asio::ip::tcp::no_delay(true), ignored);
    awaitRequest();
}

void Connection::close() {
    if (phase_ == CLOSED) return;
    const std::shared_ptr<Connection> kept = shared_from_this();
    const bool wasStream = phase_ == STREAMING;
    // Unsent bytes are thrown away rather than left to the system, which
    // may otherwise hold the write open for as long as the client reads
    // nothing.
    const bool sending = phase_ == ANSWERING || (phase_ == STREAMING && writing_);
    phase_ = CLOSED;
    error_code ignored;
    if (sending) socket_.set_option(asio::socket_base::linger(true, 0), ignored);
    socket_.cancel(ignored);
    socket_.close(ignored);
    deadline_.cancel();
    hub_.forget(this, wasStream);
}

// The timer closes the connection when what it waits for has not come; a
// new arm replaces the wait before it.
void Connection::arm(std::chrono::milliseconds within) {
    deadline_.expires_after(within);
    deadline_.async_wait([weak = weak_from_this()](const error_code& error) {
        const std::shared_ptr<Connection> self = weak.lock();
        if (self && !error) self->close();
    });
}

void Connection::awaitRequest() {
    phase_ = WAITING;
    waitingSince_ = ServerClock::now();
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(HEAD_MOST_BYTES));
    parser_->body_limit(BODY_MOST_BYTES);
    headBytes_ = 0;
    if (buffer_.size() > 0) {
        readRequest();  // the client sent it behind the last one
        return;
    }
    // The request's time runs from its first byte.
    arm(IDLE_TIME);
    readThen(&Connection::readRequest);
}

// Reads what the client sent next into the buffer, then goes on with `next`.
void Connection::readThen(void (Connection::*next)()) {
    const std::size_t room = buffer_.max_size() - buffer_.size();
    socket_.async_read_some(buffer_.prepare(room), [self = shared_from_this(), next](
                                                       const error_code& error, std::size_t got) {
        if (self->phase_ == CLOSED) return;
        if (error) return self->close();
        self->buffer_.commit(got);
        (self.get()->*next)();
    });
}

void Connection::readRequest() {
    arm(REQUEST_TIME);
    parseBuffered();
}

// Beast's parser takes each complete header line as it comes, so the head's
// size is counted here, over every piece it took.
void Connection::parseBuffered() {
    error_code error;
    while (buffer_.size() > 0 && !parser_->is_done()) {
        const bool inHead = !parser_->is_header_done();
        const std::size_t used = parser_->put(buffer_.data(), error);
        buffer_.consume(used);
        if (inHead) headBytes_ += used;
        if (error == http::error::need_more) {
            error = {};
            break;
        }
        if (error) break;
    }
    // A head still incomplete that fills the buffer is too large already.
    const bool tooLarge = parser_->is_header_done() ? headBytes_ > HEAD_MOST_BYTES
                                                    : headBytes_ + buffer_.size() >= HEAD_MOST_BYTES;
    if (!error && tooLarge) error = http::error::header_limit;
    if (error || parser_->is_done()) {
        onRequest(error);
        return;
    }
    readThen(&Connection::parseBuffered);
}

void Connection::onRequest(const error_code& error) {
    if (error) {
        const unsigned status = refusedStatus(error);
        if (status == 0) return close();
        keepAlive_ = false;
        send(refusal(status), false);
        return;
    }
    const WatchRequest& request = parser_->get();
    if (static_cast<std::size_t>(std::distance(request.begin(), request.end())) > HEAD_MOST_FIELDS) {
        keepAlive_ = false;
        send(refusal(431), false);
        return;
    }
    Answer answer = hub_.answer(request);
    keepAlive_ = request.keep_alive() && !answer.close;
    send(std::move(answer), request.method() == http::verb::head);
}

// The status a request the parser refused gets, or 0 when the client only
// went away.
unsigned Connection::refusedStatus(const error_code& error) const {
    if (error == http::error::header_limit) {
        // The parser takes the request line as soon as it is whole.
        return parser_->get().target().empty() ? 414 : 431;
    }
    if (error == http::error::body_limit) return 413;
    return isParseError(error) ? 400 : 0;
}

void Connection::send(Answer answer, bool headOnly) {
    if (answer.eventStream && !headOnly) {
        beginStream(answer);
        return;
    }
    phase_ = ANSWERING;
    answer_ = std::move(answer);
    response_.emplace(static_cast<http::status>(answer_.status), 11);
    addGuardHeaders(&*response_);
    response_->set(http::field::content_type, answer_.contentType);
    for (const auto& [name, value] : answer_.headers) response_->set(name, value);
    response_->body() = {answer_.bytes, headOnly ? 0 : answer_.size};
    response_->content_length(answer_.size);
    response_->keep_alive(keepAlive_);
    serializer_.emplace(*response_);
    writeAnswer();
}

// A piece at a time, each within STALL_TIME.
void Connection::writeAnswer() {
    arm(STALL_TIME);
    http::async_write_some(socket_, *serializer_,
                           [self = shared_from_this()](const error_code& error, std::size_t) {
                               if (self->phase_ == CLOSED) return;
                               if (error) return self->close();
                               if (!self->serializer_->is_done()) return self->writeAnswer();
                               self->answered();
                           });
}

void Connection::answered() {
    serializer_.reset();
    response_.reset();
    answer_ = Answer();
    if (keepAlive_) {
        awaitRequest();
    } else {
        linger();
    }
}

void Connection::linger() {
    phase_ = LINGERING;
    waitingSince_ = ServerClock::now();
    error_code ignored;
    socket_.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
    arm(LINGER_TIME);
    drain();
}

// Reads and drops what the client sends, until it closes or the timer ends it.
void Connection::drain() {
    socket_.async_read_some(asio::buffer(scratch_),
                            [self = shared_from_this()](const error_code& error, std::size_t) {
                                if (self->phase_ == CLOSED) return;
                                if (error) return self->close();
                                self->drain();
                            });
}

// The answer's head goes first, as the first bytes queued; the events follow
// it until the client or the server closes the connection.
void Connection::beginStream(const Answer& answer) {
    phase_ = STREAMING;
    deadline_.cancel();
    hub_.streamBegun();
    http::response<http::empty_body> head(http::status::ok, 11);
    addGuardHeaders(&head);
    head.set(http::field::content_type, answer.contentType);
    for (const auto& [name, value] : answer.headers) head.set(name, value);
    head.keep_alive(false);
    std::ostringstream text;
    text << head.base();
    queue(std::make_shared<const std::string>(text.str()));
    if (phase_ != STREAMING) return;
    drain();  // sees the client's close at once
    hub_.offerTo(this);
}

void Connection::offer(const std::shared_ptr<const std::string>& event, unsigned long long version,
                       ServerClock::time_point now) {
    if (phase_ != STREAMING) return;
    const auto since = now - lastEvent_;
    const bool due = (version != version_ && since >= EVENT_GAP) || since >= EVENT_QUIET;
    if (!due) return;
    version_ = version;
    lastEvent_ = now;
    queue(event);
}

void Connection::queue(std::shared_ptr<const std::string> bytes) {
    unsent_ += bytes->size();
    queued_.push_back(std::move(bytes));
    if (unsent_ > STREAM_MOST_UNSENT) return close();
    if (!writing_) writeQueued();
}

// Each piece the client takes restarts its STALL_TIME.
void Connection::writeQueued() {
    writing_ = true;
    arm(STALL_TIME);
    const std::string& first = *queued_.front();
    socket_.async_write_some(
        asio::buffer(first.data() + sentOfFirst_, first.size() - sentOfFirst_),
        [self = shared_from_this()](const error_code& error, std::size_t sent) {
            if (self->phase_ == CLOSED) return;
            if (error) return self->close();
            self->unsent_ -= sent;
            self->sentOfFirst_ += sent;
            if (self->sentOfFirst_ == self->queued_.front()->size()) {
                self->queued_.pop_front();
                self->sentOfFirst_ = 0;
            }
            if (!self->queued_.empty()) return self->writeQueued();
            self->writing_ = false;
            self->deadline_.cancel();
        });
}
