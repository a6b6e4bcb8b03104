// The picture readers on their own, linked with the graphics layer alone: each sample picture of every format reads at the size its name gives.
#include "platform/core/exceptions.h"
#include "platform/graphics/graphics.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

class TestReaders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { TPicture::RegisterPngAndJpeg(); }

    // The sample pictures the fuzzers start from: bitmaps of 1, 4, 8 and 24
    // bits, PNGs of every colour type (interlaced too), JPEGs in colour and grey.
    void samplesRead_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        const QRegularExpression wxh(u"-(\\d+)x(\\d+)\\.[a-z]+$"_s);
        for (const char *format : {"bmp", "png", "jpeg"}) {
            const QDir dir(QStringLiteral(KAVRO_SOURCE_DIR "/fuzz/corpus/") + QString::fromLatin1(format));
            for (const QString &name : dir.entryList(QDir::Files)) {
                const auto m = wxh.match(name);
                if (m.hasMatch())
                    QTest::newRow(qPrintable(name)) << dir.filePath(name)
                                                    << QSize(m.captured(1).toInt(), m.captured(2).toInt());
            }
        }
    }
    void samplesRead()
    {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QImage image = TPicture::decode(file.readAll(), path);
        QCOMPARE(image.size(), size);
    }

    // Bytes of no known format are refused with the picture's name.
    void unknownFormatIsRefused()
    {
        QVERIFY_THROWS_EXCEPTION(EInvalidGraphic, TPicture::decode(QByteArrayView("GIF89a....", 10), u"x.gif"_s));
    }
};

QTEST_GUILESS_MAIN(TestReaders)
#include "test_readers.moc"
