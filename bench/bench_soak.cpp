// Resident memory of the real window after 1,000 and after 100,000 rolls of three d20 (the cue
// silent, the pauses zero), each roll a click on "Roll" with its ten frames and their pumps. A
// leak of even ten bytes a roll would show as a megabyte.
//
//   bench_soak [ROLLS]     (100,000 when not given)

#include "bench/Goals.h"
#include "bench/support/Memory.h"
#include "support/FindWidget.h"
#include "support/QuietServices.h"
#include "window/Form1.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const long rolls = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 100'000;
    constexpr long warmUp = 1'000;
    if (rolls <= warmUp) {
        std::fprintf(stderr, "usage: bench_soak [ROLLS], more than %ld\n", warmUp);
        return 2;
    }

    QuietServices services;
    services.pauseMs = 0;
    Form1 form(services);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;
    auto *roll = findWidget<QAbstractButton>(form, QStringLiteral("Command1"));
    QTest::mouseClick(findWidget<QAbstractButton>(form, QStringLiteral("KEz(3)")), Qt::LeftButton);
    QTest::mouseClick(findWidget<QAbstractButton>(form, QStringLiteral("Tip(20)")), Qt::LeftButton);

    auto rollTimes = [&](long n) {
        for (long i = 0; i < n; ++i) {
            QTest::mouseClick(roll, Qt::LeftButton);
            QCoreApplication::processEvents(); // the event loop between two presses
        }
    };
    rollTimes(warmUp);
    const double before = double(residentKiB(getpid()));
    const auto start = std::chrono::steady_clock::now();
    rollTimes(rolls - warmUp);
    const double seconds
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double after = double(residentKiB(getpid()));

    const QString result = findWidget<QLabel>(form, QStringLiteral("Result"))->text();
    if (services.cues != rolls || services.pumps != rolls * Roll::frames || result.toInt() < 3
        || result.toInt() > 60) {
        std::fprintf(stderr, "bench_soak: %d cues and %d pumps for %ld rolls, Result %s\n",
            services.cues, services.pumps, rolls, qPrintable(result));
        return 1;
    }
    std::printf("soak: %.2f MiB resident growth from %ld to %ld rolls (%.4f x the %.1f MiB after "
                "%ld, goal %.0f MiB)\n",
        (after - before) / 1024, warmUp, rolls, after / before, before / 1024, warmUp,
        goals::soakGrowthMiB);
    std::fprintf(stderr, "soak rolls: %.1f us per roll of ten frames through the window\n",
        seconds * 1e6 / double(rolls - warmUp));
    return 0;
}
