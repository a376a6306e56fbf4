// Port discovery against the scripted headset: which ports are tried, in what
// order, how long a silent port is waited for, and what "com_port.txt" holds
// afterwards.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fake_headset.h"
#include "full_disk.h"
#include "platform.h"
#include "port_discovery.h"
#include "process_runner.h"

namespace {

namespace fs = std::filesystem;
using eegtest::textMode;

// The Windows device path of a serial port, which numbers above 9 need. The part before the number
// is 7 characters long, which the read check below relies on.
std::string portName(int port) {
    return "\\\\.\\COM" + std::to_string(port);
}

// Both ends are included; portNames(1, 4) gives four names.
std::vector<std::string> portNames(int first, int last) {
    std::vector<std::string> names;
    for (int port = first; port <= last; ++port) names.push_back(portName(port));
    return names;
}

// One search from start to end: what the port file holds before it, how the ports behave, and
// everything the search may leave behind.
struct PortCase {
    const char* name;
    // No value means there is no file, which is a different case from an empty one.
    std::optional<std::string> portFile;  // written in text mode before the run
    std::set<int> answering;
    std::set<int> silent;
    // What a read on a silent port returns: 0 for no packet, -1 for a failing read.
    int silentRead;
    std::vector<std::string> expectedConnects;
    PortSearch expectedResult;
    // No value means the file must not exist afterwards.
    std::optional<std::string> expectedPortFile;  // text as written with "\n"
    std::string expectedConsole;
};

std::vector<std::string> concat(std::vector<std::string> first, const std::vector<std::string>& rest) {
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
}

// The order the cases pin down is the remembered port first, then 1 to 256 until one answers. The
// scan does not skip the remembered port: with 9 remembered and no headset there are 1 + 256 = 257
// connects, and the file keeps its "9". The file is rewritten only when the scan finds a port, so
// one that answers as remembered leaves it as it was. The smallest int is written as a subtraction
// because its digits without the sign do not fit an int.
const PortCase portCases[] = {
    // A file the recorder would never write shows that it was left untouched.
    {"RememberedPortAnswers", "07 remembered\n", {7}, {}, 0, {portName(7)}, PortSearch::Found,
     "07 remembered\n", ""},
    {"RememberedPortSilentThenScanFindsCom2", "7\n", {2}, {7}, 0,
     {portName(7), portName(1), portName(2)}, PortSearch::Found, "2\n", ""},
    {"RememberedPortFailingReadsThenScanFindsCom2", "7\n", {2}, {7}, -1,
     {portName(7), portName(1), portName(2)}, PortSearch::Found, "2\n", ""},
    {"NoPortFileScanFindsCom4", std::nullopt, {4}, {}, 0, portNames(1, 4), PortSearch::Found,
     "4\n", ""},
    {"HeadsetOnLastPort", std::nullopt, {256}, {}, 0, portNames(1, 256), PortSearch::Found,
     "256\n", ""},
    {"NoAnsweringPort", std::nullopt, {}, {}, 0, portNames(1, 256), PortSearch::Failed,
     std::nullopt, "Sampler: could not connect to a device.\n"},
    {"NoAnsweringPortWithRememberedPort", "9\n", {}, {}, 0,
     concat({portName(9)}, portNames(1, 256)), PortSearch::Failed, "9\n",
     "Sampler: could not connect to a device.\n"},
    {"EmptyPortFileGoesToScan", "", {3}, {}, 0, portNames(1, 3), PortSearch::Found, "3\n", ""},
    {"PortFileWithoutNumberGoesToScan", "COM5\n", {5}, {}, 0, portNames(1, 5), PortSearch::Found,
     "5\n", ""},
    {"RememberedPortBeyondScanIsTried", "300\n", {300}, {}, 0, {portName(300)}, PortSearch::Found,
     "300\n", ""},
    {"RememberedPortIsTriedAgainInScan", "2\n", {3}, {2}, 0,
     {portName(2), portName(1), portName(2), portName(3)}, PortSearch::Found, "3\n", ""},
    // Numbers no headset answers on are tried as they stand and cost one
    // refused connect; numbers beyond int and text name no port at all.
    {"NegativeRememberedPortIsTriedAsGiven", "-5\n", {2}, {}, 0,
     {portName(-5), portName(1), portName(2)}, PortSearch::Found, "2\n", ""},
    {"RememberedPortZeroIsTriedAsGiven", "0\n", {2}, {}, 0,
     {portName(0), portName(1), portName(2)}, PortSearch::Found, "2\n", ""},
    {"SmallestIntIsTriedAsGiven", "-2147483648\n", {2}, {}, 0,
     {portName(-2147483647 - 1), portName(1), portName(2)}, PortSearch::Found, "2\n", ""},
    {"RememberedPortBeyond32BitsGoesToScan", "99999999999\n", {2}, {}, 0, portNames(1, 2),
     PortSearch::Found, "2\n", ""},
    {"RememberedPortOfAThousandDigitsGoesToScan", std::string(1000, '9') + "\n", {2}, {}, 0,
     portNames(1, 2), PortSearch::Found, "2\n", ""},
    {"PortFileOfGarbageGoesToScan", "\x01\xff\x7f\x1b[2J\n", {2}, {}, 0, portNames(1, 2),
     PortSearch::Found, "2\n", ""},
};

void PrintTo(const PortCase& c, std::ostream* out) {
    *out << c.name;
}

class PortDiscovery : public ::testing::TestWithParam<PortCase> {
protected:
    // The search opens "com_port.txt" in the current folder, so each case needs a folder of its
    // own or it would start with the port an earlier one found.
    void SetUp() override {
        fs::current_path(eegtest::freshFolder());
    }
};

// Runs the search with one packet waiting on the answering port; returns
// what it printed.
std::string search(fakeheadset::Script script, PortSearch* result) {
    // A single packet is enough for a port to count as found, so an answering port is read exactly
    // once. The id passed to the search is the script's default, 7, which keeps misuses at 0.
    script.packets = {fakeheadset::sample(1.0f)};
    // A raised interrupt lasts for the rest of the process and would stop the searches of later
    // cases.
    script.interruptWhenDone = false;
    fakeheadset::load(script);
    eegtest::captureStdout();
    *result = findHeadsetPort(7);
    // Text still in the stdio buffer would be absent from the captured output.
    std::fflush(stdout);
    return eegtest::capturedStdout();
}

TEST_P(PortDiscovery, TriesPortsInOrderAndRemembersTheFoundOne) {
    const PortCase& c = GetParam();
    if (c.portFile) eegtest::writeFile("com_port.txt", textMode(*c.portFile));
    fakeheadset::Script script;
    script.answeringPorts = c.answering;
    script.silentPorts = c.silent;
    script.silentRead = c.silentRead;
    PortSearch result = PortSearch::Failed;
    const std::string console = search(script, &result);

    EXPECT_EQ(result, c.expectedResult);
    EXPECT_EQ(console, textMode(c.expectedConsole));
    // Compares the whole list, so an extra, skipped or repeated connect fails the case as well as
    // a wrong order.
    EXPECT_EQ(fakeheadset::calls().connects, c.expectedConnects);
    EXPECT_EQ(fakeheadset::calls().misuses, 0);
    if (c.expectedPortFile) {
        EXPECT_EQ(eegtest::readFile("com_port.txt"), textMode(*c.expectedPortFile));
    } else {
        EXPECT_FALSE(fs::exists("com_port.txt"));
    }
    // Ports that open are read until a packet arrives or the wait runs out;
    // ports that do not open are never read.
    const auto& reads = fakeheadset::calls().readsAfterConnect;
    for (std::size_t i = 0; i < reads.size(); ++i) {
        // Dropping the 7 characters before the number leaves the port, with its sign if it has
        // one.
        const int port = std::stoi(c.expectedConnects[i].substr(7));
        // A silent port is given up on the read after the limit, hence the + 1. Failing reads are
        // waited out just as long as empty ones, and a silent port tried twice is waited for in
        // full both times.
        const long long expected = c.answering.count(port) ? 1
                                   : c.silent.count(port)  ? PACKET_WAIT_LIMIT + 1LL
                                                           : 0;
        EXPECT_EQ(reads[i], expected) << "reads on " << c.expectedConnects[i];
    }
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PortDiscovery, ::testing::ValuesIn(portCases),
                         [](const auto& test) { return std::string(test.param.name); });

class PortDiscoveryFailure : public ::testing::Test {
protected:
    void SetUp() override {
        fs::current_path(eegtest::freshFolder());
    }
};

TEST_F(PortDiscoveryFailure, PortFileThatCannotBeWrittenIsReported) {
    // A folder of that name cannot be opened for writing, whatever rights the tests run with. It
    // gives no remembered port either, so the scan starts at 1.
    fs::create_directory("com_port.txt");
    fakeheadset::Script script;
    script.answeringPorts = {2};
    // Starts as the opposite of what is expected, so that only the search itself can make it
    // Failed.
    PortSearch result = PortSearch::Found;
    EXPECT_EQ(search(script, &result),
              textMode("Sampler: Unable to open com port file com_port.txt for writing.\n"));
    EXPECT_EQ(result, PortSearch::Failed);
    EXPECT_EQ(fakeheadset::calls().connects, portNames(1, 2));
}

TEST_F(PortDiscoveryFailure, PortFileOnAFullDiskIsNotReportedWritten) {
    EEG_SKIP_WITHOUT_FULL_DISK();
    // Read back, the full disk gives NUL bytes, which name no port.
    ASSERT_TRUE(eegtest::placeOnFullDisk("com_port.txt"));
    fakeheadset::Script script;
    script.answeringPorts = {2};
    PortSearch result = PortSearch::Found;
    // The headset did answer on port 2, yet the search fails, because the port could not be
    // stored. The short text fits the stream's buffer, so the full disk shows only at the close.
    EXPECT_EQ(search(script, &result),
              textMode("Sampler: Unable to close com port file com_port.txt after writing.\n"));
    EXPECT_EQ(result, PortSearch::Failed);
    EXPECT_EQ(fakeheadset::calls().connects, portNames(1, 2));
}

// The interrupt sticks for the rest of a process, so it is raised in a child.
TEST_F(PortDiscoveryFailure, InterruptStopsTheWaitOnASilentPort) {
    fakeheadset::Script script;
    script.silentPorts = {1, 2, 3};
    // This read must fall within the wait on the first port; with a shorter wait, port 2 would be
    // opened before the interrupt came.
    script.interruptAtRead = 5000;
    fakeheadset::load(script);
    // Expectations that fail in the child do not reach the parent, so all conditions are folded
    // into the exit code. Exactly 5000 reads and one connect mean that no read followed the
    // interrupt and that ports 2 and 3 were not tried.
    EXPECT_EXIT(
        {
            installInterruptHandler();
            const PortSearch result = findHeadsetPort(7);
            const auto& made = fakeheadset::calls();
            const bool stoppedAtOnce = made.reads == 5000 && made.connects.size() == 1;
            const bool nothingWritten = !fs::exists("com_port.txt");
            std::exit(result == PortSearch::Interrupted && stoppedAtOnce && nothingWritten ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
