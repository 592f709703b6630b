#pragma once

#include <vector>

/// What the benchmarks print of their repeated measurements.
namespace statistics {

/// The value at quantile `q` (0 to 1) of `values`, which must not be empty: the nearest rank,
/// rounded up where it falls between two.
double quantile(std::vector<double> values, double q);

/// The middle value; of an even count, the upper of the two middle ones.
double median(std::vector<double> values);

} // namespace statistics
