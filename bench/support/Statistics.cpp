/*
 * Sorts its own copy and picks one measured value, never an average.
 */
#include "bench/support/Statistics.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace statistics {

double quantile(std::vector<double> values, double q)
{
    std::sort(values.begin(), values.end());
    // For 4 values and q 0.5, 1.5 + 0.5 gives index 2.
    return values[std::size_t(q * double(values.size() - 1) + 0.5)];
}

double median(std::vector<double> values)
{
    return quantile(std::move(values), 0.5);
}

} // namespace statistics
