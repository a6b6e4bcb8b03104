// The form description parser, and the reading of a stored description into a form.
#include "platform/controls/formreader.h"

#include "platform/core/exceptions.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// Guards against descriptions nested deeper than any real form, which would
// otherwise exhaust the stack.
constexpr int kMaxDepth = 64;

// Recursive descent over the description text; m_line counts newlines, so each error names the
// line being read.
class Parser
{
public:
    Parser(const QString &text, const QString &fileName) : m_text(text), m_file(fileName) {}

    std::unique_ptr<FormObject> parseRoot()
    {
        skipSpace();
        // Exactly one root object; only spaces and comments may follow its 'end'.
        auto root = parseObject(0);
        skipSpace();
        if (!atEnd())
            fail(u"Text after the final 'end'"_s);
        return root;
    }

private:
    [[noreturn]] void fail(const QString &what) const
    {
        throw EReadError(u"%1, line %2: %3"_s.arg(m_file).arg(m_line).arg(what));
    }
    bool atEnd() const { return m_pos >= m_text.size(); }
    // At the end it returns a null QChar, which matches none of the characters tested for, so
    // callers need no separate end check.
    QChar peek() const { return atEnd() ? QChar() : m_text[m_pos]; }

    void skipSpace()
    {
        while (!atEnd()) {
            const QChar c = m_text[m_pos];
            // Only '\n' counts lines; a comment stops before its newline, which the next pass then
            // counts.
            if (c == u'\n') {
                ++m_line;
                ++m_pos;
            } else if (c.isSpace()) {
                ++m_pos;
            } else if (c == u'/' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == u'/') {
                while (!atEnd() && m_text[m_pos] != u'\n')
                    ++m_pos;
            } else {
                break;
            }
        }
    }

    // Any Unicode letter may start an identifier, not just ASCII.
    static bool isIdentStart(QChar c) { return c.isLetter() || c == u'_'; }
    static bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

    QString ident(const QString &what)
    {
        skipSpace();
        if (!isIdentStart(peek()))
            fail(u"%1 expected"_s.arg(what));
        const qsizetype start = m_pos;
        while (!atEnd() && isIdentChar(m_text[m_pos]))
            ++m_pos;
        return m_text.mid(start, m_pos - start);
    }

    // A property name: identifiers joined by dots (Font.Name).
    QString propertyName()
    {
        QString name = ident(u"Property name"_s);
        // The dot must directly follow the identifier: "Font . Name" ends the name at Font, and
        // expect('=') then fails.
        while (peek() == u'.') {
            ++m_pos;
            name += u'.' + ident(u"Property name"_s);
        }
        return name;
    }

    void expect(QChar c)
    {
        skipSpace();
        if (peek() != c)
            fail(u"'%1' expected"_s.arg(c));
        ++m_pos;
    }

    std::unique_ptr<FormObject> parseObject(int depth)
    {
        if (depth > kMaxDepth)
            fail(u"Components nested too deeply"_s);
        skipSpace();
        // Taken after the spaces are skipped, so it is the line of the 'object' keyword itself.
        const int line = m_line;
        if (ident(u"'object'"_s).compare(u"object"_s, Qt::CaseInsensitive) != 0)
            fail(u"'object' expected"_s);
        auto obj = std::make_unique<FormObject>();
        obj->line = line;
        obj->name = ident(u"Component name"_s);
        expect(u':');
        obj->className = ident(u"Class name"_s);
        // Each pass reads one word and rewinds position and line to the word's start, then
        // re-reads it as a nested object or as a property name.
        for (;;) {
            skipSpace();
            if (atEnd())
                fail(u"'end' expected before the end of the text"_s);
            const qsizetype save = m_pos;
            const int saveLine = m_line;
            const QString word = ident(u"Property, 'object' or 'end'"_s);
            // 'end' in any case closes the object only when neither '.' nor '=' follows: "end"
            // returns, while "End = 5" and "End.X = 1" are properties.
            if (word.compare(u"end"_s, Qt::CaseInsensitive) == 0 && peek() != u'.') {
                skipSpace();
                if (peek() != u'=')
                    return obj;
            }
            m_pos = save;
            m_line = saveLine;
            if (word.compare(u"object"_s, Qt::CaseInsensitive) == 0) {
                obj->children.push_back(parseObject(depth + 1));
                continue;
            }
            FormProperty prop;
            prop.line = m_line;
            prop.name = propertyName();
            expect(u'=');
            // The value gets the object's depth, so lists nested inside it count toward the same
            // limit.
            prop.value = value(depth);
            obj->properties.push_back(std::move(prop));
        }
    }

    FormValue value(int depth)
    {
        // Only parenthesised lists recurse, so this bounds their nesting.
        if (depth > kMaxDepth)
            fail(u"Values nested too deeply"_s);
        skipSpace();
        const QChar c = peek();
        FormValue v;
        // The first character picks the kind: quote or '#' a string, a sign, '$' or a digit an
        // integer, '[' a set, '(' a list, a letter or '_' an identifier.
        if (c == u'\'' || c == u'#') {
            v.kind = FormValue::String;
            v.text = string();
        } else if (c == u'-' || c == u'+' || c == u'$' || c.isDigit()) {
            v.kind = FormValue::Integer;
            v.integer = integer();
        } else if (c == u'[') {
            ++m_pos;
            v.kind = FormValue::Set;
            skipSpace();
            // [] is an empty set; a trailing comma, as in [a,], fails because an identifier is
            // expected after it.
            if (peek() != u']') {
                for (;;) {
                    FormValue item;
                    item.kind = FormValue::Ident;
                    item.text = ident(u"Set element"_s);
                    v.items.append(item);
                    skipSpace();
                    if (peek() == u',') {
                        ++m_pos;
                        continue;
                    }
                    break;
                }
            }
            expect(u']');
        } else if (c == u'(') {
            ++m_pos;
            v.kind = FormValue::List;
            // List items are separated by spaces alone and may be any values, lists included.
            for (;;) {
                skipSpace();
                if (atEnd())
                    fail(u"')' expected"_s);
                if (peek() == u')') {
                    ++m_pos;
                    break;
                }
                v.items.append(value(depth + 1));
            }
        } else if (isIdentStart(c)) {
            v.kind = FormValue::Ident;
            v.text = ident(u"Value"_s);
            // A dotted identifier such as A.B is kept whole as one text.
            while (peek() == u'.') {
                ++m_pos;
                v.text += u'.' + ident(u"Value"_s);
            }
        } else {
            fail(atEnd() ? u"Value expected before the end of the text"_s : u"Invalid value"_s);
        }
        return v;
    }

    qint64 integer()
    {
        bool negative = false;
        // The sign comes before the '$': -$10 gives -16. A sign or '$' with no digits after it
        // leaves an empty text, which toLongLong refuses.
        if (peek() == u'-' || peek() == u'+') {
            negative = peek() == u'-';
            ++m_pos;
        }
        int base = 10;
        if (peek() == u'$') {
            base = 16;
            ++m_pos;
        }
        const qsizetype start = m_pos;
        while (!atEnd() && (base == 16 ? isxdigit(m_text[m_pos].toLatin1()) && m_text[m_pos].unicode() < 128
                                       : m_text[m_pos].isDigit()))
            ++m_pos;
        bool ok = false;
        const qint64 n = m_text.mid(start, m_pos - start).toLongLong(&ok, base);
        // Magnitudes up to 0xFFFFFFFF pass, so $FFFFFFFF can be written; the builder checks the
        // range each property type allows.
        if (!ok || n > 0xFFFFFFFFLL)
            fail(u"Invalid integer"_s);
        return negative ? -n : n;
    }

    // 'quoted text' with '' for a quote, #code for a character, and '+' joining parts.
    QString string()
    {
        QString out;
        for (;;) {
            skipSpace();
            if (peek() == u'\'') {
                ++m_pos;
                for (;;) {
                    // A quoted part cannot run past its line.
                    if (atEnd() || m_text[m_pos] == u'\n')
                        fail(u"Unterminated string"_s);
                    if (m_text[m_pos] == u'\'') {
                        // A doubled quote stands for one: 'it''s' gives it's.
                        if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] == u'\'') {
                            out += u'\'';
                            m_pos += 2;
                            continue;
                        }
                        ++m_pos;
                        break;
                    }
                    out += m_text[m_pos++];
                }
            } else if (peek() == u'#') {
                ++m_pos;
                const qsizetype start = m_pos;
                while (!atEnd() && m_text[m_pos].isDigit())
                    ++m_pos;
                bool ok = false;
                // The code is decimal, from 0 to 65535; '#' with no digits fails.
                const uint code = m_text.mid(start, m_pos - start).toUInt(&ok);
                if (!ok || code > 0xFFFF)
                    fail(u"Invalid character code"_s);
                out += QChar(char16_t(code));
            } else {
                break;
            }
            // Parts written together ('a'#13'b') form one string, and so do
            // parts joined by '+'; parts apart are separate (list items).
            if (peek() == u'\'' || peek() == u'#')
                continue;
            // Position and line are both restored when no '+' follows; restoring only the position
            // would count the skipped newlines twice once the caller skips them again.
            const qsizetype savePos = m_pos;
            const int saveLine = m_line;
            skipSpace();
            if (peek() != u'+') {
                m_pos = savePos;
                m_line = saveLine;
                break;
            }
            ++m_pos;
            skipSpace();
            // A '+' must join two string parts, so 'a' + 5 fails here.
            if (peek() != u'\'' && peek() != u'#')
                fail(u"String expected after '+'"_s);
        }
        return out;
    }

    // A reference: the text must outlive the parser, which parse ensures by holding it for the
    // whole call.
    const QString &m_text;
    QString m_file;
    qsizetype m_pos = 0;
    int m_line = 1;
};

} // namespace

std::unique_ptr<FormObject> FormReader::parse(const QString &text, const QString &fileName)
{
    return Parser(text, fileName).parseRoot();
}

void FormReader::read(TForm *form, const QString &resourcePath)
{
    // Messages name only the file itself, not the full path.
    const QString fileName = QFileInfo(resourcePath).fileName();
    QFile file(resourcePath);
    if (!file.open(QIODevice::ReadOnly))
        throw EReadError(u"Form description %1 not found"_s.arg(fileName));
    const QByteArray bytes = file.readAll();
    const QString text = QString::fromUtf8(bytes);
    // fromUtf8 replaces invalid byte sequences, so the round trip differs exactly when the bytes
    // are not valid UTF-8.
    if (text.toUtf8() != bytes)
        throw EReadError(u"%1: The text is not valid UTF-8"_s.arg(fileName));
    // The whole text is parsed before building starts, so a syntax error throws before any
    // component is created.
    build(form, *parse(text, fileName), fileName);
}
