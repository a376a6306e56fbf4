// Feeds any bytes to the bids verb's readers of files that other tools wrote
// into a dataset: the bytes up to the first NUL as a JSON dictionary, the
// rest as a TSV table. Beyond what the sanitizers catch: an object that reads
// is written back to one that reads to the same members, with ours added
// once; a table that reads takes our row exactly once, in key order, with
// every row as long as the header.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "formats/json_text.h"
#include "formats/tsv_table.h"
#include "frame/messages.h"

namespace {

void checkJson(const std::string& bytes) {
    std::string what;
    const auto members = readJsonObject(bytes, &what);
    if (!members) return;
    const auto again = readJsonObject(jsonObject(*members), &what);
    if (!again || again->size() != members->size()) std::abort();
    for (std::size_t k = 0; k < members->size(); ++k) {
        if ((*again)[k].key != (*members)[k].key || (*again)[k].valueText != (*members)[k].valueText) {
            std::abort();
        }
    }
    const std::vector<JsonMember> ours = {jsonMember("trial_type", "{\"Description\": \"x\"}")};
    const auto merged = withMembersAdded(bytes, ours, "fuzz.json");
    const std::string result = merged ? *merged : bytes;
    const auto written = readJsonObject(result, &what);
    if (!written) std::abort();
    std::size_t found = 0;
    for (const JsonMember& member : *written) found += member.key == "trial_type";
    if (found == 0 || (merged && found != 1)) std::abort();
}

void checkTable(const std::string& bytes) {
    TsvTable table;
    try {
        table = readTsv(bytes, "fuzz.tsv", "participant_id");
    } catch (const SessionError&) {
        return;
    }
    putRow(&table, {{"participant_id", "sub-01"}, {"acq_time", "n/a"}});
    const TsvTable again = readTsv(tsvText(table), "fuzz.tsv", "participant_id");
    std::size_t key = 0;
    while (again.columns[key] != "participant_id") ++key;
    std::size_t ours = 0;
    for (std::size_t k = 0; k < again.rows.size(); ++k) {
        if (again.rows[k].size() != again.columns.size()) std::abort();
        if (k > 0 && again.rows[k][key] < again.rows[k - 1][key]) std::abort();
        ours += again.rows[k][key] == "sub-01";
    }
    if (ours != 1) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = bytes.find('\0');
    checkJson(bytes.substr(0, nul));
    if (nul != std::string::npos) checkTable(bytes.substr(nul + 1));
    return 0;
}
