// The scripted headset library: defines the eight functions the recorder
// calls, so the unit tests link it in place of thinkgear64.
#include "fake_headset.h"

#include <filesystem>

#include "headset.h"
#include "process_runner.h"

namespace fakeheadset {

namespace {

// Plays a Script back through the headset library's C functions and notes in Calls how the
// recorder used them. TG_Connect settles whether the port answers or stays silent, TG_ReadPackets
// moves the next packet into `last`, and the value functions answer from there. Unexpected
// arguments only raise `misuses`, and the call goes on. All state is file-wide, so load() has to
// run before each test or the last one's state carries over.
Script current;
Calls made;
std::size_t nextPacket = 0;
bool answering = false;
bool silent = false;
bool interruptRaised = false;
Packet last{0, 0, 0.0f, 0.0f};

void check(int connectionId) {
    if (connectionId != current.connectionId) ++made.misuses;
}

// What another reader of the file would see now, past the recorder's buffer.
void noteSizeOnDisk() {
    if (current.watchedFile.empty()) return;
    std::error_code error;
    const auto size = std::filesystem::file_size(current.watchedFile, error);
    made.sizesOnDisk.push_back(error ? -1 : static_cast<long long>(size));
}

// Reads after the packets are used up come here every time, but only the first may raise the
// interrupt.
void interruptOnce() {
    if (interruptRaised) return;
    interruptRaised = true;
    eegtest::raiseInterrupt();
}

// "\\.\COM12" gives 12; a null name or another prefix gives -1.
int portOf(const char* name) {
    const std::string prefix = "\\\\.\\COM";
    const std::string text = name == nullptr ? "" : name;
    if (text.compare(0, prefix.size(), prefix) != 0) return -1;
    return std::stoi(text.substr(prefix.size()));
}

}  // namespace

void load(const Script& script) {
    current = script;
    made = Calls{};
    nextPacket = 0;
    answering = false;
    silent = false;
    interruptRaised = false;
    last = Packet{0, 0, 0.0f, 0.0f};
}

const Calls& calls() {
    return made;
}

Packet sample(float raw, float quality) {
    return Packet{1, 1, quality, raw};
}

}  // namespace fakeheadset

using namespace fakeheadset;

extern "C" {

int TG_GetVersion(void) {
    return 1;
}

int TG_GetNewConnectionId(void) {
    return current.connectionId;
}

int TG_SetStreamLog(int connectionId, const char*) {
    check(connectionId);
    return 0;
}

int TG_SetDataLog(int connectionId, const char*) {
    check(connectionId);
    return 0;
}

int TG_Connect(int connectionId, const char* serialPortName, int serialBaudrate,
               int serialDataFormat) {
    check(connectionId);
    if (serialBaudrate != 57600 || serialDataFormat != 0) ++made.misuses;
    made.connects.push_back(serialPortName == nullptr ? "" : serialPortName);
    // Opens this connection's own counter, which TG_ReadPackets then raises through back().
    made.readsAfterConnect.push_back(0);
    const int port = portOf(serialPortName);
    answering = current.answeringPorts.count(port) > 0;
    silent = current.silentPorts.count(port) > 0;
    return answering || silent ? 0 : -1;
}

int TG_ReadPackets(int connectionId, int numPackets) {
    check(connectionId);
    if (numPackets != 1) ++made.misuses;
    ++made.reads;
    noteSizeOnDisk();
    if (!made.readsAfterConnect.empty()) ++made.readsAfterConnect.back();
    // `reads` is already raised, so 1 means the first read, which still goes on to deliver its
    // packet.
    if (made.reads == current.interruptAtRead) interruptOnce();
    // A read without a packet clears the raw status but leaves the old quality and raw value
    // readable.
    last = Packet{0, 0, last.quality, last.raw};
    if (silent) return current.silentRead;
    if (!answering) return -1;
    // Connecting does not reset `nextPacket`, so a second connection goes on where the first
    // stopped.
    if (nextPacket >= current.packets.size()) {
        if (current.interruptWhenDone) interruptOnce();
        return 0;
    }
    last = current.packets[nextPacket++];
    return last.readResult;
}

int TG_GetValueStatus(int connectionId, int dataType) {
    check(connectionId);
    return dataType == 4 ? last.rawStatus : 0;
}

float TG_GetValue(int connectionId, int dataType) {
    check(connectionId);
    if (dataType == 1) return last.quality;
    if (dataType == 4) return last.raw;
    ++made.misuses;
    return 0.0f;
}

}  // extern "C"
