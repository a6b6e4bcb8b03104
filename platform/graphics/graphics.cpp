// The picture format registry and the colour identifier table.
#include "platform/graphics/graphics.h"

#include "platform/core/exceptions.h"
#include "platform/core/warmup.h"
#include "platform/graphics/pictures.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QResource>
#include <QPaintEngine>
#include <QPalette>
#include <chrono>
#include <fontconfig/fontconfig.h>
#include <future>
#include <memory>
#include <unordered_map>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
struct Format
{
    QString extension;
    QByteArray signature;
    TPicture::Reader reader;
};

// The readers the program carries: the bitmap one, registered from the start,
// then PNG and JPEG, registered by RegisterPngAndJpeg().
struct BuiltIn
{
    QStringView extension;
    QByteArrayView signature;
    QImage (*reader)(QByteArrayView);
};
constexpr BuiltIn builtIn[] = {
    {u"bmp", QByteArrayView("BM", 2), &readBmp},
    {u"png", QByteArrayView("\x89PNG\r\n\x1a\n", 8), &readPng},
    {u"jpg", QByteArrayView("\xFF\xD8", 2), &readJpeg},
};

Format registryEntry(const BuiltIn &b)
{
    return {b.extension.toString(), b.signature.toByteArray(), b.reader};
}

std::vector<Format> &formats()
{
    static std::vector<Format> table{registryEntry(builtIn[0])};
    return table;
}

// The registered format whose signature the bytes begin with, if any.
const Format *formatOf(QByteArrayView bytes)
{
    for (const Format &f : formats())
        if (bytes.startsWith(f.signature))
            return &f;
    return nullptr;
}

// Pictures read from the resources, keyed by their pixel data (shared by all
// copies), with the name they came from and, once looked for, the same picture
// at twice the size.
struct Origin
{
    QString name;
    bool looked = false;
    QImage doubled;
};

std::unordered_map<qint64, Origin> &origins()
{
    static std::unordered_map<qint64, Origin> table;
    return table;
}

// The program's pictures decoded on the warm-up thread, by name, handed over
// through the future of that work. Once it is ready only the UI thread uses
// them: a picture is taken from here once, by the first read of its name, and
// only when its format is one the program has made available by then (the
// registry decides, as for any other read).
using Decoded = std::unordered_map<QString, QImage>;

std::shared_future<std::shared_ptr<Decoded>> &decodedAhead()
{
    static std::shared_future<std::shared_ptr<Decoded>> pictures;
    return pictures;
}

// The picture decoded ahead under `name`, taken out; none if that work is not
// done (or failed).
QImage takeDecodedAhead(const QString &name)
{
    const auto &pictures = decodedAhead();
    if (!pictures.valid() || pictures.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return {};
    try {
        Decoded *decoded = pictures.get().get();
        const auto found = decoded ? decoded->find(name) : Decoded::iterator();
        if (!decoded || found == decoded->end())
            return {};
        QImage image = std::move(found->second);
        decoded->erase(found);
        return image;
    } catch (...) {
        return {};
    }
}

// The stored bytes of a picture, read where they lie when stored uncompressed.
QByteArray resourceBytes(const QString &path)
{
    const QResource resource(path);
    if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression)
        return QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()), resource.size());
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Read with the carried readers, not the registry: the registry belongs to
// the UI thread.
QImage decodeAheadOf(QByteArrayView bytes)
{
    for (const BuiltIn &b : builtIn)
        if (bytes.startsWith(b.signature))
            return b.reader(bytes);
    return {};
}

QImage readResource(const QString &name)
{
    const QString path = u":/pictures/"_s + name;
    const QByteArray bytes = resourceBytes(path);
    if (bytes.isNull() && !QFile::exists(path))
        throw EInvalidGraphic(u"Picture %1 not found"_s.arg(name));
    // Decoded ahead, if its format is one the registry has by now.
    if (QImage image = takeDecodedAhead(name); !image.isNull() && formatOf(bytes))
        return image;
    try {
        return TPicture::decode(bytes, name);
    } catch (const EInvalidGraphic &e) {
        throw EInvalidGraphic(u"%1: %2"_s.arg(name, e.message()));
    }
}
} // namespace

void TPicture::RegisterFileFormat(const QString &extension, QByteArray signature, Reader reader)
{
    formats().push_back({extension, std::move(signature), std::move(reader)});
}

void TPicture::RegisterPngAndJpeg()
{
    formats().push_back(registryEntry(builtIn[1]));
    formats().push_back(registryEntry(builtIn[2]));
}

QImage TPicture::decode(QByteArrayView bytes, const QString &name)
{
    if (const Format *f = formatOf(bytes))
        return f->reader(bytes);
    throw EInvalidGraphic(name.isEmpty() ? u"Unknown picture format"_s
                                         : u"Unknown picture format in %1"_s.arg(name));
}

void TPicture::ForgetDecodedAhead()
{
    decodedAhead() = {};
}

void warmUpGraphics()
{
    decodedAhead() = WarmUp::ahead([] {
        auto decoded = std::make_shared<Decoded>();
        // The pictures at twice the size are read at first need only.
        for (const QString &name : QDir(u":/pictures"_s).entryList(QDir::Files)) {
            if (name.contains(u"@2x"_s))
                continue;
            try {
                if (QImage image = decodeAheadOf(resourceBytes(u":/pictures/"_s + name)); !image.isNull())
                    decoded->emplace(name, std::move(image));
            } catch (...) {
                // Read again, and its error raised, where the program reads it.
            }
        }
        return decoded;
    });
    // Reading the installed faces into Qt's font database is shared by every
    // thread (the engines made from them are each thread's own, so making
    // them here would only be thrown away); the configuration it starts with
    // is fontconfig's.
    WarmUp::post([] {
        FcInit();
        QFontDatabase::families();
    });
}

QImage TPicture::fromResource(const QString &name)
{
    QImage picture = readResource(name);
    origins()[picture.cacheKey()] = Origin{name, false, {}};
    return picture;
}

QImage TPicture::forScale(const QImage &picture, qreal scale)
{
    if (scale <= 1.0 || picture.isNull())
        return picture;
    const auto found = origins().find(picture.cacheKey());
    if (found == origins().end())
        return picture;
    Origin &origin = found->second;
    if (!origin.looked) {
        origin.looked = true;
        const qsizetype dot = origin.name.lastIndexOf(u'.');
        QString name = origin.name;
        name.insert(dot < 0 ? name.size() : dot, u"@2x"_s);
        // A missing or unreadable larger picture is no fault: the ordinary one serves.
        if (QFile::exists(u":/pictures/"_s + name)) {
            try {
                QImage doubled = readResource(name);
                if (doubled.size() == picture.size() * 2) {
                    doubled.setDevicePixelRatio(2);
                    origin.doubled = doubled;
                }
            } catch (const EInvalidGraphic &e) {
                qWarning("%s", qPrintable(e.message()));
            }
        }
    }
    return origin.doubled.isNull() ? picture : origin.doubled;
}

qreal paintScale(QPainter &painter)
{
    const QPaintEngine *engine = painter.paintEngine();
    const QPaintDevice *device = engine && engine->paintDevice() ? engine->paintDevice() : painter.device();
    return device ? device->devicePixelRatioF() : 1.0;
}

std::optional<QColor> colorFromIdent(const QString &ident)
{
    struct Named
    {
        const char16_t *name;
        QRgb rgb;
    };
    static constexpr Named fixed[] = {
        {u"clBlack", 0x000000},  {u"clMaroon", 0x800000}, {u"clGreen", 0x008000},
        {u"clOlive", 0x808000},  {u"clNavy", 0x000080},   {u"clPurple", 0x800080},
        {u"clTeal", 0x008080},   {u"clGray", 0x808080},   {u"clSilver", 0xC0C0C0},
        {u"clRed", 0xFF0000},    {u"clLime", 0x00FF00},   {u"clYellow", 0xFFFF00},
        {u"clBlue", 0x0000FF},   {u"clFuchsia", 0xFF00FF}, {u"clAqua", 0x00FFFF},
        {u"clWhite", 0xFFFFFF},  {u"clCream", 0xFFFBF0},  {u"clMoneyGreen", 0xC0DCC0},
        {u"clSkyBlue", 0xA6CAF0}, {u"clMedGray", 0xA0A0A4},
    };
    for (const Named &n : fixed)
        if (ident == QString::fromUtf16(n.name))
            return QColor::fromRgb(n.rgb);
    struct System
    {
        const char16_t *name;
        QPalette::ColorGroup group;
        QPalette::ColorRole role;
    };
    static constexpr System system[] = {
        {u"clBtnFace", QPalette::Active, QPalette::Button},
        {u"clBtnHighlight", QPalette::Active, QPalette::Light},
        {u"clBtnShadow", QPalette::Active, QPalette::Mid},
        {u"clBtnText", QPalette::Active, QPalette::ButtonText},
        {u"clWindow", QPalette::Active, QPalette::Base},
        {u"clWindowText", QPalette::Active, QPalette::WindowText},
        {u"clHighlight", QPalette::Active, QPalette::Highlight},
        {u"clHighlightText", QPalette::Active, QPalette::HighlightedText},
        {u"clInactiveBorder", QPalette::Inactive, QPalette::Window},
        {u"clGrayText", QPalette::Disabled, QPalette::Text},
    };
    for (const System &s : system)
        if (ident == QString::fromUtf16(s.name))
            return QGuiApplication::palette().color(s.group, s.role);
    return std::nullopt;
}
