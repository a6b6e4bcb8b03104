// The program's own modules (kavro-*.so), loaded when first needed.
#pragma once

#include <QString>

class QObject;

// Loads the module `fileName` from the build tree when the program runs from
// inside it (the tests too), or else from the module folder beside the
// installed program's own folder, then from the configured one; returns its
// root object, or nullptr with `error` set when there is none to load.
QObject *loadModule(const QString &fileName, QString *error);
