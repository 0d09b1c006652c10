// Side-by-side timing that holds on a busy machine: ours and the baseline run
// in interleaved pairs (the order alternating from pair to pair, so a drift
// of the machine's load hits both sides alike), the ratio is taken per pair,
// and the figure is the median of the pairs' ratios. At least five pairs, at
// least nine where a side takes under 100 ms.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace bench {

struct PairFigures {
    double ratio = 0;       // median of ours/baseline over the pairs
    double ours = 0;        // median seconds of our side
    double baseline = 0;    // median seconds of the baseline side
    int pairs = 0;
};

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Seconds that `f` takes.
inline double seconds(const std::function<void()>& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each side returns the seconds of its timed part (set-up outside the time is
// the side's own business). `minPairs` raises the floor of five.
inline PairFigures RunPairs(const std::function<double()>& ours, const std::function<double()>& baseline,
                            int minPairs = 5)
{
    std::vector<double> ratios, oursTimes, baseTimes;
    int wanted = std::max(5, minPairs);
    for (int i = 0; i < wanted; ++i) {
        double o = 0, b = 0;
        if (i % 2 == 0) {
            o = ours();
            b = baseline();
        } else {
            b = baseline();
            o = ours();
        }
        oursTimes.push_back(o);
        baseTimes.push_back(b);
        ratios.push_back(b > 0 ? o / b : 0);
        if (i == 0 && (o < 0.1 || b < 0.1))
            wanted = std::max(wanted, 9);
    }
    return {median(ratios), median(oursTimes), median(baseTimes), int(ratios.size())};
}

// More than two sides (ours against two baselines, two settings of ours, a
// reference beside several routines): every side once per round, the order
// rotating from round to round so that a drift of the load hits every side
// alike. The result holds each side's seconds of every round, in round order,
// for ratios taken per round. At least five rounds, at least nine where a side
// takes under 100 ms.
inline std::vector<std::vector<double>> RunRounds(const std::vector<std::function<double()>>& sides, int minRounds = 5)
{
    const size_t n = sides.size();
    std::vector<std::vector<double>> times(n);
    int wanted = std::max(5, minRounds);
    for (int i = 0; i < wanted; ++i) {
        for (size_t k = 0; k < n; ++k) {
            const size_t side = (size_t(i) + k) % n;
            times[side].push_back(sides[side]());
        }
        if (i == 0)
            for (const std::vector<double>& t : times)
                if (t.front() < 0.1)
                    wanted = std::max(wanted, 9);
    }
    return times;
}

// The median over the rounds of a[i] / b[i].
inline double MedianRatio(const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        ratios.push_back(b[i] > 0 ? a[i] / b[i] : 0);
    return median(ratios);
}

}  // namespace bench
