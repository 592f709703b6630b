/*
 * Adds dice to a running total one at a time, reseeding before each draw.
 */
#include "dice/Services.h"

#include "dice/Roll.h"

double Services::throwDice(double total, std::int64_t count, double sides)
{
    for (std::int64_t die = 0; die < count; ++die) {
        reseed();
        total += Roll::dieValue(sides, draw());
    }
    return total;
}
