// Runs the registered benchmarks and then prints, for each one named "ours/<case>" that has a
// "peer/<case>" partner, how fast ours runs relative to the peer (peer time / our time),
// from the medians when the benchmarks are repeated.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

// Prints results as the console reporter does and keeps one time per benchmark name. PrintRatios
// has figures only after RunSpecifiedBenchmarks has run with this reporter.
class PeerRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // With repetitions, the median stands for the benchmark.
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                // run_name lacks the "_median" suffix, so the median replaces the single runs'
                // time under the same key. The time is in the benchmark's own unit, so both
                // partners must use the same one.
                seconds_[name] = run.GetAdjustedRealTime();
                median_[name] = true;
            } else if (run.run_type == Run::RT_Iteration && !median_[name]) {
                // Without a median the last repetition's time stands. The lookup in the condition
                // inserts false for a new name.
                seconds_[name] = run.GetAdjustedRealTime();
            }
        }
    }

    void PrintRatios() const {
        std::printf("\nspeed relative to the peer (1.00: as fast; higher is faster)\n");
        for (const auto& [name, ours] : seconds_) {
            if (name.rfind("ours/", 0) != 0) continue;
            std::string rest = name.substr(5);
            for (const auto& [peerName, peer] : seconds_) {
                // Whatever precedes the first slash names the peer: "ours/CopyBytes/64" pairs with
                // "memcpy/CopyBytes/64", since both leave "CopyBytes/64".
                size_t slash = peerName.find('/');
                if (slash == std::string::npos || peerName.rfind("ours/", 0) == 0) continue;
                if (peerName.substr(slash + 1) != rest) continue;
                // A peer time of 3 against our 2 prints 1.50.
                std::printf("  %-40s vs %-28s %5.2f\n", name.c_str(),
                            peerName.substr(0, slash).c_str(), peer / ours);
            }
        }
    }

private:
    std::map<std::string, double> seconds_;
    std::map<std::string, bool> median_;
};

// Expands to the program's main, so use it once per program. The benchmarks must already be
// registered by static initialisers.
#define PYXLE_BENCHMARK_MAIN_WITH_RATIOS()                                                         \
    int main(int argc, char** argv) {                                                              \
        benchmark::Initialize(&argc, argv);                                                        \
        PeerRatioReporter reporter;                                                                \
        benchmark::RunSpecifiedBenchmarks(&reporter);                                              \
        reporter.PrintRatios();                                                                    \
        benchmark::Shutdown();                                                                     \
        return 0;                                                                                  \
    }
