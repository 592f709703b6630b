#include "platform/WaveFile.h"

#include <QtTest>

#include <optional>

namespace {

QByteArray le32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

/// A chunk holding `body`, with a pad byte after an odd body unless `pad` is false; its size
/// field says `claim` when given, else the body's size.
QByteArray chunk(
    const char *id, const QByteArray &body, std::optional<quint32> claim = {}, bool pad = true)
{
    QByteArray bytes = QByteArray(id, 4) + le32(claim.value_or(quint32(body.size()))) + body;
    if (pad && body.size() % 2 == 1)
        bytes += '\0';
    return bytes;
}

/// A RIFF WAVE file around `chunks`, whose RIFF size says `claim` when given.
QByteArray riff(const QByteArray &chunks, std::optional<quint32> claim = {})
{
    return QByteArray("RIFF") + le32(claim.value_or(quint32(chunks.size() + 4))) + "WAVE" + chunks;
}

/// Bytes that no size field or chunk name is made of.
QByteArray samples(int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += char(0x40 + i % 32);
    return bytes;
}

const QByteArray format = chunk("fmt ",
    QByteArray::fromHex("01000100" // PCM, mono
                        "22560000" // 22050 frames a second
                        "22560000" // as many bytes
                        "01000800")); // 1 byte a frame, 8 bits

} // namespace

class tst_WaveFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void repaired_data();
    void repaired();
    void read_data();
    void read();
};

void tst_WaveFile::repaired_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("expected");

    auto same = [](const char *name, const QByteArray &file) {
        QTest::addRow("%s", name) << file << file;
    };
    const QByteArray data = chunk("data", samples(400));
    // Sound files as they come, which must reach the decoder byte for byte.
    same("format and data", riff(format + data));
    same("odd-sized data with its pad byte", riff(format + chunk("data", samples(11))));
    same("odd-sized data at the end without its pad byte",
        riff(format + chunk("data", samples(11), {}, false)));
    // A reader that forgets the pad byte reads the next chunk's header one byte early, and
    // takes part of "data" and of its size for a size that reaches past the end.
    same("an odd LIST chunk before the data", riff(format + chunk("LIST", samples(5)) + data));
    same("odd chunks one after another",
        riff(format + chunk("LIST", samples(3)) + chunk("junk", samples(7)) + data));
    same("an empty chunk before the data", riff(format + chunk("fact", {}) + data));
    // The chunks inside a LIST are its own: an odd one, and one that claims past the LIST.
    same("nested chunks in a LIST",
        riff(format
            + chunk("LIST", "INFO" + chunk("INAM", "abc") + chunk("ISFT", samples(2), 0x100000))
            + data));
    same("no data chunk", riff(format));
    same("no format chunk", riff(data));
    same("the format after the data", riff(data + format));
    same("no chunk at all", riff({}));
    same("shorter than a RIFF header", QByteArray("RIFF\xff\xff\xff\xff", 8));
    same("a chunk header cut short at the end", riff(format + data + "LIST\x10"));
    same("a RIFF size short of the file", riff(format + data, 4));

    // Sizes that claim more than the file holds are cut to what it holds.
    QTest::addRow("data claiming past the end") << riff(format + chunk("data", samples(100), 1000))
                                                << riff(format + chunk("data", samples(100)));
    QTest::addRow("data claiming 4 GiB") << riff(format + chunk("data", samples(100), 0xffffffff))
                                         << riff(format + chunk("data", samples(100)));
    QTest::addRow("data of an odd size cut short")
        << riff(format + chunk("data", samples(7), 0xfffffff1, false), 0xffffffff)
        << riff(format + chunk("data", samples(7), {}, false));
    QTest::addRow("RIFF claiming 4 GiB") << riff(format + data, 0xffffffff) << riff(format + data);
    QTest::addRow("RIFF claiming one byte too many")
        << riff(format + data, quint32(format.size() + data.size() + 5)) << riff(format + data);
    // A chunk that claims the rest of the file holds every chunk after it.
    QTest::addRow("a LIST claiming 4 GiB before the data")
        << riff(format + chunk("LIST", samples(4), 0xfffffff0) + data)
        << riff(format + chunk("LIST", samples(4), quint32(4 + data.size())) + data);
    QTest::addRow("a chunk beyond the RIFF size claiming past the end")
        << riff(format + chunk("data", samples(100), 0x8000), 4)
        << riff(format + chunk("data", samples(100)), 4);
    QTest::addRow("a chunk after odd-sized data claiming past the end")
        << riff(format + chunk("data", samples(11)) + chunk("LIST", samples(6), 0x1000))
        << riff(format + chunk("data", samples(11)) + chunk("LIST", samples(6)));
}

void tst_WaveFile::repaired()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, expected);
    const QByteArray once = wavefile::repaired(file);
    QCOMPARE(once.toHex(' '), expected.toHex(' '));
    // A repaired file has nothing left to repair.
    QCOMPARE(wavefile::repaired(once).toHex(' '), once.toHex(' '));
}

void tst_WaveFile::read_data()
{
    QTest::addColumn<QString>("kind"); // "file", "missing", "directory"
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<std::optional<QByteArray>>("expected");

    const QByteArray good = riff(format + chunk("data", samples(100)));
    QTest::addRow("a wave file") << "file" << good << std::optional(good);
    QTest::addRow("a wave file to repair")
        << "file" << riff(format + chunk("data", samples(100), 0xffffffff)) << std::optional(good);
    QTest::addRow("an empty file") << "file" << QByteArray() << std::optional(QByteArray());
    QTest::addRow("no file") << "missing" << QByteArray() << std::optional<QByteArray>();
    QTest::addRow("a directory") << "directory" << QByteArray() << std::optional<QByteArray>();
}

void tst_WaveFile::read()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, content);
    QFETCH(std::optional<QByteArray>, expected);
    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("HAR233.WAV"));
    if (kind == QLatin1String("file")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    } else if (kind == QLatin1String("directory")) {
        QVERIFY(QDir().mkdir(path));
    }
    const std::optional<QByteArray> read = wavefile::read(path);
    QCOMPARE(read.has_value(), expected.has_value());
    if (expected)
        QCOMPARE(read->toHex(' '), expected->toHex(' '));
}

QTEST_GUILESS_MAIN(tst_WaveFile)
#include "tst_wavefile.moc"
