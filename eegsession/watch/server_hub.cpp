// The connections' registry, the stream count and the published state.
#include "watch/server_hub.h"

#include <algorithm>
#include <utility>

#include "watch/server_limits.h"

namespace {

// Keeps the connections alive by shared pointers and passes the newest published state on to those
// that are event streams. A new connection is registered and then started; it asks for answers
// through the hub and leaves through forget. Publishing replaces the state, the event text and the
// version together before offering them to the streams. There is no locking, so all calls belong
// on the server's one thread.
std::shared_ptr<const std::string> text(const char* bytes) {
    return std::make_shared<const std::string>(bytes);
}

}  // namespace

// A valid event exists from the start, so a stream begun before the first publish receives a null
// state.
ServerHub::ServerHub(std::string token)
    : token_(std::move(token)),
      published_{text("null"), text("[]"), text("[]")},
      event_(text("event: state\ndata: null\n\n")) {}

void ServerHub::admit(boost::asio::ip::tcp::socket socket) {
    if (open_.size() >= static_cast<std::size_t>(MOST_CONNECTIONS)) {
        Connection* giving = longestWaiting();
        if (giving == nullptr) {
            boost::system::error_code ignored;
            socket.close(ignored);
            return;
        }
        giving->close();
    }
    // Registered before it starts, so that it is already found in the registry if it calls back
    // into the hub.
    open_.push_back(std::make_shared<Connection>(std::move(socket), *this));
    open_.back()->start();
}

// Gives a borrowed pointer, or nullptr when none may give way; on equal times the one admitted
// earlier wins.
Connection* ServerHub::longestWaiting() const {
    Connection* found = nullptr;
    for (const std::shared_ptr<Connection>& connection : open_) {
        if (connection->mayGiveWay() &&
            (found == nullptr || connection->waitingSince() < found->waitingSince())) {
            found = connection.get();
        }
    }
    return found;
}

Answer ServerHub::answer(const WatchRequest& request) const {
    const RouteContext context{token_,   port_,   published_, streams_ >= MOST_EVENT_STREAMS,
                               marking_, markingPage_};
    return answerRequest(request, context);
}

void ServerHub::forget(const Connection* connection, bool wasStream) {
    // The count falls whether or not the connection is still registered, so wasStream must be true
    // exactly once for each streamBegun.
    if (wasStream) --streams_;
    const auto found = std::find_if(open_.begin(), open_.end(),
                                    [&](const auto& open) { return open.get() == connection; });
    if (found != open_.end()) open_.erase(found);
}

void ServerHub::publish(Published published, std::shared_ptr<const std::string> event) {
    published_ = std::move(published);
    event_ = std::move(event);
    ++version_;
    offerToStreams();
}

void ServerHub::offerToStreams() {
    if (streams_ == 0) return;
    // A copy: an offer may drop a stream, which leaves the registry.
    const std::vector<std::shared_ptr<Connection>> open = open_;
    const ServerClock::time_point now = ServerClock::now();
    for (const std::shared_ptr<Connection>& connection : open) {
        // The version goes along with the event so that the connection can tell a new state from
        // one it has had.
        if (connection->isStream()) connection->offer(event_, version_, now);
    }
}

void ServerHub::offerTo(Connection* connection) const {
    connection->offer(event_, version_, ServerClock::now());
}

void ServerHub::closeAll() {
    // Copied so that connections leaving the registry while they close do not disturb the loop,
    // and each stays alive until its turn is over.
    const std::vector<std::shared_ptr<Connection>> open = open_;
    for (const std::shared_ptr<Connection>& connection : open) connection->close();
}
