// TGauge: value rules, the bar and the inverted percentage text.
#include "platform/controls/gauges.h"

#include "platform/core/exceptions.h"
#include "platform/core/warmup.h"
#include "platform/graphics/graphics.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QPainter>
#include <climits>
#include <cmath>

using namespace Qt::StringLiterals;

TGauge::TGauge(TComponent *owner) : TGraphicControl(owner) {}

void TGauge::setMinValue(int value)
{
    if (value == m_min)
        return;
    if (value > m_max)
        throw EInvalidOperation(u"Value must be between %1 and %2"_s.arg(INT_MIN).arg(qint64(m_max) - 1));
    m_min = value;
    if (m_progress < value)
        m_progress = value;
    repaint();
}

void TGauge::setMaxValue(int value)
{
    if (value == m_max)
        return;
    if (value < m_min)
        throw EInvalidOperation(u"Value must be between %1 and %2"_s.arg(qint64(m_min) + 1).arg(INT_MAX));
    m_max = value;
    if (m_progress > value)
        m_progress = value;
    repaint();
}

void TGauge::setProgress(int value)
{
    value = qBound(m_min, value, m_max);
    if (value == m_progress)
        return;
    const int before = PercentDone();
    m_progress = value;
    if (PercentDone() != before)
        repaint();
}

int TGauge::PercentDone() const
{
    if (m_max == m_min)
        return 0;
    // In floating point: the products overflow 32 bits for long media.
    return int(std::trunc((double(m_progress) - m_min) * 100.0 / (double(m_max) - m_min)));
}

void TGauge::repaint()
{
    ++m_repaints;
    Invalidate();
    // A screen reader following the gauge hears the new percentage.
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, PercentDone());
        QAccessible::updateAccessibility(&event);
    }
}

TGauge::Look TGauge::lookAt(qreal scale) const
{
    const TFont *font = Font();
    return {Width(), Height(), scale, m_border, m_fore, m_back, m_showText, PercentDone(),
            font->Name(), font->Height(), font->Style()};
}

QImage TGauge::render(qreal scale) const
{
    return draw(lookAt(scale));
}

QImage TGauge::draw(const Look &look)
{
    const int w = look.width, h = look.height;
    QImage image(qMax(qRound(w * look.scale), 1), qMax(qRound(h * look.scale), 1), QImage::Format_RGB32);
    image.setDevicePixelRatio(look.scale);
    // The single border is a black window pixel around the inside, made by
    // filling, so it stays one window pixel wide at every scale.
    image.fill(look.border == bsSingle ? QColor(Qt::black) : look.back);
    if (w <= 0 || h <= 0)
        return image;
    QPainter p(&image);
    const QRect inner = look.border == bsSingle ? QRect(1, 1, w - 2, h - 2) : QRect(0, 0, w, h);
    if (look.border == bsSingle)
        p.fillRect(inner, look.back);
    const int n = look.percent;
    // The bar reaches to x = (W - 1) * N / 100, that column itself not filled.
    const int right = (w - 1) * n / 100;
    if (right > inner.left())
        p.fillRect(QRect(inner.left(), inner.top(), right - inner.left(), inner.height()) & inner, look.fore);
    if (look.showText) {
        const QString text = u"%1%"_s.arg(n);
        // Made here, on the thread that draws: a font's engines are that thread's.
        QFont font = TFont::make(look.fontName, look.fontHeight, look.fontStyle);
        // Whole pixels only: the text is drawn by inverting what lies under it.
        font.setStyleStrategy(QFont::NoAntialias);
        const QFontMetrics fm(font);
        const int tw = fm.horizontalAdvance(text);
        const int th = fm.height();
        const int x = (w - 1 - tw) / 2;
        const int y = (h - 1 - th) / 2;
        p.setClipRect(inner);
        p.setFont(font);
        p.setPen(Qt::white);
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.drawText(x, y + fm.ascent(), text);
    }
    return image;
}

void TGauge::Loaded()
{
    TGraphicControl::Loaded();
    const QScreen *screen = QGuiApplication::primaryScreen();
    m_aheadLook = lookAt(screen ? screen->devicePixelRatio() : 1.0);
    m_ahead = WarmUp::ahead([look = m_aheadLook] { return draw(look); });
}

void TGauge::Paint(QPainter &painter)
{
    const Look look = lookAt(paintScale(painter));
    QImage image;
    if (m_ahead.valid()) {
        // Drawn ahead and still right: taken, waiting a moment at most for it.
        if (look == m_aheadLook && m_ahead.wait_for(std::chrono::milliseconds(200)) == std::future_status::ready) {
            try {
                image = m_ahead.get();
            } catch (...) {
            }
        }
        m_ahead = {};
    }
    painter.drawImage(QPoint(0, 0), image.isNull() ? draw(look) : image);
}
