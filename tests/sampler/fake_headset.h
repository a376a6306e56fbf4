// A scripted headset library for the recorder's unit tests: which ports open,
// which of them answer, the packets an answering port delivers, and a count
// of every call the recorder makes.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace fakeheadset {

struct Packet {
    int readResult;  // what TG_ReadPackets returns for this read
    int rawStatus;   // what TG_GetValueStatus(id, 4) then returns
    float quality;   // TG_GetValue(id, 1)
    float raw;       // TG_GetValue(id, 4)
};

struct Script {
    int connectionId = 7;
    std::set<int> answeringPorts;  // connect, then deliver `packets`
    std::set<int> silentPorts;     // connect, then every read gives `silentRead`
    int silentRead = 0;
    std::vector<Packet> packets;
    long long interruptAtRead = -1;  // raise the interrupt during this read (1-based)
    bool interruptWhenDone = true;   // raise it once the packets are used up
    std::string watchedFile;         // its size on disk is noted at every read
};

struct Calls {
    std::vector<std::string> connects;     // port names, in order
    std::vector<long long> readsAfterConnect;  // reads made after each connect
    long long reads = 0;
    int misuses = 0;  // a call with an unexpected id, rate, format or packet count
    std::vector<long long> sizesOnDisk;  // of watchedFile before each read, -1 while missing
};

// Starts a new script and forgets the calls of the last one.
void load(const Script& script);
const Calls& calls();

// A good raw sample, and one of a given quality.
Packet sample(float raw, float quality = 0.0f);

}  // namespace fakeheadset
