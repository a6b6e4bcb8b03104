// TFont: Windows face names mapped to installed faces, heights and styles.
#include "platform/graphics/fonts.h"

using namespace Qt::StringLiterals;

void TFont::setName(const QString &name)
{
    m_name = name;
    Q_EMIT changed();
}

void TFont::setHeight(int height)
{
    m_height = height;
    Q_EMIT changed();
}

void TFont::setColor(const QColor &color)
{
    m_color = color;
    Q_EMIT changed();
}

void TFont::setStyle(const QStringList &style)
{
    m_style = style;
    Q_EMIT changed();
}

void TFont::assign(const TFont &other)
{
    m_name = other.m_name;
    m_height = other.m_height;
    m_color = other.m_color;
    m_style = other.m_style;
    m_charset = other.m_charset;
    Q_EMIT changed();
}

QString TFont::substitute(const QString &faceName)
{
    // The Windows face names our forms use, with the installed face whose
    // widths come closest to each, so that the forms' designed boxes hold:
    // at 8 points Liberation Sans sets "Kavro Media Player" in 95 pixels
    // where the forms were measured at 93 (DejaVu Sans: 110), with a line of
    // 12 pixels within the designed 13. The bold "System" face of the gauge
    // keeps DejaVu Sans. Looked up by name only: asking the font database
    // would load it on the way to the first paint.
    static const struct
    {
        QStringView windowsFace;
        QStringView installed;
    } table[] = {
        {u"MS Sans Serif", u"Liberation Sans"},
        {u"Tahoma", u"Liberation Sans"},
        {u"System", u"DejaVu Sans"},
    };
    for (const auto &row : table)
        if (faceName == row.windowsFace)
            return row.installed.toString();
    return faceName;
}

QFont TFont::qfont() const
{
    return make(m_name, m_height, m_style);
}

QFont TFont::make(const QString &name, int height, const QStringList &style)
{
    QFont f(substitute(name));
    // Negative heights are character heights (the em), positive ones cell heights.
    if (height < 0) {
        f.setPixelSize(-height);
    } else if (height > 0) {
        f.setPixelSize(qMax(1, height * 13 / 16));
    }
    // The Windows "System" face is a bold one.
    f.setBold(style.contains(u"fsBold"_s) || name == u"System"_s);
    f.setItalic(style.contains(u"fsItalic"_s));
    f.setUnderline(style.contains(u"fsUnderline"_s));
    f.setStrikeOut(style.contains(u"fsStrikeOut"_s));
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}
