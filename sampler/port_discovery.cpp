// Port discovery against the headset library: one connection id is reused for
// every port, and a port proves itself only by delivering a packet.
#include "port_discovery.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "file_close.h"
#include "headset.h"
#include "platform.h"

namespace {

const char* const PORT_FILE = "com_port.txt";

// The port number at the start of the file, read as "%d" reads it. "%d" has
// no defined result for a number beyond the range of int; such a number, like
// text, names no port, and the scan decides.
bool scanPortNumber(std::FILE* file, int* port) {
    char text[32];
    if (std::fscanf(file, "%31s", text) != 1) return false;
    errno = 0;
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    if (end == text || errno == ERANGE || number < INT_MIN || number > INT_MAX) return false;
    *port = static_cast<int>(number);
    return true;
}

// Reads the remembered port; false when the file is missing or holds no number.
// A failed close is reported here and ends the search.
bool readRememberedPort(int* port, bool* closeFailed) {
    *closeFailed = false;
    std::FILE* file = std::fopen(PORT_FILE, "r");
    if (file == nullptr) return false;
    const bool haveNumber = scanPortNumber(file, port);
    if (std::fclose(file) != 0) {
        std::printf("Sampler: Unable to close com port file com_port.txt after reading.\n");
        *closeFailed = true;
        return false;
    }
    return haveNumber;
}

bool rememberPort(int port) {
    std::FILE* file = std::fopen(PORT_FILE, "w");
    if (file == nullptr) {
        std::printf("Sampler: Unable to open com port file com_port.txt for writing.\n");
        return false;
    }
    std::fprintf(file, "%d\n", port);
    if (!closeChecked(file)) {
        std::printf("Sampler: Unable to close com port file com_port.txt after writing.\n");
        return false;
    }
    return true;
}

}  // namespace

bool tryPort(int connectionId, int port) {
    char name[32];
    std::snprintf(name, sizeof name, "\\\\.\\COM%d", port);
    if (TG_Connect(connectionId, name, HEADSET_BAUD_RATE, HEADSET_STREAM_FORMAT) != 0) return false;
    int reads = 0;
    int packets = 0;
    do {
        packets = TG_ReadPackets(connectionId, 1);
        ++reads;
    } while (packets <= 0 && reads <= PACKET_WAIT_LIMIT && !interruptRequested());
    return packets > 0;
}

PortSearch findHeadsetPort(int connectionId) {
    int port = 0;
    bool closeFailed = false;
    if (readRememberedPort(&port, &closeFailed)) {
        if (tryPort(connectionId, port)) return PortSearch::Found;
    }
    if (closeFailed) return PortSearch::Failed;
    if (interruptRequested()) return PortSearch::Interrupted;

    int found = 0;
    for (int candidate = 1; candidate <= MAX_COM_PORT && found == 0; ++candidate) {
        if (tryPort(connectionId, candidate)) found = candidate;
        if (interruptRequested()) return PortSearch::Interrupted;
    }
    if (found == 0) {
        std::printf("Sampler: could not connect to a device.\n");
        return PortSearch::Failed;
    }
    return rememberPort(found) ? PortSearch::Found : PortSearch::Failed;
}
