// Decoding a containerList reply of 2,000 snapshots into records, against parsing the same text alone.
#include "ContainerResource/Container/ContainerSnapshot.h"

#include "BaselineReporter.h"

#include "app/base/JsonWriter.h"

#include <cstdio>

namespace {

using namespace ContainerResource;

// Each snapshot is built as a record and written with toJSON, so the text has the form the records
// themselves produce. Image and process are the same in every container; the id and the name in
// the network options carry the index.
std::string replyText() {
    const std::string image =
        R"({"reference":"docker.io/library/alpine:3","descriptor":{"mediaType":"m","digest":"sha256:ab","size":1}})";
    const std::string process =
        R"({"executable":"/bin/sh","arguments":["-c","sleep infinity"],"environment":["PATH=/usr/bin:/bin","TERM=xterm"],"workingDirectory":"/","terminal":false,"user":{"id":{"uid":0,"gid":0}},"supplementalGroups":[],"rlimits":[{"limit":"RLIMIT_NOFILE","soft":1024,"hard":1048576}]})";
    pallinor::Json list = pallinor::Json::array();
    for (int index = 0; index < 2000; ++index) {
        // The raw string pieces join into one object: index 7 gives an id of "c7", followed by the
        // image and initProcess objects inserted as they are. The fields set below are added to
        // the decoded record.
        auto config = pallinor::decodeJson<ContainerConfiguration>(
            R"({"id":"c)" + std::to_string(index) + R"(","image":)" + image + R"(,"initProcess":)" + process + "}");
        config.labels = {{"div.azeva.ririzurud.plugin", "container-runtime-linux"}, {"app", "web"}};
        config.mounts = {Filesystem::virtiofs("/srv/data", "/data", {"ro"})};
        // The address is a valid literal, so the parse result is dereferenced without a check.
        config.publishedPorts = {PublishPort(*Cofferly::IPAddr::parse("0.0.0.0"), 8080, 80, PublishProtocol::tcp, 1)};
        config.networks = {AttachmentConfiguration{"default", AttachmentOptions{"c" + std::to_string(index), {}, {}}}};
        config.creationDate = pallinor::Date::sinceReferenceDate(758626212.345);
        const ContainerSnapshot snapshot{
            config,
            RuntimeStatus::running,
            {pallinor::decodeJson<Attachment>(
                R"({"network":"default","hostname":"c","ipv4Address":"192.168.64.3/24","ipv4Gateway":"192.168.64.1"})")},
            pallinor::Date::sinceReferenceDate(758626300)};
        list.push_back(snapshot.toJSON());
    }
    return pallinor::dumpJson(list);
}

const std::string& reply() {
    static const std::string text = replyText();
    return text;
}

void BM_ParseOnly(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(pallinor::parseJson(reply()));
    }
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The decode starts from the text, not from a parsed tree, so its time includes parsing. With 20
// ms for the parse and 30 ms here, the ratio is 1.50 and the records account for about 10 ms.
void BM_DecodeSnapshots(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(pallinor::decodeJson<std::vector<ContainerSnapshot>>(reply()));
    }
}
BENCHMARK(BM_DecodeSnapshots)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    // Asking for the size builds the reply here, before either benchmark runs, so making the 2,000
    // snapshots is never timed.
    std::printf("reply: %zu bytes\n", reply().size());
    return pallinor::bench::runBenchmarksWithBaseline(argc, argv, [](const pallinor::bench::BaselineReporter& times) {
        const auto parse = times.time("BM_ParseOnly");
        const auto decode = times.time("BM_DecodeSnapshots");
        // The ratio needs both times, so nothing is printed when either lookup comes back empty.
        if (parse && decode) {
            std::printf("decode / parse alone: %.2f (at most 2.00)\n", *decode / *parse);
        }
    });
}
