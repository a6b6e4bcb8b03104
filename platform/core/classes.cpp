// TComponent ownership, event binding and the component class registry.
#include "platform/core/classes.h"

namespace {
QHash<QString, ComponentRegistry::Factory> &factories()
{
    // Built on first use, so registrations made during static initialisation find the table ready.
    static QHash<QString, ComponentRegistry::Factory> table;
    return table;
}
} // namespace

void ComponentRegistry::add(const QString &className, Factory factory)
{
    // A name registered again gets the new factory.
    factories().insert(className, std::move(factory));
}

TComponent *ComponentRegistry::create(const QString &className, TComponent *owner)
{
    const auto it = factories().constFind(className);
    return it == factories().constEnd() ? nullptr : (*it)(owner);
}

TComponent::TComponent(TComponent *owner) : m_owner(owner)
{
    // The owner then destroys this component with itself.
    if (owner)
        owner->m_components.append(this);
}

TComponent::~TComponent()
{
    DestroyComponents();
    if (m_owner)
        m_owner->m_components.removeOne(this);
}

void TComponent::DestroyComponents()
{
    while (!m_components.isEmpty()) {
        // Last first; clearing m_owner stops the child's destructor from removing itself from the
        // list being emptied.
        TComponent *c = m_components.takeLast();
        c->m_owner = nullptr;
        delete c;
    }
}

TComponent *TComponent::FindComponent(const QString &name) const
{
    // Case-insensitive; among equal names the first created wins.
    for (TComponent *c : m_components)
        if (c->Name().compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

QByteArray TComponent::eventSignature(const QByteArray &) const
{
    return {};
}

void TComponent::bindEvent(const QByteArray &event, QObject *target, int methodIndex)
{
    // Binding an event again replaces its handler.
    m_events.insert(event, EventBinding{target, methodIndex});
}

bool TComponent::hasHandler(const QByteArray &event) const
{
    const auto it = m_events.constFind(event);
    // A destroyed target reads null through QPointer, so its binding counts as none.
    return it != m_events.constEnd() && bool(*it);
}

bool TComponent::insertChild(TComponent *)
{
    return false;
}

void TComponent::invoke(const QByteArray &event, void **argv)
{
    const auto it = m_events.constFind(event);
    if (it == m_events.constEnd() || !*it)
        return;
    QObject *sender = this;
    // The handler's first parameter, Sender; argv[0] stays the caller's result slot.
    argv[1] = &sender;
    it->target->qt_metacall(QMetaObject::InvokeMetaMethod, it->methodIndex, argv);
}
