// Measures the registered rows, or those named on the command line.
#include "bench.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string_view>

namespace kiv::bench {
namespace {

// Registration objects fill a map with one describing function per row; main walks it in name
// order, lets each chosen row describe its operations and then has it measured. Measuring first
// finds how many repetitions fill one turn of each operation, then gives every operation one turn
// per round and prints the median. An operation can take time off its own turn through a global
// that is reset before each turn, so one turn must end before the next begins.
constexpr int kRounds = 15;
constexpr double kSecondsPerTurn = 0.04;

double g_discounted = 0;

/// The thread's own processor time, which other work on the machine disturbs least. Windows counts that in whole
/// scheduler ticks, and a display's work is spread over threads, so there it is the time that passes.
double Seconds()
{
#ifdef _WIN32
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
#else
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
#endif
}

double SecondsEach(const Operation& operation, int repetitions)
{
    g_discounted = 0;
    const double start = Seconds();
    for (int i = 0; i < repetitions; ++i)
        operation();
    return (Seconds() - start - g_discounted) / repetitions;
}

/// Warms the operation up, and finds how often it runs in one turn.
int RepetitionsPerTurn(const Operation& operation)
{
    operation();
    for (int repetitions = 1;; repetitions *= 2) {
        const double each = SecondsEach(operation, repetitions);
        // Doubling goes on until a turn lasts at least 0.02 s, so the estimate does not rest on a
        // time too short for the clock. If 8 repetitions take 0.024 s, each takes 0.003 s, and
        // 0.04 / 0.003 rounds up to 14.
        if (each * repetitions >= kSecondsPerTurn / 2)
            return static_cast<int>(std::ceil(kSecondsPerTurn / each));
    }
}

std::map<std::string, std::function<void(Row&)>>& Registry()
{
    // Built at the first call, so that registrations in other source files can be added in
    // whatever order their initialisers run.
    static std::map<std::string, std::function<void(Row&)>> rows;
    return rows;
}

} // namespace

void Row::MeasureAndPrint(const std::string& name) const
{
    std::vector<int> repetitions;
    for (const Contender& contender : contenders_)
        repetitions.push_back(RepetitionsPerTurn(contender.operation));

    std::vector<std::vector<double>> times(contenders_.size());
    for (int round = 0; round < kRounds; ++round) {
        // Turns alternate between the contenders, so that a slow spell of the machine falls on all
        // of them and not on one.
        for (size_t i = 0; i < contenders_.size(); ++i)
            times[i].push_back(SecondsEach(contenders_[i].operation, repetitions[i]));
    }

    double ours = 0;
    for (size_t i = 0; i < contenders_.size(); ++i) {
        std::sort(times[i].begin(), times[i].end());
        double median = times[i][kRounds / 2];
        if (std::string_view(contenders_[i].role) == "ours")
            ours = median;
        // Needs `ours` from an earlier pass of this loop. If ours takes 2 ms and the operation
        // with 50 further items 3 ms, one item adds 0.02 ms, printed as 20.0000.
        if (contenders_[i].further_items > 0)
            median = (median - ours) / contenders_[i].further_items;
        std::printf("%s\t%s\t%s\t%.4f\t%g\n", name.c_str(), contenders_[i].role, contenders_[i].name.c_str(),
                    1e6 * median, target_);
    }
    for (const std::string& remark : remarks_)
        std::printf("%s\tremark\t%s\t0\t%g\n", name.c_str(), remark.c_str(), target_);
    std::fflush(stdout);
}

Registration::Registration(const char* name, std::function<void(Row&)> describe)
{
    // If a name is registered twice, emplace keeps the first entry.
    Registry().emplace(name, std::move(describe));
}

void Discount(std::chrono::duration<double> time)
{
    g_discounted += time.count();
}

void Require(bool holds, const char* what)
{
    if (holds)
        return;
    std::fprintf(stderr, "The benchmark needs that %s.\n", what);
    std::exit(EXIT_FAILURE);
}

} // namespace kiv::bench

int main(int argc, char** argv)
{
    for (const auto& [name, describe] : kiv::bench::Registry()) {
        // The names are compared as whole strings, so "show_image" does not also choose
        // "show_image/4".
        if (argc > 1 && std::find(argv + 1, argv + argc, name) == argv + argc)
            continue;
        kiv::bench::Row row;
        describe(row);
        row.MeasureAndPrint(name);
    }
}
