// The form builder: creates the components a parsed form description names and sets their properties and events.
#include "platform/controls/formreader.h"

#include "platform/core/exceptions.h"
#include "platform/controls/forms.h"
#include "platform/graphics/graphics.h"

#include <QImage>
#include <QMetaProperty>

using namespace Qt::StringLiterals;

namespace {

// Where a property's value was read, put into words only when an error names
// it: formatting it for every property would cost more than reading them.
struct Where
{
    // References rather than copies: a Where lives only inside applyProperty, while the
    // description and the strings it names are alive; anything kept longer, such as a Fixup,
    // stores the formatted text() instead.
    const QString &file;
    int line;
    const QString &object;
    const QString &property;

    QString text() const { return u"%1, line %2: Error reading %3.%4"_s.arg(file).arg(line).arg(object, property); }
};

// A property that names another component, set only after every component of the form exists, so
// that a component may refer to one declared further down; `where` is the error position already
// formatted, because the Where it came from ends with applyProperty.
struct Fixup
{
    QObject *target;
    QMetaProperty property;
    QString reference;
    QString where;
};

// Builds one form from its parsed tree: the form's own properties first, then its children
// depth-first, each child getting its field, its properties and then its own children; deferred
// references are resolved next, and Loaded runs last.
class Builder
{
public:
    Builder(TForm *form, const QString &fileName) : m_form(form), m_file(fileName) {}

    void build(const FormObject &root)
    {
        const QString formClass = QString::fromLatin1(m_form->metaObject()->className());
        // The comparison is exact, case included.
        if (root.className != formClass)
            fail(root.line, u"The description is of %1, not of %2"_s.arg(root.className, formClass));
        m_form->setName(root.name);
        applyProperties(m_form, root);
        createChildren(m_form, root);
        // When FindComponent finds nothing, the form's own name in any case names the form itself.
        for (const Fixup &f : m_fixups) {
            TComponent *ref = m_form->FindComponent(f.reference);
            if (!ref && f.reference.compare(m_form->Name(), Qt::CaseInsensitive) == 0)
                ref = m_form;
            if (!ref)
                throw EReadError(u"%1: Invalid reference %2"_s.arg(f.where, f.reference));
            // Reading the value back catches a write that reports success but stores something
            // other than `ref`, such as a component of another class.
            if (!f.property.write(f.target, QVariant::fromValue(static_cast<QObject *>(ref)))
                || f.property.read(f.target).value<QObject *>() != ref)
                throw EReadError(u"%1: %2 is not of the right kind"_s.arg(f.where, f.reference));
        }
        // Loaded runs only once every property and reference of the whole form is set: first for
        // each component, then for the form.
        for (TComponent *c : m_form->Components())
            c->Loaded();
        m_form->Loaded();
    }

private:
    [[noreturn]] void fail(int line, const QString &what) const
    {
        throw EReadError(u"%1, line %2: %3"_s.arg(m_file).arg(line).arg(what));
    }

    void createChildren(TComponent *parent, const FormObject &obj)
    {
        for (const auto &child : obj.children) {
            // A child's name may repeat neither an existing component's name nor the form's; the
            // error gives the child's line.
            if (m_form->FindComponent(child->name) || child->name == m_form->Name())
                fail(child->line, u"A component named %1 already exists"_s.arg(child->name));
            // Every component is owned by the form, however deeply it is nested; the visual
            // nesting comes from insertChild. An unknown class throws EClassNotFound, not
            // EReadError.
            TComponent *c = ComponentRegistry::create(child->className, m_form);
            if (!c)
                throw EClassNotFound(u"%1, line %2: Class %3 not found"_s.arg(m_file).arg(child->line).arg(child->className));
            c->setName(child->name);
            if (!parent->insertChild(c))
                fail(child->line, u"%1 cannot hold %2"_s.arg(parent->Name(), child->name));
            // The field is set before the properties, so a property setter's failure already finds
            // the form's field filled in.
            assignField(*child, c);
            applyProperties(c, *child);
            createChildren(c, *child);
        }
    }

    // The form's field of the component's name (a Q_PROPERTY MEMBER), if any.
    void assignField(const FormObject &obj, TComponent *c)
    {
        // The form's property named like the component is its field; without one, or when it is
        // not a QObject pointer, nothing is assigned.
        const QMetaObject *mo = m_form->metaObject();
        const int index = mo->indexOfProperty(obj.name.toLatin1().constData());
        if (index < 0)
            return;
        const QMetaProperty field = mo->property(index);
        if (!(field.metaType().flags() & QMetaType::PointerToQObject))
            return;
        // A field of another class refuses the component or reads back as something else; either
        // way the read fails.
        if (!field.write(m_form, QVariant::fromValue(static_cast<QObject *>(c)))
            || field.read(m_form).value<QObject *>() != c)
            fail(obj.line, u"Field %1 of %2 is not of class %3"_s.arg(obj.name, QString::fromLatin1(mo->className()), obj.className));
    }

    void applyProperties(TComponent *c, const FormObject &obj)
    {
        for (const FormProperty &p : obj.properties)
            applyProperty(c, obj, p);
    }

    void applyProperty(TComponent *c, const FormObject &obj, const FormProperty &p)
    {
        // Cheap to build for every property, because text() formats the position only when an
        // error is thrown.
        const Where where{m_file, p.line, obj.name, p.name};
        const bool dotted = p.name.contains(u'.');
        // Only an undotted name beginning with "On" is an event (OnClick = Button1Click); a dotted
        // name such as Font.OnChange goes down the property path below.
        if (!dotted && p.name.startsWith(u"On"_s)) {
            bindEvent(c, p, where);
            return;
        }
        // Dotted names reach into sub-objects (Font.Name).
        QObject *target = c;
        const QStringList path = dotted ? p.name.split(u'.') : QStringList{p.name};
        // Every segment but the last must name a sub-object: for Font.Name the Font property is
        // read as a QObject, and Name is set on it.
        for (qsizetype i = 0; i + 1 < path.size(); ++i) {
            const QMetaProperty sub = findProperty(target, path[i], where);
            target = sub.read(target).value<QObject *>();
            if (!target)
                throw EReadError(u"%1: %2 has no properties"_s.arg(where.text(), path[i]));
        }
        const QMetaProperty prop = findProperty(target, path.last(), where);
        if (!prop.isWritable())
            throw EReadError(u"%1: Property %2 cannot be set"_s.arg(where.text(), path.last()));
        const QMetaType type = prop.metaType();
        // Component references are deferred to build's fixups, so the value is kept as a name and
        // not converted.
        if (type.flags() & QMetaType::PointerToQObject) {
            if (p.value.kind != FormValue::Ident)
                throw EReadError(u"%1: A component name expected"_s.arg(where.text()));
            m_fixups.push_back({target, prop, p.value.text, where.text()});
            return;
        }
        const QVariant v = convert(prop, p.value, where);
        bool written = false;
        // Qt's write reports only success; an exception from a setter is rewrapped with the
        // position, and a plain false becomes "Invalid property value".
        try {
            written = prop.write(target, v);
        } catch (const Exception &e) {
            // A setter that refuses the value says why.
            throw EReadError(u"%1: %2"_s.arg(where.text(), e.message()));
        }
        if (!written)
            throw EReadError(u"%1: Invalid property value"_s.arg(where.text()));
    }

    static QMetaProperty findProperty(QObject *target, const QString &name, const Where &where)
    {
        const int index = target->metaObject()->indexOfProperty(name.toLatin1().constData());
        if (index < 0)
            throw EReadError(u"%1: Property %2 does not exist"_s.arg(where.text(), name));
        return target->metaObject()->property(index);
    }

    QVariant convert(const QMetaProperty &prop, const FormValue &v, const Where &where)
    {
        auto bad = [&](const QString &expected) -> EReadError {
            return EReadError(u"%1: %2 expected"_s.arg(where.text(), expected));
        };
        // Flag types take set syntax, each element OR-ed in: Options = [ofHideReadOnly,
        // ofEnableSizing] gives 0x4 | 0x80000 = 0x80004; [] gives 0. A plain enum takes one
        // identifier.
        if (prop.isEnumType()) {
            const QMetaEnum e = prop.enumerator();
            if (prop.isFlagType()) {
                if (v.kind != FormValue::Set)
                    throw bad(u"A set"_s);
                int flags = 0;
                for (const FormValue &item : v.items) {
                    bool ok = false;
                    flags |= e.keyToValue(item.text.toLatin1().constData(), &ok);
                    if (!ok)
                        throw EReadError(u"%1: Invalid set element %2"_s.arg(where.text(), item.text));
                }
                return flags;
            }
            if (v.kind != FormValue::Ident)
                throw bad(u"An identifier"_s);
            bool ok = false;
            const int value = e.keyToValue(v.text.toLatin1().constData(), &ok);
            if (!ok)
                throw EReadError(u"%1: Invalid property value %2"_s.arg(where.text(), v.text));
            return value;
        }
        switch (prop.metaType().id()) {
        case QMetaType::Int:
            // The parsed integer is 64-bit and may reach 0xFFFFFFFF, so $FFFFFFFF (4294967295) is
            // rejected here as above INT_MAX.
            if (v.kind != FormValue::Integer || v.integer < INT_MIN || v.integer > INT_MAX)
                throw bad(u"An integer"_s);
            return int(v.integer);
        case QMetaType::Bool:
            // True and False match in any case; integers are not taken as booleans.
            if (v.kind == FormValue::Ident && v.text.compare(u"True"_s, Qt::CaseInsensitive) == 0)
                return true;
            if (v.kind == FormValue::Ident && v.text.compare(u"False"_s, Qt::CaseInsensitive) == 0)
                return false;
            throw bad(u"True or False"_s);
        case QMetaType::QString:
            if (v.kind != FormValue::String)
                throw bad(u"A string"_s);
            return v.text;
        // One string becomes a one-item list; a list or set may mix strings and identifiers, each
        // kept as text.
        case QMetaType::QStringList: {
            QStringList list;
            if (v.kind == FormValue::String)
                return QStringList{v.text};
            if (v.kind != FormValue::List && v.kind != FormValue::Set)
                throw bad(u"A list of strings"_s);
            for (const FormValue &item : v.items) {
                if (item.kind != FormValue::String && item.kind != FormValue::Ident)
                    throw bad(u"A list of strings"_s);
                list.append(item.text);
            }
            return list;
        }
        case QMetaType::QColor:
            if (v.kind == FormValue::Ident) {
                if (const auto c = colorFromIdent(v.text))
                    return *c;
                throw EReadError(u"%1: Unknown colour %2"_s.arg(where.text(), v.text));
            }
            // $0000FF has 0xFF in its low byte, so it gives red 255, green 0, blue 0.
            if (v.kind == FormValue::Integer && v.integer >= 0 && v.integer <= 0xFFFFFF)
                // Colour numbers are stored blue, green, red from the high byte down.
                return QColor(int(v.integer & 0xFF), int((v.integer >> 8) & 0xFF), int((v.integer >> 16) & 0xFF));
            throw bad(u"A colour"_s);
        case QMetaType::QImage:
            if (v.kind != FormValue::String)
                throw bad(u"A picture name"_s);
            try {
                // A missing or unreadable picture throws from fromResource, rethrown here with the
                // position.
                return TPicture::fromResource(v.text);
            } catch (const Exception &e) {
                throw EReadError(u"%1: %2"_s.arg(where.text(), e.message()));
            }
        default:
            // Any other property type has no conversion, so such a property cannot be set from a
            // description.
            throw EReadError(u"%1: Properties of type %2 cannot be read"_s.arg(where.text(), QString::fromLatin1(prop.typeName())));
        }
    }

    void bindEvent(TComponent *c, const FormProperty &p, const Where &where)
    {
        const QByteArray event = p.name.toLatin1();
        // An empty signature means the component has no such event.
        const QByteArray signature = c->eventSignature(event);
        if (signature.isEmpty())
            throw EReadError(u"%1: Property %2 does not exist"_s.arg(where.text(), p.name));
        if (p.value.kind != FormValue::Ident)
            throw EReadError(u"%1: A handler name expected"_s.arg(where.text()));
        // The handler is the form's method named by the value with the event's signature appended,
        // so a method with other parameters is not found, and the error shows the expected
        // signature.
        const QByteArray method = QMetaObject::normalizedSignature(QByteArray(p.value.text.toLatin1() + signature).constData());
        const QMetaObject *mo = m_form->metaObject();
        const int index = mo->indexOfMethod(method.constData());
        if (index < 0)
            throw EReadError(u"%1: Handler %2 not found in %3 (it must be %4)"_s.arg(
                where.text(), p.value.text, QString::fromLatin1(mo->className()), QString::fromLatin1(method)));
        // The binding is by the method's index on the form's meta-object, found above.
        c->bindEvent(event, m_form, index);
    }

    TForm *m_form;
    QString m_file;
    std::vector<Fixup> m_fixups;
};

} // namespace

void FormReader::build(TForm *form, const FormObject &root, const QString &fileName)
{
    Builder(form, fileName).build(root);
}
