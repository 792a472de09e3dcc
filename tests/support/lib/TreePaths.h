#pragma once
// The tree's own files and what this build made, for the tests that read the
// first or run the second. The two folders are compiled into this unit alone,
// so every other test object is the same for each clone of the tree and the
// compiler's cache shares it between them.

#include <QString>
#include <QStringView>

// `relative` below the tree's top folder ("scripts/pg-cluster.sh").
QString SourcePath(QStringView relative);
// `relative` below the build folder ("app/halvetorn").
QString BinaryPath(QStringView relative);
