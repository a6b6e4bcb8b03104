// The standard components: picture box, label, panel, memo, button, edit, status bar, timer; and the registration of the controls layer's components.
#include "platform/controls/stdctrls.h"

#include "platform/core/guard.h"
#include "platform/controls/dialogs.h"
#include "platform/controls/gauges.h"
#include "platform/graphics/graphics.h"
#include "platform/controls/forms.h"
#include "platform/controls/menus.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

void TImage::setPicture(const QImage &picture)
{
    m_picture = picture;
    // The whole box, also the part the new picture no longer covers.
    Invalidate();
}

void TImage::Paint(QPainter &painter)
{
    if (!m_picture.isNull())
        painter.drawImage(QPoint(0, 0), TPicture::forScale(m_picture, paintScale(painter)));
}

TLabel::TLabel(TComponent *owner) : TGraphicControl(owner) {}

void TLabel::setWordWrap(bool v)
{
    m_wordWrap = v;
    adjustBounds();
}

void TLabel::setAutoSize(bool v)
{
    m_autoSize = v;
    adjustBounds();
}

void TLabel::setCaption(const QString &caption)
{
    TControl::setCaption(caption);
    adjustBounds();
}

void TLabel::fontChanged()
{
    adjustBounds();
    Invalidate();
}

bool TLabel::windowShown() const
{
    return Parent() && Parent()->widget() && Parent()->widget()->window()->isVisible();
}

void TLabel::BeforeShow()
{
    // Run just before the window appears: it is not visible yet, so the size
    // is fitted here directly rather than through adjustBounds().
    if (m_sizePending) {
        m_sizePending = false;
        fitToText();
    }
}

void TLabel::adjustBounds()
{
    if (!m_autoSize)
        return;
    if (!windowShown()) {
        m_sizePending = true;
        return;
    }
    fitToText();
}

void TLabel::fitToText()
{
    if (!m_autoSize)
        return;
    // A label never clips its text: without word wrap it takes the width of
    // its longest line; with word wrap it keeps its width and takes as many
    // lines as the text needs below.
    const QFontMetrics fm(Font()->qfont());
    const int flags = m_wordWrap && Width() > 0 ? int(Qt::TextWordWrap) : 0;
    const int width = flags ? Width() : 100000;
    const QRect r = fm.boundingRect(QRect(0, 0, width, 100000), flags, Caption());
    // A single word wider than the box widens it rather than being cut.
    SetBounds(Left(), Top(), flags ? qMax(Width(), r.width()) : r.width(), qMax(r.height(), fm.height()));
}

void TLabel::Paint(QPainter &painter)
{
    const QRect box(QPoint(0, 0), BoundsRect().size());
    if (!m_transparent && Parent())
        painter.fillRect(box, Parent()->Color());
    painter.setFont(Font()->qfont());
    painter.setPen(Font()->Color());
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | (m_wordWrap ? Qt::TextWordWrap : 0), Caption());
}

TPanel::TPanel(TComponent *owner) : TWinControl(owner)
{
    setWidget(new ControlHost(this));
}

void TPanel::paintClient(QPainter &painter, const QRect &dirty)
{
    TWinControl::paintClient(painter, dirty);
    const QRect r = widget()->rect().adjusted(0, 0, -1, -1);
    auto bevel = [&](TBevelCut cut, QRect rect) {
        if (cut != bvLowered && cut != bvRaised)
            return;
        const QPalette pal = widget()->palette();
        const QColor topLeft = cut == bvLowered ? pal.color(QPalette::Mid) : pal.color(QPalette::Light);
        const QColor bottomRight = cut == bvLowered ? pal.color(QPalette::Light) : pal.color(QPalette::Mid);
        painter.setPen(topLeft);
        painter.drawLine(rect.topLeft(), rect.topRight());
        painter.drawLine(rect.topLeft(), rect.bottomLeft());
        painter.setPen(bottomRight);
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
        painter.drawLine(rect.topRight(), rect.bottomRight());
    };
    painter.setClipping(false);
    bevel(m_outer, r);
    bevel(m_inner, r.adjusted(1, 1, -1, -1));
}

QWidget *makeControlBox()
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    return box;
}

// Puts `control` into the box of `owner` as its real widget.
static void adopt(TWinControl *owner, QWidget *control)
{
    QWidget *box = owner->widget();
    control->setObjectName(owner->Name());
    control->setParent(box);
    box->layout()->addWidget(control);
    box->setFocusProxy(control);
    control->setFocusPolicy(box->focusPolicy());
    control->show();
}

// --- TMemo ---------------------------------------------------------------------

TMemo::TMemo(TComponent *owner) : TWinControl(owner)
{
    setWidget(makeControlBox());
    setTabStop(true);
}

QPlainTextEdit *TMemo::edit()
{
    if (!m_edit) {
        m_edit = new QPlainTextEdit;
        m_edit->setFrameShape(QFrame::StyledPanel);
        m_edit->setTabChangesFocus(true);
        adopt(this, m_edit);
        // Connected first, so that the lines are what the widget made of them
        // (a carriage return starts a line of its own there).
        connect(m_edit, &QPlainTextEdit::textChanged, this,
                [this] { m_lines = m_edit->toPlainText().split(u'\n'); });
        apply();
    }
    return m_edit;
}

void TMemo::BeforeShow()
{
    edit();
}

void TMemo::setLines(const QStringList &lines)
{
    m_lines = lines;
    apply();
}

void TMemo::setReadOnly(bool v)
{
    m_readOnly = v;
    apply();
}

void TMemo::setWordWrap(bool v)
{
    m_wordWrap = v;
    apply();
}

void TMemo::setScrollBars(TScrollStyle v)
{
    m_scrollBars = v;
    apply();
}

void TMemo::apply()
{
    if (!m_edit)
        return;
    // Setting the same text again would lose the cursor and the undo history.
    const QString text = m_lines.join(u'\n');
    if (m_edit->toPlainText() != text)
        m_edit->setPlainText(text);
    // Read-only text can still be selected and copied, by mouse and keyboard.
    m_edit->setReadOnly(m_readOnly);
    m_edit->setTextInteractionFlags(m_readOnly ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                               : Qt::TextEditorInteraction);
    m_edit->setLineWrapMode(m_wordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    const bool h = m_scrollBars == ssHorizontal || m_scrollBars == ssBoth;
    const bool v = m_scrollBars == ssVertical || m_scrollBars == ssBoth;
    m_edit->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_edit->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    QPalette pal = m_edit->palette();
    pal.setColor(QPalette::Base, Color());
    m_edit->setPalette(pal);
}

void TMemo::setColor(const QColor &color)
{
    TControl::setColor(color);
    apply();
}

// --- TButton -------------------------------------------------------------------

TButton::TButton(TComponent *owner) : TWinControl(owner)
{
    setWidget(makeControlBox());
    setTabStop(true);
}

QPushButton *TButton::button()
{
    if (!m_button) {
        m_button = new QPushButton;
        // A focused button takes Return and Enter as well as Space.
        m_button->setAutoDefault(true);
        apply();
        connect(m_button, &QPushButton::clicked, this, [this] { HandlerGuard::run([this] { Click(); }); });
        adopt(this, m_button);
    }
    return m_button;
}

void TButton::setDefault(bool v)
{
    m_default = v;
    apply();
}

void TButton::setCaption(const QString &caption)
{
    TControl::setCaption(caption);
    apply();
}

void TButton::apply()
{
    if (!m_button)
        return;
    m_button->setDefault(m_default);
    // The caption's '&' is shown as is, not taken for a shortcut mark.
    m_button->setText(QString(Caption()).replace(u'&', u"&&"_s));
}

void TButton::Click()
{
    // The modal result first: the window closes once the handler has run.
    TForm *form = nullptr;
    for (TWinControl *p = Parent(); p && !form; p = p->Parent())
        form = qobject_cast<TForm *>(p);
    TControl::Click();
    if (form && m_modalResult != mrNone)
        form->setModalResult(m_modalResult);
}

// --- TEdit ---------------------------------------------------------------------

TEdit::TEdit(TComponent *owner) : TWinControl(owner)
{
    setWidget(makeControlBox());
    setTabStop(true);
}

QLineEdit *TEdit::edit()
{
    if (!m_edit) {
        m_edit = new QLineEdit;
        apply();
        connect(m_edit, &QLineEdit::textChanged, this, [this](const QString &t) { m_text = t; });
        adopt(this, m_edit);
    }
    return m_edit;
}

void TEdit::setText(const QString &text)
{
    m_text = text;
    apply();
}

void TEdit::apply()
{
    if (m_edit)
        m_edit->setText(m_text);
}

// --- TStatusBar ----------------------------------------------------------------

TStatusBar::TStatusBar(TComponent *owner) : TWinControl(owner)
{
    setAlign(u"alBottom"_s);
    setWidget(makeControlBox());
}

QStatusBar *TStatusBar::bar()
{
    if (!m_bar) {
        m_bar = new QStatusBar;
        m_bar->setSizeGripEnabled(false);
        apply();
        adopt(this, m_bar);
    }
    return m_bar;
}

void TStatusBar::setSimpleText(const QString &text)
{
    m_text = text;
    apply();
}

void TStatusBar::apply()
{
    if (m_bar)
        m_bar->showMessage(m_text);
}

TTimer::TTimer(TComponent *owner) : TComponent(owner), m_timer(new QTimer(this))
{
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, [this] {
        HandlerGuard::run([this] { fire("OnTimer"); });
    });
}

void TTimer::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    update();
}

void TTimer::setInterval(int interval)
{
    if (m_interval == interval)
        return;
    m_interval = interval;
    if (m_timer->isActive())
        m_timer->stop();
    update();
}

void TTimer::update()
{
    // Only a form that is fully read runs its timers.
    const bool run = m_enabled && m_interval > 0 && hasHandler("OnTimer");
    if (!run) {
        m_timer->stop();
    } else if (!m_timer->isActive()) {
        m_timer->start(m_interval);
    }
}

QByteArray TTimer::eventSignature(const QByteArray &event) const
{
    return event == "OnTimer" ? kNotifySignature : TComponent::eventSignature(event);
}

void registerStandardComponents()
{
    ComponentRegistry::add<TImage>(u"TImage"_s);
    ComponentRegistry::add<TLabel>(u"TLabel"_s);
    ComponentRegistry::add<TPanel>(u"TPanel"_s);
    ComponentRegistry::add<TTimer>(u"TTimer"_s);
    ComponentRegistry::add<TGauge>(u"TGauge"_s);
    ComponentRegistry::add<TOpenDialog>(u"TOpenDialog"_s);
    ComponentRegistry::add<TMemo>(u"TMemo"_s);
    ComponentRegistry::add<TButton>(u"TButton"_s);
    ComponentRegistry::add<TEdit>(u"TEdit"_s);
    ComponentRegistry::add<TStatusBar>(u"TStatusBar"_s);
    ComponentRegistry::add<TPopupMenu>(u"TPopupMenu"_s);
    ComponentRegistry::add<TMainMenu>(u"TMainMenu"_s);
    ComponentRegistry::add<TMenuItem>(u"TMenuItem"_s);
}
