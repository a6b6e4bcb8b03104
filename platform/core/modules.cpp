// Finding and loading the program's modules.
#include "platform/core/modules.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

using namespace Qt::StringLiterals;

// The build tree's folder: defined (app/buildtree.cpp) only in programs that
// run from the build tree, so its address is null in an installed program.
extern "C" __attribute__((weak)) const char kavro_build_tree_dir[];

namespace {

// The folders to look in, in order. A program run from inside the build tree
// (the built program itself, the tests, the benchmarks) takes the modules
// built with it and nothing else. An installed program looks first in the
// module folder reached from its own folder, so that an installed tree works
// wherever it was put (another prefix, a package unpacked anywhere), then in
// the folder it was configured to be installed with. An installed program
// never looks in the build tree, which may hold other builds of the modules.
QStringList moduleFolders()
{
    // Both compared as real paths: the program's folder is one already (read
    // from /proc), the build tree's may have been configured through a link.
    // An empty one is a build tree that is gone, or none (an installed program).
    const QString app = QDir::cleanPath(QCoreApplication::applicationDirPath());
    const QString build = kavro_build_tree_dir
                              ? QFileInfo(QString::fromUtf8(kavro_build_tree_dir)).canonicalFilePath()
                              : QString();
    if (!build.isEmpty() && (app == build || app.startsWith(build + u'/')))
        return {build};
    return {app + u'/' + QStringLiteral(KAVRO_MODULE_RELATIVE_DIR), QStringLiteral(KAVRO_MODULE_INSTALL_DIR)};
}

} // namespace

QObject *loadModule(const QString &fileName, QString *error)
{
    error->clear();
    for (const QString &folder : moduleFolders()) {
        const QString path = QDir::cleanPath(folder + u'/' + fileName);
        if (!QFileInfo::exists(path))
            continue;
        QPluginLoader loader(path);
        if (QObject *root = loader.instance())
            return root;
        *error = loader.errorString();
    }
    if (error->isEmpty())
        *error = u"The module %1 was not found"_s.arg(fileName);
    return nullptr;
}
