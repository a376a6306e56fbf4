// Finding the serial port the headset is on: first the port remembered in
// "com_port.txt", then COM1 to COM256 in turn; a port found by the scan is
// remembered for the next run.
#pragma once

// A port counts as the headset's once a read delivers a packet; a silent port
// is given up after this many reads past the first.
constexpr int PACKET_WAIT_LIMIT = 1000000;
constexpr int MAX_COM_PORT = 256;

enum class PortSearch { Found, Failed, Interrupted };

// Whether port `port` connects and delivers a packet before the wait runs out
// (or the user interrupts).
bool tryPort(int connectionId, int port);

// Leaves the connection open on the headset's port, or prints why not.
PortSearch findHeadsetPort(int connectionId);
