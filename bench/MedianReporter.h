#pragma once
// The console table of a benchmark run, then a summary made from one figure of each benchmark
// and argument: its median when the run has repetitions, else its single run. The benchmarks
// that hold a goal print their ratio and verdict from it, in the same run as the figures.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class MedianReporter : public benchmark::ConsoleReporter {
public:
    // figures()["BM_Name"][arg]
    using Figures = std::map<std::string, std::map<int, double>>;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            const bool single = r.run_type == Run::RT_Iteration && r.repetitions <= 1;
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (single || median) figures_[r.run_name.function_name][std::stoi(r.run_name.args)] = figure(r);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        summary(figures_);
    }

    // A benchmark program's main: runs what the command line selects, reporting here. 1 for an
    // unknown argument.
    int run(int argc, char** argv) {
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
        benchmark::RunSpecifiedBenchmarks(this);
        benchmark::Shutdown();
        return 0;
    }

protected:
    virtual double figure(const Run& r) const = 0;
    virtual void summary(const Figures& figures) const = 0;

    // A benchmark's figure at an argument, 0 when it did not run.
    static double at(const Figures& f, const std::string& name, int arg) {
        auto it = f.find(name);
        if (it == f.end()) return 0;
        auto v = it->second.find(arg);
        return v == it->second.end() ? 0 : v->second;
    }
    // a / b, 0 when either is missing.
    static double ratio(const Figures& f, const std::string& a, const std::string& b, int arg) {
        const double y = at(f, b, arg);
        return y > 0 ? at(f, a, arg) / y : 0;
    }

private:
    Figures figures_;
};
