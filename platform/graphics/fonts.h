// TFont: a font as the form descriptions give it, and the installed face that stands for it.
#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QStringList>

// A font as the form descriptions give it: a Windows face name, a height in
// pixels (negative: character height) and a colour.
class TFont : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE setName)
    Q_PROPERTY(int Height READ Height WRITE setHeight)
    Q_PROPERTY(int Size READ Size WRITE setSize)
    Q_PROPERTY(QColor Color READ Color WRITE setColor)
    Q_PROPERTY(QStringList Style READ Style WRITE setStyle)
    Q_PROPERTY(QString Charset MEMBER m_charset)

public:
    using QObject::QObject;
    QString Name() const { return m_name; }
    void setName(const QString &name);
    int Height() const { return m_height; }
    void setHeight(int height);
    int Size() const { return -m_height * 72 / 96; }
    void setSize(int points) { setHeight(-(points * 96 + 36) / 72); }
    QColor Color() const { return m_color; }
    void setColor(const QColor &color);
    QStringList Style() const { return m_style; }
    void setStyle(const QStringList &style);
    void assign(const TFont &other);

    // The Qt font that stands for this one on this machine.
    QFont qfont() const;
    // The same for a font of that name, height and style, made on any thread.
    static QFont make(const QString &name, int height, const QStringList &style);
    // The installed family used for a Windows face name.
    static QString substitute(const QString &faceName);

Q_SIGNALS:
    void changed();

private:
    QString m_name = QStringLiteral("MS Sans Serif");
    int m_height = -11;
    QColor m_color = Qt::black;
    QStringList m_style;
    QString m_charset;
};
