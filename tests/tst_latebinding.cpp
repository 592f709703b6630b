#include "platform/LateBinding.h"

#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

// What the lookups were asked, and what they answer: a library is found when its name is in
// `libraries`, an entry when "library:entry" is in `entries`.
struct Lookups
{
    std::vector<std::string> libraries;
    std::vector<std::string> entries;
    std::vector<std::string> calls;
};

namespace {
Lookups *lookups = nullptr;
int libraryTag = 0;
int entryTag = 0;

bool contains(const std::vector<std::string> &list, const std::string &item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

void *open(const char *name)
{
    lookups->calls.push_back(std::string("open ") + name);
    return contains(lookups->libraries, name) ? static_cast<void *>(&libraryTag) : nullptr;
}

void *find(void *library, const char *name)
{
    lookups->calls.push_back(std::string("find ") + name);
    if (library != &libraryTag)
        return nullptr;
    return contains(lookups->entries, name) ? static_cast<void *>(&entryTag) : nullptr;
}
} // namespace

class tst_LateBinding : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lookedUpOnceAtFirstUse_data();
    void lookedUpOnceAtFirstUse();
};

void tst_LateBinding::lookedUpOnceAtFirstUse_data()
{
    QTest::addColumn<bool>("libraryThere");
    QTest::addColumn<bool>("entryThere");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QStringList>("calls");

    QTest::addRow("library and entry there")
        << true << true << true << QStringList {"open winmm.dll", "find PlaySoundA"};
    QTest::addRow("entry missing")
        << true << false << false << QStringList {"open winmm.dll", "find PlaySoundA"};
    // No entry is asked of a library that did not open.
    QTest::addRow("library missing") << false << true << false << QStringList {"open winmm.dll"};
}

void tst_LateBinding::lookedUpOnceAtFirstUse()
{
    QFETCH(bool, libraryThere);
    QFETCH(bool, entryThere);
    QFETCH(bool, found);
    QFETCH(QStringList, calls);

    Lookups fixture;
    if (libraryThere)
        fixture.libraries.push_back("winmm.dll");
    if (entryThere)
        fixture.entries.push_back("PlaySoundA");
    lookups = &fixture;

    LateBinding binding("winmm.dll", "PlaySoundA", &open, &find);
    QVERIFY2(fixture.calls.empty(), "looked up before the first use");

    // The first use looks up; the later ones take what it found, found or not.
    for (int use = 0; use < 3; ++use) {
        void *address = binding.address();
        QCOMPARE(address, found ? static_cast<void *>(&entryTag) : nullptr);
        QStringList made;
        for (const std::string &call : fixture.calls)
            made << QString::fromStdString(call);
        QCOMPARE(made, calls);
    }
    lookups = nullptr;
}

QTEST_GUILESS_MAIN(tst_LateBinding)
#include "tst_latebinding.moc"
